#pragma once
// The seal on each level card of the level selection whose level has been won, so the player sees how far they
// have come. A level still behind its cover shows none: the cover's padlock is what it shows.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace crown {
class Entity;
}

class levelWonBadges : public crown::Component {
    CROWN_COMPONENT(levelWonBadges)
public:
    // One per level, in order.
    std::vector<crown::Ref<crown::Entity>> badges;

    void start() override;
};
