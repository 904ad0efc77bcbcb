#pragma once
// The floating text of a good retreat: it grows, drifts up the map and fades, then removes itself.
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/math/vec.h"

class globalFloatingTextManager : public crown::Component {
    CROWN_COMPONENT(globalFloatingTextManager)
public:
    crown::Vec3 startingPoint;  // only z is read
    std::string textOutput = " ... Killed in retreat";

    void start() override;

    crown::Routine grow();
    crown::Routine drift();
    crown::Routine fade();

private:
    float startingSize = 0.035f;
    float lifetime = 4;

    void setAlpha(float alpha);
};
