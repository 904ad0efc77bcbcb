#pragma once
// Starts its entity's material at plain opaque white, whatever tint the template carried.
#include "platform/core/component.h"

class resetMaterialColor : public crown::Component {
    CROWN_COMPONENT(resetMaterialColor)
public:
    void start() override;
};
