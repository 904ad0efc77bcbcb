#pragma once
// The box of a level in which soldiers with nothing to fight roam.
#include "platform/core/component.h"
#include "platform/math/vec.h"

class WalkArea : public crown::Component {
    CROWN_COMPONENT(WalkArea)
public:
    crown::Vec3 center{0, 0, 0};
    // Full width along x, height along y, depth along z.
    crown::Vec3 area{10, 10, 10};
};
