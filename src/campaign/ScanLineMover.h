#pragma once
// Slides a scan line down the map and wraps it back to the top.
#include "platform/core/component.h"

class ScanLineMover : public crown::Component {
    CROWN_COMPONENT(ScanLineMover)
public:
    void update() override;
};
