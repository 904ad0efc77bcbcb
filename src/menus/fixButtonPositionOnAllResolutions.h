#pragma once
// Shifts a button sideways once, on its first tick, so a layout made for one screen shape fits the others.
#include "platform/core/component.h"

class fixButtonPositionOnAllResolutions : public crown::Component {
    CROWN_COMPONENT(fixButtonPositionOnAllResolutions)
public:
    void start() override;

    // The signed change of the local x for a button authored at `x0` on a screen of aspect ratio `aspect`.
    static float shiftFor(float x0, double aspect);

private:
    float initialPosition = 0;
    float positionFix = 0;
};
