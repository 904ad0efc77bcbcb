#include "campaign/outlanderMastermind.h"

#include <string>

#include "campaign/baseManager.h"
#include "campaign/commanderSupport.h"
#include "campaign/enemyMastermind.h"
#include "campaign/gameManager.h"
#include "campaign/troopMover.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/checker.h"
#include "platform/text/numberText.h"

using crown::Entity;
using crown::Ref;
using crown::Vec2;

namespace {

constexpr double firstDecisionDelaySeconds = 3;
constexpr int lastColumnNumber = 10000;
constexpr float groundColumnSpeed = 1;
constexpr float aerialColumnSpeed = 2;

// From this split of the reach up the outlanders go for the enemy, below it for the player.
constexpr float enemyTargetChance = 0.5f;

// The outlanders send big shares: half when they outnumber the target four times, else most or all of it.
constexpr float strongDivisor = 1.4f;
constexpr float riskChance = 0.3f;

constexpr const char* waitLine = "I WANT TO WAIT ANOTHER TURN, for a better oppertunity ;)";
constexpr const char* separatorLine = "////*******************************************************////";

baseManager* baseOf(const Entity* e) {
    return e ? e->get<baseManager>() : nullptr;
}

// The entry a search result points at; a search that found nothing (index -1) gives none.
Entity* at(const std::vector<Ref<Entity>>& list, float index) {
    if (index < 0 || index >= static_cast<float>(list.size())) return nullptr;
    return list[static_cast<size_t>(index)].get();
}

void checkCommander(outlanderMastermind& m, crown::CheckContext& ctx) {
    if (!m.outlanderIsInTheScene) return;
    if (m.troops.empty()) ctx.fail("troops", "is not set; the commander spawns its columns from it");
    if (!(m.checkPeriod > 0))
        ctx.fail("checkPeriod",
                 "is " + crown::floatText(m.checkPeriod) + "; the time between decisions must be above 0");
    if (!(m.chanceForWildSelection >= 0 && m.chanceForWildSelection <= 1))
        ctx.fail("chanceForWildSelection",
                 "is " + crown::floatText(m.chanceForWildSelection) + "; a chance lies between 0 and 1");
}

}  // namespace

void outlanderMastermind::declare(crown::ClassBuilder<outlanderMastermind>& b) {
    b.field("troops", &outlanderMastermind::troops)
        .field("checkPeriod", &outlanderMastermind::checkPeriod)
        .field("chanceForWildSelection", &outlanderMastermind::chanceForWildSelection)
        .field("outlanderIsInTheScene", &outlanderMastermind::outlanderIsInTheScene)
        .method("getGameStatus", &outlanderMastermind::getGameStatus)
        .method("checkForPossibleMoves", &outlanderMastermind::checkForPossibleMoves)
        .method("attackOrder", &outlanderMastermind::attackOrder)
        .method("fullDebug", &outlanderMastermind::fullDebug)
        .check(checkCommander);
}

// ---- Lifecycle ------------------------------------------------------------------------------------------

void outlanderMastermind::awake() {
    if (!outlanderIsInTheScene) entity().setActive(false);
    std::vector<Entity*> bases = world().findAllWithTag("Base");
    totalBasesInTheScene.assign(bases.begin(), bases.end());
    getGameStatus();
}

void outlanderMastermind::start() {
    startRoutine(startDeciding());
}

void outlanderMastermind::update() {
    if (gameManager::GameIsFinished || !canCheckGameStatus) return;
    canCheckGameStatus = false;
    startRoutine(activateRecheck());
    getGameStatus();
    checkForPossibleMoves();
}

crown::Routine outlanderMastermind::startDeciding() {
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

crown::Routine outlanderMastermind::activateRecheck() {
    co_await crown::waitSeconds(checkPeriod);
    if (!gameManager::outlanderLost) canCheckGameStatus = true;
}

// ---- Status ---------------------------------------------------------------------------------------------

void outlanderMastermind::getGameStatus() {
    totalNeutralBase.clear();
    totalEnemyBase.clear();
    totalOutlanderBase.clear();
    totalPlayerBase.clear();
    baseManager::sortBySide(totalBasesInTheScene, &totalNeutralBase, &totalPlayerBase, &totalEnemyBase,
                            &totalOutlanderBase);
}

// ---- Decision -------------------------------------------------------------------------------------------

void outlanderMastermind::checkForPossibleMoves() {
    if (totalOutlanderBase.empty()) return;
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

Entity* outlanderMastermind::pickSource() {
    return commanderSupport::pickSource(totalOutlanderBase, chanceForWildSelection, world().random);
}

void outlanderMastermind::clearNeighbourLists() {
    commanderSupport::clearNeighbourLists(*this);
}

void outlanderMastermind::sortNeighbours(const std::vector<int32_t>& reach) {
    commanderSupport::sortNeighbours(*this, reach);
}

// Neutral land first; then the enemy or the player as `r` falls; else reinforce the strongest own neighbour.
// The enemy and player rules exclude each other through `r` on purpose.
Entity* outlanderMastermind::pickDestination(float r) const {
    if (!neutralNeighbours.empty()) return at(neutralNeighbours, minimumNeutralPopulation.y);
    if (r >= enemyTargetChance && !enemyNeighbours.empty()) return at(enemyNeighbours, minimumEnemyPopulation.y);
    if (r < enemyTargetChance && !playerNeighbours.empty()) return at(playerNeighbours, minimumPlayerPopulation.y);
    if (!outlanderNeighbours.empty()) return at(outlanderNeighbours, findMaxInArray(outlanderNeighboursPopulation).y);
    return nullptr;
}

bool outlanderMastermind::computeAmount(int32_t& amount) const {
    const baseManager* source = baseOf(choosedBaseForAction.get());
    const baseManager* destination = baseOf(destinationBaseToSalute.get());
    if (!source || !destination) return false;
    int32_t s = source->baseCurrentPopulation;
    int32_t d = destination->baseCurrentPopulation;
    if (destination->baseAlliance == baseManager::baseSide::outlander || d == 0) {
        amount = s;
        return true;
    }
    int32_t k = s / d;
    if (k >= 4)
        amount = s / 2;
    else if (k >= 2)
        amount = static_cast<int32_t>(static_cast<float>(s) / strongDivisor);
    else if (k == 1)
        amount = s;
    else if (world().random.value() < riskChance)
        amount = s;
    else {
        crown::Log::write(waitLine);
        return false;
    }
    return true;
}

// ---- Dispatch -------------------------------------------------------------------------------------------

void outlanderMastermind::attackOrder(int32_t _attackPower) {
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
    mover->troopAlliance = troopMover::troopSide::outlander;
    mover->troopPower = _attackPower;
    switch (source->baseAppliance) {
        case baseManager::baseType::ground:
            mover->pathToFollow = getPath(destination, sourceEntity);
            column->setName("OutlanderGroundTroop_" + std::to_string(world().random.range(1, lastColumnNumber + 1)));
            mover->speed = groundColumnSpeed;
            mover->troopAppliance = troopMover::troopType::ground;
            break;
        case baseManager::baseType::aerial:
            mover->pathToFollow = nullptr;
            column->setName("OutlanderAerialTroop_" + std::to_string(world().random.range(1, lastColumnNumber + 1)));
            mover->speed = aerialColumnSpeed;
            mover->troopAppliance = troopMover::troopType::aerial;
            break;
    }
    source->baseCurrentPopulation -= _attackPower;
}

// ---- Lookups --------------------------------------------------------------------------------------------

Entity* outlanderMastermind::getPath(Entity* _end, Entity* _start) const {
    const baseManager* source = baseOf(choosedBaseForAction.get());
    return source ? source->getPath(_end, _start) : nullptr;
}

Entity* outlanderMastermind::findObjectFromNodeID(int32_t _nodeID) const {
    return commanderSupport::baseWithNodeID(totalBasesInTheScene, _nodeID);
}

Vec2 outlanderMastermind::findMinInArray(const std::vector<int32_t>& _populationArray) {
    return enemyMastermind::findMinInArray(_populationArray);
}

Vec2 outlanderMastermind::findMaxInArray(const std::vector<int32_t>& _populationArray) {
    return enemyMastermind::findMaxInArray(_populationArray);
}

// ---- Diagnostics ----------------------------------------------------------------------------------------

void outlanderMastermind::fullDebug() {
    using crown::Log;
    Log::write(separatorLine);
    Log::write("Outlander AI reporting for duty:");
    Log::write("Total Bases in the scene: " + std::to_string(totalBasesInTheScene.size()));
    Log::write("Total Neutral Bases in the scene: " + std::to_string(totalNeutralBase.size()));
    Log::write("Total Player Bases in the scene: " + std::to_string(totalPlayerBase.size()));
    Log::write("Total Enemy Bases in the scene: " + std::to_string(totalEnemyBase.size()));
    Log::write("Total Outlander Bases in the scene: " + std::to_string(totalOutlanderBase.size()));
    const Entity* source = choosedBaseForAction.get();
    const baseManager* b = baseOf(source);
    Log::write("Base Selection for action: " + (source ? source->name() : std::string("null")) + " And it has " +
               std::to_string(b ? b->baseCurrentPopulation : 0) + " troop in it");
    Log::write("SelectedBase's Neighbours Are: ");
    for (const Ref<Entity>& neighbour : choosedBaseForActionsNeighbours)
        if (neighbour) Log::write(neighbour->name());
    for (int32_t population : choosedBaseForActionsNeighboursPopulation) Log::write(std::to_string(population));
    Log::write("Minimums Are: " + enemyMastermind::pairText(minimumNeutralPopulation) + " - " +
               enemyMastermind::pairText(minimumEnemyPopulation) + " - " +
               enemyMastermind::pairText(minimumPlayerPopulation) + " - " +
               enemyMastermind::pairText(minimumOutlanderPopulation));
    Log::write("AND THE POOR DESTINATION IS: " + enemyMastermind::entityText(destinationBaseToSalute.get()));
}
