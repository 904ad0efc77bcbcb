#pragma once
// A 3D button that calls the operation bound to it when its own entity is tapped: the pause panel's buttons.
// Taps are read every tick, whatever the time scale, so the buttons work while the game is paused.
#include <string>

#include "platform/core/component.h"
#include "platform/core/values.h"
#include "platform/physics/physics.h"

class tapButton : public crown::Component {
    CROWN_COMPONENT(tapButton)
public:
    crown::MethodBinding onTap;
    std::string tapSfx;

    void update() override;

private:
    crown::RaycastHit hitInfo;
    crown::Ray ray;
};
