#include "campaign/enemyMastermind.h"

#include <string>

#include "campaign/baseManager.h"
#include "campaign/commanderSupport.h"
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

constexpr double firstDecisionDelaySeconds = 2;
constexpr int lastColumnNumber = 10000;
constexpr float groundColumnSpeed = 1;
constexpr float aerialColumnSpeed = 2;

// With no neutral neighbour a draw at or above this goes for the player, one below it for the outlanders.
constexpr float playerTargetChance = 0.4f;

// Shares of the source's garrison by how many times it outnumbers the destination.
constexpr float crushingShareLow = 1.5f, crushingShareHigh = 2.5f;  // source / divisor, 4 times or more
constexpr float strongShareLow = 1.3f, strongShareHigh = 1.5f;      // 2 or 3 times
constexpr float evenShare = 0.75f;                                  // about even, a neutral with 0, or own base
constexpr float riskChance = 0.3f;                                  // outnumbered: dare it this often
constexpr float riskShare = 0.9f;

// Backup waves.
constexpr int32_t manyEnemyBases = 2;
constexpr int32_t weakThresholdOutnumbering = 15;  // enemy bases above half the player's
constexpr int32_t weakThresholdOutnumbered = 20;
constexpr Vec3 sirenPlanePosition{0, 1, 0};
constexpr Vec3 waveMarkerOffset{0, 0.05f, 0.35f};
constexpr float waveMarkerWidth = 1.3f;
constexpr float waveMarkerDepth = 0.6f;
constexpr double backupDelaySeconds = 2;
constexpr int backupLineFirstX = -10, backupLineLastX = 9;
constexpr float backupLineZ = 8;
constexpr float backupColumnSpeed = 1.2f;
constexpr const char* endlessSceneName = "endless-01";

constexpr float minimumSearchStart = 1000000;

constexpr const char* waitLine = "I WANT TO WAIT ANOTHER TURN, for a better oppertunity ;)";
constexpr const char* separatorLine = "////*******************************************************////";

baseManager* baseOf(const Entity* e) {
    return e ? e->get<baseManager>() : nullptr;
}

int32_t cut(float amount) {
    return static_cast<int32_t>(amount);
}

// The entry a search result points at; a search that found nothing (index -1) gives none.
Entity* at(const std::vector<Ref<Entity>>& list, float index) {
    if (index < 0 || index >= static_cast<float>(list.size())) return nullptr;
    return list[static_cast<size_t>(index)].get();
}

std::string waveSkippedLine(long long wave) {
    return "Wave " + std::to_string(wave) + " has no power set; skipped";
}

void checkCommander(enemyMastermind& m, crown::CheckContext& ctx) {
    if (m.troops.empty()) ctx.fail("troops", "is not set; the commander spawns its columns from it");
    if (!(m.checkPeriod > 0))
        ctx.fail("checkPeriod",
                 "is " + crown::floatText(m.checkPeriod) + "; the time between decisions must be above 0");
    if (!(m.chanceForWildSelection >= 0 && m.chanceForWildSelection <= 1))
        ctx.fail("chanceForWildSelection",
                 "is " + crown::floatText(m.chanceForWildSelection) + "; a chance lies between 0 and 1");
    if (m.wavesPower.size() != m.wavesSendFlag.size())
        ctx.fail("wavesPower", "has " + std::to_string(m.wavesPower.size()) + " entries but wavesSendFlag has " +
                                   std::to_string(m.wavesSendFlag.size()) + "; every wave needs both");
    if (m.useNewWave) {
        if (m.sirenPlane.empty()) ctx.fail("sirenPlane", "is not set but waves are on");
        if (m.waveCircle.empty()) ctx.fail("waveCircle", "is not set but waves are on");
    }
}

}  // namespace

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
        .check(checkCommander);
}

// ---- Lifecycle ------------------------------------------------------------------------------------------

void enemyMastermind::awake() {
    std::vector<Entity*> bases = world().findAllWithTag("Base");
    totalBasesInTheScene.assign(bases.begin(), bases.end());
    getGameStatus();
}

void enemyMastermind::start() {
    startRoutine(startDeciding());
}

void enemyMastermind::update() {
    if (gameManager::GameIsFinished || !canCheckGameStatus) return;
    canCheckGameStatus = false;
    startRoutine(activateRecheck());
    getGameStatus();
    sendWave();
    checkForPossibleMoves();
}

crown::Routine enemyMastermind::startDeciding() {
    co_await crown::waitSeconds(firstDecisionDelaySeconds);
    canCheckGameStatus = true;
    minimumNeutralPopulation = minimumEnemyPopulation = minimumOutlanderPopulation = minimumPlayerPopulation = {};
    totalNeutralBase.clear();
    totalEnemyBase.clear();
    totalOutlanderBase.clear();
    totalPlayerBase.clear();
    choosedBaseForActionsNeighbours.clear();
    choosedBaseForActionsNeighboursPopulation.clear();
}

crown::Routine enemyMastermind::activateRecheck() {
    co_await crown::waitSeconds(checkPeriod);
    if (!gameManager::enemyLost) canCheckGameStatus = true;
}

// ---- Status ---------------------------------------------------------------------------------------------

void enemyMastermind::getGameStatus() {
    totalNeutralBase.clear();
    totalEnemyBase.clear();
    totalOutlanderBase.clear();
    totalPlayerBase.clear();
    totalUnitInAllBases = 0;
    baseManager::sortBySide(totalBasesInTheScene, &totalNeutralBase, &totalPlayerBase, &totalEnemyBase,
                            &totalOutlanderBase);
    if (!useNewWave) return;
    for (const Ref<Entity>& base : totalEnemyBase)
        if (const baseManager* b = baseOf(base.get())) totalUnitInAllBases += b->baseCurrentPopulation;
    // Troops on the march count as strength too: while a big attack is on its way the enemy is not weak, and
    // a wave called in then would only pile onto it.
    world().findAllWithTag("Troop", movingColumns);
    for (Entity* column : movingColumns)
        if (const troopMover* m = column->get<troopMover>(); m && m->troopAlliance == troopMover::troopSide::enemy)
            totalUnitInAllBases += m->troopPower;
}

// ---- Decision -------------------------------------------------------------------------------------------

void enemyMastermind::checkForPossibleMoves() {
    if (totalEnemyBase.empty()) return;
    choosedBaseForAction = pickSource();
    baseManager* source = baseOf(choosedBaseForAction.get());
    if (!source) return;

    choosedBaseForActionsNeighboursNodeID = &source->nodesInReach;
    clearNeighbourLists();
    destinationBaseToSalute = nullptr;
    sortNeighbours(*choosedBaseForActionsNeighboursNodeID);
    minimumNeutralPopulation = findMinInArray(neutralNeighboursPopulation);
    minimumEnemyPopulation = findMinInArray(enemyNeighboursPopulation);
    minimumOutlanderPopulation = findMinInArray(outlanderNeighboursPopulation);
    minimumPlayerPopulation = findMinInArray(playerNeighboursPopulation);

    float r = world().random.value();
    destinationBaseToSalute = pickDestination(r);
    if (!destinationBaseToSalute) return;

    int32_t amount = 0;
    if (computeAmount(amount)) attackOrder(amount);
}

Entity* enemyMastermind::pickSource() {
    return commanderSupport::pickSource(totalEnemyBase, chanceForWildSelection, world().random);
}

void enemyMastermind::clearNeighbourLists() {
    commanderSupport::clearNeighbourLists(*this);
}

void enemyMastermind::sortNeighbours(const std::vector<int32_t>& reach) {
    commanderSupport::sortNeighbours(*this, reach);
}

// Neutral land first; then the player or the outlanders as `r` falls; else reinforce the strongest own
// neighbour. The player and outlander rules exclude each other through `r` on purpose.
Entity* enemyMastermind::pickDestination(float r) const {
    if (!neutralNeighbours.empty()) return at(neutralNeighbours, minimumNeutralPopulation.y);
    if (r >= playerTargetChance && !playerNeighbours.empty()) return at(playerNeighbours, minimumPlayerPopulation.y);
    if (r < playerTargetChance && !outlanderNeighbours.empty())
        return at(outlanderNeighbours, minimumOutlanderPopulation.y);
    if (!enemyNeighbours.empty()) return at(enemyNeighbours, findMaxInArray(enemyNeighboursPopulation).y);
    return nullptr;
}

bool enemyMastermind::computeAmount(int32_t& amount) const {
    const baseManager* source = baseOf(choosedBaseForAction.get());
    const baseManager* destination = baseOf(destinationBaseToSalute.get());
    if (!source || !destination) return false;
    int32_t s = source->baseCurrentPopulation;
    int32_t d = destination->baseCurrentPopulation;
    if (destination->baseAlliance == baseManager::baseSide::enemy || d == 0) {
        amount = cut(static_cast<float>(s) * evenShare);
        return true;
    }
    crown::Random& random = world().random;
    int32_t k = s / d;
    if (k >= 4)
        amount = cut(static_cast<float>(s) / random.range(crushingShareLow, crushingShareHigh));
    else if (k >= 2)
        amount = cut(static_cast<float>(s) / random.range(strongShareLow, strongShareHigh));
    else if (k == 1)
        amount = cut(static_cast<float>(s) * evenShare);
    else if (random.value() < riskChance)
        amount = cut(static_cast<float>(s) * riskShare);
    else {
        crown::Log::write(waitLine);
        return false;
    }
    return true;
}

// ---- Dispatch -------------------------------------------------------------------------------------------

void enemyMastermind::attackOrder(int32_t _attackPower) {
    crown::Log::write("Attack at (" + crown::floatText(world().time.sinceStart()) + ") with (" +
                      std::to_string(_attackPower) + ") Unit");
    if (_attackPower == 0) return;
    Entity* sourceEntity = choosedBaseForAction.get();
    baseManager* source = baseOf(sourceEntity);
    if (!source) return;
    Entity* column = world().spawn(troops, sourceEntity->position(), crown::Quat::identity());
    // The spawn already logged why; the units stay home rather than vanish.
    if (!column) return;
    troopMover* mover = column->get<troopMover>();
    if (!mover) {
        world().destroy(column);
        return;
    }
    Entity* destination = destinationBaseToSalute.get();
    mover->destination = destination;
    mover->startPoint = sourceEntity;
    mover->troopAlliance = troopMover::troopSide::enemy;
    mover->troopPower = _attackPower;
    switch (source->baseAppliance) {
        case baseManager::baseType::ground:
            mover->pathToFollow = getPath(destination, sourceEntity);
            column->setName("EnemyGroundTroop_" + std::to_string(world().random.range(1, lastColumnNumber + 1)));
            mover->speed = groundColumnSpeed;
            mover->troopAppliance = troopMover::troopType::ground;
            break;
        case baseManager::baseType::aerial:
            mover->pathToFollow = nullptr;
            column->setName("EnemyAerialTroop_" + std::to_string(world().random.range(1, lastColumnNumber + 1)));
            mover->speed = aerialColumnSpeed;
            mover->troopAppliance = troopMover::troopType::aerial;
            break;
    }
    source->baseCurrentPopulation -= _attackPower;
}

// ---- Lookups --------------------------------------------------------------------------------------------

Entity* enemyMastermind::getPath(Entity* _end, Entity* _start) const {
    const baseManager* source = baseOf(choosedBaseForAction.get());
    return source ? source->getPath(_end, _start) : nullptr;
}

Entity* enemyMastermind::findObjectFromNodeID(int32_t _nodeID) {
    return commanderSupport::baseWithNodeID(totalBasesInTheScene, _nodeID);
}

Vec2 enemyMastermind::findMinInArray(const std::vector<int32_t>& _populationArray) {
    Vec2 found{minimumSearchStart, -1};
    for (size_t i = 0; i < _populationArray.size(); ++i)
        if (static_cast<float>(_populationArray[i]) < found.x)
            found = {static_cast<float>(_populationArray[i]), static_cast<float>(i)};
    return found;
}

Vec2 enemyMastermind::findMaxInArray(const std::vector<int32_t>& _populationArray) {
    Vec2 found{0, -1};
    for (size_t i = 0; i < _populationArray.size(); ++i)
        if (static_cast<float>(_populationArray[i]) >= found.x)
            found = {static_cast<float>(_populationArray[i]), static_cast<float>(i)};
    return found;
}

// ---- Waves ----------------------------------------------------------------------------------------------

void enemyMastermind::sendWave() {
    if (!useNewWave) return;
    if (world().time.timeSinceLevelLoad() < static_cast<float>(newWaveStartSleep)) return;
    if (!waveSendCooldown) return;
    // A single enemy base always gets help; with more, only a thin total calls a wave in.
    auto enemyBases = static_cast<int32_t>(totalEnemyBase.size());
    auto playerBases = static_cast<int32_t>(totalPlayerBase.size());
    if (enemyBases >= manyEnemyBases) {
        int32_t threshold = enemyBases > playerBases / 2 ? weakThresholdOutnumbering : weakThresholdOutnumbered;
        if (totalUnitInAllBases > threshold) {
            crown::Log::write("No need to send backup Wave");
            return;
        }
    }
    crown::Log::write("Send a Wave!");
    waveSendCooldown = false;
    startRoutine(activateWaveCooldown());
    for (size_t i = 0; i < wavesSendFlag.size(); ++i) {
        if (wavesSendFlag[i]) continue;
        wavesSendFlag[i] = true;
        if (i >= wavesPower.size()) {
            crown::Log::write(waveSkippedLine(static_cast<long long>(i)));
            return;
        }
        startRoutine(createWave(static_cast<int32_t>(i)));
        if (world().activeSceneName() == endlessSceneName) --endlessManager::remainingWave;
        return;
    }
}

crown::Routine enemyMastermind::createWave(int32_t waveID) {
    if (waveID < 0 || static_cast<size_t>(waveID) >= wavesPower.size()) {
        crown::Log::write(waveSkippedLine(waveID));
        co_return;
    }
    crown::Log::write("created backup enemy plane ID: " + std::to_string(waveID));
    world().spawn(sirenPlane, sirenPlanePosition, crown::Quat::identity());

    std::vector<Entity*> bases = world().findAllWithTag("Base");
    if (bases.empty()) co_return;
    Ref<Entity> target = bases[static_cast<size_t>(world().random.range(0, static_cast<int>(bases.size())))];
    Ref<Entity> marker = world().spawn(waveCircle, target->position(), crown::Quat::identity());
    if (marker) {
        marker->setName("waveCircle");
        marker->setPosition(target->position() - waveMarkerOffset);
        marker->setLocalScale({target->localScale().x * waveMarkerWidth, marker->localScale().y,
                               target->localScale().z * waveMarkerDepth});
    }

    co_await crown::waitSeconds(backupDelaySeconds);
    if (!target) co_return;
    auto x = static_cast<float>(world().random.range(backupLineFirstX, backupLineLastX + 1));
    Entity* column = world().spawn(troops, {x, 0, backupLineZ}, crown::Quat::identity());
    if (!column) co_return;
    troopMover* mover = column->get<troopMover>();
    if (!mover) {
        world().destroy(column);
        co_return;
    }
    mover->destination = target;
    mover->startPoint = &entity();
    mover->troopAlliance = troopMover::troopSide::enemy;
    mover->troopPower = wavesPower[static_cast<size_t>(waveID)];
    mover->speed = backupColumnSpeed;
    mover->troopAppliance = troopMover::troopType::aerial;
    mover->pathToFollow = nullptr;
    column->setName("EnemyBackUpTroop_" + std::to_string(world().random.range(1, lastColumnNumber + 1)));
    // The marker goes once its column is gone, so it must know the column.
    if (waveCircleManager* ring = marker ? marker->get<waveCircleManager>() : nullptr) ring->target = column;
}

crown::Routine enemyMastermind::activateWaveCooldown() {
    co_await crown::waitSeconds(waveSendCooldownDelay);
    waveSendCooldown = true;
}

// ---- Diagnostics ----------------------------------------------------------------------------------------

std::string enemyMastermind::pairText(Vec2 pair) {
    // Built by appending: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string here.
    std::string text = "(";
    text.append(crown::floatText(pair.x)).append(", ").append(crown::floatText(pair.y)).append(")");
    return text;
}

// An entity as the engine writes one in text: its name and its kind, or "null" for none.
std::string enemyMastermind::entityText(const Entity* e) {
    return e ? e->name() + " (Entity)" : "null";
}

void enemyMastermind::fullDebug() {
    using crown::Log;
    Log::write(separatorLine);
    Log::write("Enemy AI reporting for duty:");
    Log::write("Total Bases in the scene: " + std::to_string(totalBasesInTheScene.size()));
    Log::write("Total Neutral Bases in the scene: " + std::to_string(totalNeutralBase.size()));
    Log::write("Total Player Bases in the scene: " + std::to_string(totalPlayerBase.size()));
    Log::write("Total Enemy Bases in the scene: " + std::to_string(totalEnemyBase.size()));
    Log::write("Total Outlander Bases in the scene: " + std::to_string(totalOutlanderBase.size()));
    const Entity* source = choosedBaseForAction.get();
    const baseManager* b = baseOf(source);
    Log::write("Selected base for action: " + (source ? source->name() : std::string("null")) + " And it has " +
               std::to_string(b ? b->baseCurrentPopulation : 0) + " troop in it");
    Log::write("Selected base's Neighbours Are: ");
    for (const Ref<Entity>& neighbour : choosedBaseForActionsNeighbours)
        if (neighbour) Log::write(neighbour->name());
    for (int32_t population : choosedBaseForActionsNeighboursPopulation) Log::write(std::to_string(population));
    Log::write("Minimums Are: " + pairText(minimumNeutralPopulation) + " - " + pairText(minimumEnemyPopulation) +
               " - " + pairText(minimumPlayerPopulation));
    Log::write("AND THE POOR DESTINATION IS: " + entityText(destinationBaseToSalute.get()));
    Log::write(separatorLine);
}
