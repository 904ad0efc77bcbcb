#include "battleground/enemySpawner.h"

#include <string>

#include "battleground/battleChecks.h"
#include "battleground/battleReport.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

using crown::Entity;
using crown::Ref;

void EnemySpawner::declare(crown::ClassBuilder<EnemySpawner>& b) {
    b.field("enemies", &EnemySpawner::enemies)
        .field("startEnemyCount", &EnemySpawner::startEnemyCount)
        .field("extraEnemiesPerWave", &EnemySpawner::extraEnemiesPerWave)
        .field("startWait", &EnemySpawner::startWait)
        .field("spawnWait", &EnemySpawner::spawnWait)
        .field("waveWait", &EnemySpawner::waveWait)
        .field("randomSpawnPositions", &EnemySpawner::randomSpawnPositions)
        .check(checkEnemySpawner);
}

void EnemySpawner::awake() {
    battleTally::noteLevel(world());
    enemyParent = world().createEntity(parentName);
    spawnObjects.clear();
    for (Entity* point : world().findAllWithTag(spawnPositionTag)) spawnObjects.emplace_back(point);
}

void EnemySpawner::start() {
    currentSpawnPosition = 0;
    if (const char* missing = missingPiece()) {
        crown::Log::write("EnemySpawner on \"" + entity().name() + "\" has " + missing + "; it spawns no enemies");
        return;
    }
    startRoutine(SpawnWaves());
}

const char* EnemySpawner::missingPiece() const {
    if (enemies.empty() && spawnObjects.empty()) return "no enemy templates and no spawn points";
    if (enemies.empty()) return "no enemy templates";
    if (spawnObjects.empty()) return "no spawn points";
    return nullptr;
}

crown::Routine EnemySpawner::SpawnWaves() {
    co_await crown::waitSeconds(startWait);
    for (;;) {
        for (int32_t i = 0; i < startEnemyCount; ++i) {
            // A wait of no seconds ends at the next frame even while time stands still; nothing may spawn then.
            while (world().time.timeScale == 0) co_await crown::nextFrame();
            // A wave counts once its first soldier is out; one of no soldiers does not count.
            if (i == 0) battleTally::countWave(world());
            spawnOne();
            co_await crown::waitSeconds(spawnWait);
        }
        if (!randomSpawnPositions) nextSpawnPosition();
        startEnemyCount += extraEnemiesPerWave;
        // Even a rest of no seconds ends no sooner than the next frame, so waves of no soldiers cannot spin.
        co_await crown::waitSeconds(waveWait);
    }
}

void EnemySpawner::spawnOne() {
    const crown::TemplateRef& pick =
        enemies[static_cast<size_t>(world().random.range(0, static_cast<int>(enemies.size())))];
    // A spawn point destroyed since the level started gives no soldier; the turn still passes on.
    if (const Ref<Entity>& point = spawnObjects[static_cast<size_t>(currentSpawnPosition)]) {
        Entity* soldier = world().spawn(pick, point->position(), point->rotation());
        if (soldier && enemyParent) soldier->setParent(enemyParent.get());
    }
    // Every point may be drawn, the last one included; with a single point the draw is always 0.
    if (randomSpawnPositions) currentSpawnPosition = world().random.range(0, static_cast<int>(spawnObjects.size()));
}

void EnemySpawner::nextSpawnPosition() {
    currentSpawnPosition = (currentSpawnPosition + 1) % static_cast<int32_t>(spawnObjects.size());
}
