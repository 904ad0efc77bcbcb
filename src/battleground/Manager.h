#pragma once
// The match manager of a battle-ground level, on the entity "Manager". For now it holds the kill count that
// dying enemies raise; the mission, panels and castle strengths come with the match screen.
#include <cstdint>

#include "platform/core/component.h"

class Manager : public crown::Component {
    CROWN_COMPONENT(Manager)
public:
    // Enemy soldiers killed in this match; shared by the whole game, reset when a match starts.
    static int32_t enemiesKilled;
};
