#pragma once
// The box of a level in which soldiers with nothing to fight roam.
#include <vector>

#include "platform/core/component.h"
#include "platform/math/vec.h"

namespace crown {
class World;
}

class WalkArea : public crown::Component {
    CROWN_COMPONENT(WalkArea)
public:
    crown::Vec3 center{0, 0, 0};
    // Full width along x, height along y, depth along z.
    crown::Vec3 area{10, 10, 10};

    void awake() override;
    void onDestroy() override;

    // The first walk area, in the order they woke, on an active entity; null when there is none. Each soldier
    // asks as it starts, so the world's awake areas are kept on a list rather than every entity looked at.
    static WalkArea* firstActive(crown::World& world);
};
