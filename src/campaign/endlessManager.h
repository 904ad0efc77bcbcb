#pragma once
// The endless level's counter of the enemy's backup waves still to come.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"

class endlessManager : public crown::Component {
    CROWN_COMPONENT(endlessManager)
public:
    // Lowered by the enemy commander each time it starts a wave in the endless level.
    static int32_t remainingWave;

    crown::Ref<crown::Entity> enemyAI;     // carries the enemy commander
    crown::Ref<crown::Entity> wave3dText;  // carries the 3D text that shows the counter

    void start() override;
    void update() override;
};
