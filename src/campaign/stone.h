#pragma once
// A short-lived effect piece that removes itself shortly after it appears.
#include "platform/core/component.h"

class stone : public crown::Component {
    CROWN_COMPONENT(stone)
public:
    void start() override;
};
