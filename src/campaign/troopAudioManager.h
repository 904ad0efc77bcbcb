#pragma once
// The voice of a troop column: a motor loop for its type, or now and then a taunt for the player's columns.
#include <string>
#include <vector>

#include "platform/core/component.h"

class troopAudioManager : public crown::Component {
    CROWN_COMPONENT(troopAudioManager)
public:
    std::vector<std::string> tauntArray;
    std::vector<std::string> defaultPlaneSfx;
    std::vector<std::string> defaultTankSfx;

    void awake() override;
    void start() override;

private:
    std::string currentSfx;

    std::string pick(const std::vector<std::string>& sounds);
};
