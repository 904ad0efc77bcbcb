#pragma once
// Hands the level's gold time to the results panel: a win in at most this many seconds earns the gold badge.
#include <cstdint>

#include "platform/core/component.h"

class levelGoldTime : public crown::Component {
    CROWN_COMPONENT(levelGoldTime)
public:
    int32_t goldTimeSeconds = 0;

    // The key the results panel reads when the match ends.
    static constexpr const char* preferenceKey = "tmpLevelGoldTime";

    void awake() override;
};
