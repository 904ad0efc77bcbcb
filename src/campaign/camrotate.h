#pragma once
// Turns the main camera a quarter round; the "camera" preference remembers which way round the view is,
// so the on-screen stick can keep its directions matching the screen.
#include "platform/core/component.h"

class camrotate : public crown::Component {
    CROWN_COMPONENT(camrotate)
public:
    void start() override;
    void camrotation();
};
