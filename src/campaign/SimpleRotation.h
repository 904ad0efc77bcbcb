#pragma once
// Spins its entity about the vertical axis, anticlockwise seen from above for a positive speed.
#include "platform/core/component.h"

class SimpleRotation : public crown::Component {
    CROWN_COMPONENT(SimpleRotation)
public:
    float speed = 0;  // degrees per second

    void update() override;
};
