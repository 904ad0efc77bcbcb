/*
 * Gives the shared commander core its enemy half: the rule table, the five base lists, the share
 * of a garrison to send, and the backup waves. The hook after a status refresh totals the enemy's
 * strength, and the hook before a decision hands over to sendWave, which weighs that total against
 * a threshold. A wave that is due gets its flag set, then two routines run side by side: one
 * reopens the gate after the cooldown, the other marks a base and launches a flying column at it
 * after a short delay. The base lists are static and shared by the class, while strength and
 * cooldown belong to one instance.
 */
#include "campaign/enemyMastermind.h"

#include <string>

#include "campaign/baseManager.h"
#include "campaign/columnLaunch.h"
#include "campaign/endlessManager.h"
#include "campaign/gameManager.h"
#include "campaign/troopMover.h"
#include "campaign/waveCircleManager.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/checker.h"
#include "platform/text/numberText.h"

using crown::Entity;
using crown::Ref;
using crown::Vec2;
using crown::Vec3;

std::vector<Ref<Entity>> enemyMastermind::totalBasesInTheScene;
std::vector<Ref<Entity>> enemyMastermind::totalNeutralBase;
std::vector<Ref<Entity>> enemyMastermind::totalPlayerBase;
std::vector<Ref<Entity>> enemyMastermind::totalEnemyBase;
std::vector<Ref<Entity>> enemyMastermind::totalOutlanderBase;

namespace {

// With no neutral neighbour a draw at or above 0.4 goes for the player, one below it for the outlanders.
constexpr commanderRules enemyRules{
    .ownSide = baseManager::baseSide::enemy,
    .columnSide = troopMover::troopSide::enemy,
    .groundColumnName = "EnemyGroundTroop_",
    .aerialColumnName = "EnemyAerialTroop_",
    .firstDecisionDelaySeconds = 2,
    .targetSplit = 0.4f,
    .targetAtOrAboveSplit = baseManager::baseSide::captured,
    .targetBelowSplit = baseManager::baseSide::outlander,
    .lost = &gameManager::enemyLost,
    .dutyLine = "Enemy AI reporting for duty:",
    .sourceLabel = "Selected base for action: ",
    .neighboursLabel = "Selected base's Neighbours Are: ",
    .dumpsOutlanderMinimum = false,
    .closesDump = true,
};
constexpr float defaultCheckPeriod = 5;
constexpr float defaultChanceForWildSelection = 0.1f;

// Shares of the source's garrison by how many times it outnumbers the destination.
constexpr float crushingShareLow = 1.5f, crushingShareHigh = 2.5f;  // source / divisor, 4 times or more
constexpr float strongShareLow = 1.3f, strongShareHigh = 1.5f;      // 2 or 3 times
constexpr float evenShare = 0.75f;                                  // about even, a neutral with 0, or own base
constexpr float riskShare = 0.9f;                                   // outnumbered, and dared

// Backup waves.
constexpr int32_t manyEnemyBases = 2;
// Both limits are compared with units in bases plus units on the march, not with a count of bases.
constexpr int32_t weakThresholdOutnumbering = 15;  // enemy bases above half the player's
constexpr int32_t weakThresholdOutnumbered = 20;
constexpr Vec3 sirenPlanePosition{0, 1, 0};
constexpr Vec3 waveMarkerOffset{0, 0.05f, 0.35f};
constexpr float waveMarkerWidth = 1.3f;
constexpr float waveMarkerDepth = 0.6f;
constexpr double backupDelaySeconds = 2;
// Both ends can be drawn. The integer range leaves out its upper bound, so the call passes the
// last x plus 1.
constexpr int backupLineFirstX = -10, backupLineLastX = 9;
constexpr float backupLineZ = 8;
constexpr float backupColumnSpeed = 1.2f;
constexpr const char* endlessSceneName = "endless-01";

baseManager* baseOf(const Entity* e) {
    return e ? e->get<baseManager>() : nullptr;
}

// Drops the fraction, so a tiny garrison can yield nothing: 1 unit at a share of 0.75 gives 0.
int32_t cut(float amount) {
    return static_cast<int32_t>(amount);
}

std::string waveSkippedLine(long long wave) {
    return "Wave " + std::to_string(wave) + " has no power set; skipped";
}

}  // namespace

void enemyMastermind::checkFields(enemyMastermind& m, crown::CheckContext& ctx) {
    checkSharedFields(m, ctx);
    // sendWave walks the flags and reads the power at the same index, so the lengths must agree
    // even in a level where waves are still off.
    if (m.wavesPower.size() != m.wavesSendFlag.size())
        ctx.fail("wavesPower", "has " + std::to_string(m.wavesPower.size()) + " entries but wavesSendFlag has " +
                                   std::to_string(m.wavesSendFlag.size()) + "; every wave needs both");
    if (m.useNewWave) {
        if (m.sirenPlane.empty()) ctx.fail("sirenPlane", "is not set but waves are on");
        if (m.waveCircle.empty()) ctx.fail("waveCircle", "is not set but waves are on");
    }
}

// The core receives the addresses of the static lists, so what it sorts into them is what the wave
// code here reads. The lists are told apart by position alone: all, neutral, player, enemy,
// outlander.
enemyMastermind::enemyMastermind()
    : commanderCore(enemyRules,
                    {&totalBasesInTheScene, &totalNeutralBase, &totalPlayerBase, &totalEnemyBase, &totalOutlanderBase},
                    defaultCheckPeriod, defaultChanceForWildSelection) {}

void enemyMastermind::declare(crown::ClassBuilder<enemyMastermind>& b) {
    b.field("troops", &enemyMastermind::troops)
        .field("waveCircle", &enemyMastermind::waveCircle)
        .field("sirenPlane", &enemyMastermind::sirenPlane)
        .field("checkPeriod", &enemyMastermind::checkPeriod)
        .field("chanceForWildSelection", &enemyMastermind::chanceForWildSelection)
        .field("useNewWave", &enemyMastermind::useNewWave)
        .field("newWaveStartSleep", &enemyMastermind::newWaveStartSleep)
        .field("waveSendCooldownDelay", &enemyMastermind::waveSendCooldownDelay)
        .field("numberOfWaves", &enemyMastermind::numberOfWaves)
        .field("wavesPower", &enemyMastermind::wavesPower)
        .field("wavesSendFlag", &enemyMastermind::wavesSendFlag)
        .method("getGameStatus", &enemyMastermind::getGameStatus)
        .method("checkForPossibleMoves", &enemyMastermind::checkForPossibleMoves)
        .method("attackOrder", &enemyMastermind::attackOrder)
        .method("sendWave", &enemyMastermind::sendWave)
        .method("fullDebug", &enemyMastermind::fullDebug)
        .check(checkFields);
}

// ---- Status ---------------------------------------------------------------------------------------------

void enemyMastermind::afterStatusRefresh() {
    // Cleared before the early return, so that without waves the total reads 0 and not a stale
    // sum.
    totalUnitInAllBases = 0;
    if (!useNewWave) return;
    for (const Ref<Entity>& base : totalEnemyBase)
        if (const baseManager* b = baseOf(base.get())) totalUnitInAllBases += b->baseCurrentPopulation;
    // Troops on the march count as strength too: while a big attack is on its way the enemy is not weak, and
    // a wave called in then would only pile onto it.
    world().findAllWithTag("Troop", movingColumns);
    // Columns of every side share the tag, so the side is tested here. Bases holding 6 and 4 with
    // a column of 8 on its way make 18, which is above both the 15 and... the base sum of 10 alone
    // would have been under it.
    for (Entity* column : movingColumns)
        if (const troopMover* m = column->get<troopMover>(); m && m->troopAlliance == troopMover::troopSide::enemy)
            totalUnitInAllBases += m->troopPower;
}

// Runs on every decision; sendWave has its own gates, so most calls may end there without effect.
void enemyMastermind::beforeDecision() {
    sendWave();
}

Entity* enemyMastermind::findObjectFromNodeID(int32_t _nodeID) {
    return baseWithNodeID(totalBasesInTheScene, _nodeID);
}

// ---- Decision -------------------------------------------------------------------------------------------

int32_t enemyMastermind::shareOf(int32_t s, odds o) const {
    crown::Random& random = world().random;
    switch (o) {
        case odds::crushing:
            // The share is a divisor here, so the higher bound sends less: a garrison of 30 gives
            // between 12 and 20.
            return cut(static_cast<float>(s) / random.range(crushingShareLow, crushingShareHigh));
        case odds::strong:
            // The divisors are smaller than in the crushing case, so more goes out: 30 gives
            // between 20 and 23.
            return cut(static_cast<float>(s) / random.range(strongShareLow, strongShareHigh));
        // Leaves the switch for the last return, which also gives the function a result on every
        // path. A garrison of 30 gives 22.5, cut to 22.
        case odds::even:
            break;
        case odds::outnumbered:
            // A factor and not a divisor, with no random part: 25 gives 22.5, cut to 22.
            return cut(static_cast<float>(s) * riskShare);
    }
    return cut(static_cast<float>(s) * evenShare);
}

// ---- Waves ----------------------------------------------------------------------------------------------

void enemyMastermind::sendWave() {
    if (!useNewWave) return;
    // Counted from the level's load, so with the default of 60 no wave comes in the first minute.
    if (world().time.timeSinceLevelLoad() < static_cast<float>(newWaveStartSleep)) return;
    // Reads the other way round from its name: true means a wave may be sent, false means the
    // cooldown is still running.
    if (!waveSendCooldown) return;
    // A single enemy base always gets help; with more, only a thin total calls a wave in.
    auto enemyBases = static_cast<int32_t>(totalEnemyBase.size());
    auto playerBases = static_cast<int32_t>(totalPlayerBase.size());
    if (enemyBases >= manyEnemyBases) {
        // The half is a whole-number division. Against 5 player bases it is 2, so 3 enemy bases
        // outnumber it and use 15, while 2 enemy bases do not and use 20.
        int32_t threshold = enemyBases > playerBases / 2 ? weakThresholdOutnumbering : weakThresholdOutnumbered;
        // A total equal to the threshold still calls a wave.
        if (totalUnitInAllBases > threshold) {
            crown::Log::write("No need to send backup Wave");
            return;
        }
    }
    crown::Log::write("Send a Wave!");
    // The gate closes before any wave is looked for, so the next attempt waits out the cooldown
    // even if this one finds no unsent wave.
    waveSendCooldown = false;
    startRoutine(activateWaveCooldown());
    // Waves go out in list order, at most one for each call; each path through an unsent wave
    // returns.
    for (size_t i = 0; i < wavesSendFlag.size(); ++i) {
        if (wavesSendFlag[i]) continue;
        // Set before the power is checked, so a wave without one is passed over once and not met
        // again at the next attempt.
        wavesSendFlag[i] = true;
        if (i >= wavesPower.size()) {
            crown::Log::write(waveSkippedLine(static_cast<long long>(i)));
            return;
        }
        startRoutine(createWave(static_cast<int32_t>(i)));
        // Reached only when a wave routine has been started; a skipped wave leaves the counter as
        // it is.
        if (world().activeSceneName() == endlessSceneName) --endlessManager::remainingWave;
        return;
    }
}

crown::Routine enemyMastermind::createWave(int32_t waveID) {
    // This method is public and can be called without sendWave's test, so it checks the index
    // itself. The negative test comes first, because the cast would turn a negative number into a
    // huge one.
    if (waveID < 0 || static_cast<size_t>(waveID) >= wavesPower.size()) {
        crown::Log::write(waveSkippedLine(waveID));
        co_return;
    }
    crown::Log::write("created backup enemy plane ID: " + std::to_string(waveID));
    world().spawn(sirenPlane, sirenPlanePosition, crown::Quat::identity());

    // No side is filtered out, so the target can be a base of any side, the enemy's own included.
    std::vector<Entity*> bases = world().findAllWithTag("Base");
    if (bases.empty()) co_return;
    // Held as a Ref and not a raw pointer because it is used again after the wait below.
    Ref<Entity> target = bases[static_cast<size_t>(world().random.range(0, static_cast<int>(bases.size())))];
    Ref<Entity> marker = world().spawn(waveCircle, target->position(), crown::Quat::identity());
    if (marker) {
        marker->setName("waveCircle");
        // The offset is subtracted, which puts the marker 0.05 lower and 0.35 back along z from
        // the base's centre.
        marker->setPosition(target->position() - waveMarkerOffset);
        // Width and depth follow the size of the base; the height stays that of the spawned
        // marker.
        marker->setLocalScale({target->localScale().x * waveMarkerWidth, marker->localScale().y,
                               target->localScale().z * waveMarkerDepth});
    }

    co_await crown::waitSeconds(backupDelaySeconds);
    // The base may have gone during the two seconds of waiting, so the Ref is tested again before
    // use.
    if (!target) co_return;
    auto x = static_cast<float>(world().random.range(backupLineFirstX, backupLineLastX + 1));
    // The fields are filled by position, so their order must match columnOrder. The index into
    // wavesPower was checked before the wait and relies on the list not shrinking meanwhile.
    columnOrder order{target.get(),
                      &entity(),
                      troopMover::troopSide::enemy,
                      wavesPower[static_cast<size_t>(waveID)],
                      troopMover::troopType::aerial,
                      backupColumnSpeed,
                      nullptr,
                      "EnemyBackUpTroop_"};
    Entity* column = launchColumn(world(), troops, {x, 0, backupLineZ}, order);
    if (!column) co_return;
    // The marker goes once its column is gone, so it must know the column.
    if (waveCircleManager* ring = marker ? marker->get<waveCircleManager>() : nullptr) ring->target = column;
}

// Reopens the gate that sendWave closed. It must be started each time the gate is closed, since
// nothing else here sets the flag back to true.
crown::Routine enemyMastermind::activateWaveCooldown() {
    co_await crown::waitSeconds(waveSendCooldownDelay);
    waveSendCooldown = true;
}
