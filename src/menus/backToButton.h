#pragma once
// A back button (an entity named "BackButton") and the back key both load the scene named here.
#include <string>

#include "platform/core/component.h"
#include "platform/physics/physics.h"

class backToButton : public crown::Component {
    CROWN_COMPONENT(backToButton)
public:
    std::string backTo;
    std::string menuClickSfx;

    void update() override;
    void lateUpdate() override;

    crown::Routine tapManager();
    void playSFX(std::string sfx);

private:
    crown::RaycastHit hitInfo;
    crown::Ray ray;
};
