#pragma once
// Removes its entity a few seconds after it appears, for effects that outlive their cause.
#include "platform/core/component.h"

class DestroyDelayed : public crown::Component {
    CROWN_COMPONENT(DestroyDelayed)
public:
    void start() override;

private:
    float destroyTime = 5;
};
