#pragma once
// The flashing warning of an incoming enemy wave: sounds its siren once, pulses, and goes after a while.
#include <string>

#include "platform/core/component.h"

class sirenPlaneManager : public crown::Component {
    CROWN_COMPONENT(sirenPlaneManager)
public:
    std::string sirenSfx;

    void start() override;
    void update() override;

    // The pulse's alpha at a game time: a triangle wave from 0 up to 0.4 and back every 1.04 seconds.
    static float pulseAlpha(double gameTime);
};
