#pragma once
// The enemy's waves: after a wait from the level's start, wave after wave of soldiers from the level's spawn
// points, each wave larger than the one before by a fixed number.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/values.h"

class EnemySpawner : public crown::Component {
    CROWN_COMPONENT(EnemySpawner)
public:
    static constexpr const char* spawnPositionTag = "Enemy spawn position";
    static constexpr const char* parentName = "Enemies";

    // Set in the level.
    std::vector<crown::TemplateRef> enemies;
    // The size of the next wave: raised by extraEnemiesPerWave after every wave.
    int32_t startEnemyCount = 0;
    int32_t extraEnemiesPerWave = 0;
    int32_t startWait = 0;
    float spawnWait = 0;
    int32_t waveWait = 0;
    bool randomSpawnPositions = false;

    // Kept by the spawner.
    crown::Ref<crown::Entity> enemyParent;
    std::vector<crown::Ref<crown::Entity>> spawnObjects;
    int32_t currentSpawnPosition = 0;

    void awake() override;
    void start() override;

    crown::Routine SpawnWaves();

private:
    void spawnOne();
    void nextSpawnPosition();
    // Why this spawner cannot spawn at all, or null when it can.
    const char* missingPiece() const;
};
