/*
 * Turns the state of the level into at most one column per decision. After the first delay, update
 * decides whenever canCheckGameStatus is up, lowers the flag and lets activateRecheck raise it
 * again after checkPeriod. A decision flows through members more than arguments: the source fills
 * the neighbour lists, those give the minimums, and the minimums with one random draw give the
 * destination, from which the amount and the order follow. The steps must keep that order, as each
 * reads what an earlier one left behind.
 */
#include "campaign/commanderCore.h"

#include <string>

#include "campaign/columnLaunch.h"
#include "campaign/gameManager.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/checker.h"
#include "platform/text/numberText.h"

using crown::Entity;
using crown::Ref;
using crown::Vec2;

namespace {

constexpr float minimumSearchStart = 1000000;
// Attacking a stronger destination is dared this often; otherwise the commander waits a turn.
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

// Pushes to all three lists together, so one index names the same base in each; an index found in
// a population list is later used on the base list.
void add(std::vector<Ref<Entity>>& bases, std::vector<int32_t>& populations, std::vector<int32_t>& nodeIDs,
         const Ref<Entity>& base, const baseManager& b) {
    bases.push_back(base);
    populations.push_back(b.baseCurrentPopulation);
    nodeIDs.push_back(b.nodeID);
}

}  // namespace

// Keeps the rules by reference and the base lists by pointer, so both must outlive the component.
commanderCore::commanderCore(const commanderRules& rules, commanderBases bases, float checkPeriod,
                             float chanceForWildSelection)
    : checkPeriod(checkPeriod), chanceForWildSelection(chanceForWildSelection), rules(rules), bases(bases) {}

void commanderCore::checkSharedFields(const commanderCore& c, crown::CheckContext& ctx) {
    if (c.troops.empty()) ctx.fail("troops", "is not set; the commander spawns its columns from it");
    // Written as a negated comparison so that NaN, for which > is false, is reported as well.
    if (!(c.checkPeriod > 0))
        ctx.fail("checkPeriod",
                 "is " + crown::floatText(c.checkPeriod) + "; the time between decisions must be above 0");
    if (!(c.chanceForWildSelection >= 0 && c.chanceForWildSelection <= 1))
        ctx.fail("chanceForWildSelection",
                 "is " + crown::floatText(c.chanceForWildSelection) + "; a chance lies between 0 and 1");
}

// ---- Lifecycle ------------------------------------------------------------------------------------------

void commanderCore::awake() {
    // The level's bases are collected once, here, and assign replaces whatever a list shared by a
    // whole class still held. Later refreshes only sort these entries by side again.
    std::vector<Entity*> all = world().findAllWithTag("Base");
    bases.all->assign(all.begin(), all.end());
    getGameStatus();
}

void commanderCore::start() {
    startRoutine(startDeciding());
}

void commanderCore::update() {
    // A finished match stops decisions at once, even with the flag up. The flag goes down before
    // the decision, so whatever the outcome, even no move at all, the next one waits for
    // activateRecheck.
    if (gameManager::GameIsFinished || !canCheckGameStatus) return;
    canCheckGameStatus = false;
    startRoutine(activateRecheck());
    getGameStatus();
    beforeDecision();
    checkForPossibleMoves();
}

crown::Routine commanderCore::startDeciding() {
    // Until this wait ends the flag is down and update does nothing. The side lists emptied below
    // are refreshed by getGameStatus before the first decision reads them.
    co_await crown::waitSeconds(rules.firstDecisionDelaySeconds);
    canCheckGameStatus = true;
    minimumNeutralPopulation = minimumEnemyPopulation = minimumOutlanderPopulation = minimumPlayerPopulation = {};
    clearSideLists();
    choosedBaseForActionsNeighbours.clear();
    choosedBaseForActionsNeighboursPopulation.clear();
}

crown::Routine commanderCore::activateRecheck() {
    co_await crown::waitSeconds(checkPeriod);
    // The loss is read after the wait, so one that falls within the period counts. It also ends
    // the loop: with canCheckGameStatus left down, update neither decides nor starts another
    // recheck.
    if (!*rules.lost) canCheckGameStatus = true;
}

// ---- Status ---------------------------------------------------------------------------------------------

void commanderCore::clearSideLists() {
    bases.neutral->clear();
    bases.enemy->clear();
    bases.outlander->clear();
    bases.player->clear();
}

void commanderCore::getGameStatus() {
    clearSideLists();
    baseManager::sortBySide(*bases.all, bases.neutral, bases.player, bases.enemy, bases.outlander);
    afterStatusRefresh();
}

// ---- Decision -------------------------------------------------------------------------------------------

const std::vector<Ref<Entity>>& commanderCore::ownBases() const {
    return rules.ownSide == baseManager::baseSide::enemy ? *bases.enemy : *bases.outlander;
}

void commanderCore::checkForPossibleMoves() {
    // The wild pick in pickSource indexes this list unchecked, so an empty one must stop here.
    if (ownBases().empty()) return;
    choosedBaseForAction = pickSource();
    baseManager* source = baseOf(choosedBaseForAction.get());
    if (!source) return;

    choosedBaseForActionsNeighboursNodeID = &source->nodesInReach;
    clearNeighbourLists();
    destinationBaseToSalute = nullptr;
    sortNeighbours(*choosedBaseForActionsNeighboursNodeID);
    // pickDestination indexes the base lists with these results, so they must be taken after
    // sortNeighbours has filled the lists, and anew in each decision; an index kept from an
    // earlier one could name another base.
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

// The most populated own base, the last among equals; by chance any of them instead.
Entity* commanderCore::pickSource() {
    const std::vector<Ref<Entity>>& own = ownBases();
    Entity* candidate = nullptr;
    // Starting at 0 with >= lets a base of population 0 become the candidate. With 12, 30 and 30
    // units, the second 30 replaces the first.
    int32_t best = 0;
    for (const Ref<Entity>& base : own) {
        const baseManager* b = baseOf(base.get());
        if (b && b->baseCurrentPopulation >= best) {
            candidate = base.get();
            best = b->baseCurrentPopulation;
        }
    }
    crown::Random& random = world().random;
    // The wild pick is drawn over the whole list, so it can land on the strongest base again. It
    // can also meet an entry the scan passed over; checkForPossibleMoves then finds no baseManager
    // and ends the decision.
    if (random.value() < chanceForWildSelection)
        candidate = own[static_cast<size_t>(random.range(0, static_cast<int>(own.size())))].get();
    return candidate;
}

void commanderCore::clearNeighbourLists() {
    choosedBaseForActionsNeighbours.clear();
    choosedBaseForActionsNeighboursPopulation.clear();
    neutralNeighbours.clear();
    neutralNeighboursNodeID.clear();
    neutralNeighboursPopulation.clear();
    playerNeighbours.clear();
    playerNeighboursNodeID.clear();
    playerNeighboursPopulation.clear();
    enemyNeighbours.clear();
    enemyNeighboursNodeID.clear();
    enemyNeighboursPopulation.clear();
    outlanderNeighbours.clear();
    outlanderNeighboursNodeID.clear();
    outlanderNeighboursPopulation.clear();
}

// Works in two passes: reach ids become bases first, then each base is filed under its side with
// its population at this moment. An id listed twice gives two entries.
void commanderCore::sortNeighbours(const std::vector<int32_t>& reach) {
    // A reach id that names no base is a fault of the level; leaving it out keeps every list free of holes.
    for (int32_t id : reach)
        if (Entity* neighbour = baseWithNodeID(*bases.all, id)) choosedBaseForActionsNeighbours.push_back(neighbour);
    for (const Ref<Entity>& neighbour : choosedBaseForActionsNeighbours) {
        // Needs no null check, because baseWithNodeID returns only entities that carry a
        // baseManager.
        const baseManager* b = neighbour->get<baseManager>();
        choosedBaseForActionsNeighboursPopulation.push_back(b->baseCurrentPopulation);
        switch (b->baseAlliance) {
            case baseManager::baseSide::neutral:
                add(neutralNeighbours, neutralNeighboursPopulation, neutralNeighboursNodeID, neighbour, *b);
                break;
            case baseManager::baseSide::enemy:
                add(enemyNeighbours, enemyNeighboursPopulation, enemyNeighboursNodeID, neighbour, *b);
                break;
            case baseManager::baseSide::outlander:
                add(outlanderNeighbours, outlanderNeighboursPopulation, outlanderNeighboursNodeID, neighbour, *b);
                break;
            case baseManager::baseSide::captured:
                add(playerNeighbours, playerNeighboursPopulation, playerNeighboursNodeID, neighbour, *b);
                break;
        }
    }
}

// The bases and populations are references into the member lists, so their contents hold only
// until the next clearNeighbourLists; the minimum is a copy.
commanderCore::sideNeighbours commanderCore::neighboursOf(baseManager::baseSide side) const {
    switch (side) {
        case baseManager::baseSide::neutral:
            return {neutralNeighbours, neutralNeighboursPopulation, minimumNeutralPopulation};
        case baseManager::baseSide::captured:
            return {playerNeighbours, playerNeighboursPopulation, minimumPlayerPopulation};
        case baseManager::baseSide::enemy:
            return {enemyNeighbours, enemyNeighboursPopulation, minimumEnemyPopulation};
        case baseManager::baseSide::outlander:
            break;
    }
    return {outlanderNeighbours, outlanderNeighboursPopulation, minimumOutlanderPopulation};
}

// Neutral land first; then one opponent or the other as `r` falls; else reinforce the strongest own neighbour.
// The two opponent rules exclude each other through `r` on purpose.
Entity* commanderCore::pickDestination(float r) const {
    if (!neutralNeighbours.empty()) return at(neutralNeighbours, minimumNeutralPopulation.y);
    const sideNeighbours high = neighboursOf(rules.targetAtOrAboveSplit);
    // A draw for an opponent without neighbours does not pass to the other one: with a split of
    // 0.5 and a draw of 0.7, an empty high list leads past the low rule to the own neighbours,
    // even when the low list has bases.
    if (r >= rules.targetSplit && !high.bases.empty()) return at(high.bases, high.minimum.y);
    const sideNeighbours low = neighboursOf(rules.targetBelowSplit);
    if (r < rules.targetSplit && !low.bases.empty()) return at(low.bases, low.minimum.y);
    const sideNeighbours own = neighboursOf(rules.ownSide);
    if (!own.bases.empty()) return at(own.bases, findMaxInArray(own.populations).y);
    return nullptr;
}

bool commanderCore::computeAmount(int32_t& amount) const {
    const baseManager* source = baseOf(choosedBaseForAction.get());
    const baseManager* destination = baseOf(destinationBaseToSalute.get());
    if (!source || !destination) return false;
    int32_t s = source->baseCurrentPopulation;
    int32_t d = destination->baseCurrentPopulation;
    // An empty destination is settled here, which also keeps the division below from dividing by
    // zero.
    if (destination->baseAlliance == rules.ownSide || d == 0) {
        amount = shareOf(s, odds::even);
        return true;
    }
    // Integer division drops the remainder, so the odds move in whole multiples: 20 against 5
    // gives 4 and counts as crushing, 9 against 5 gives 1 and counts as even, and 4 against 5
    // gives 0, which goes ahead only if a draw falls below riskChance.
    int32_t k = s / d;
    if (k >= 4)
        amount = shareOf(s, odds::crushing);
    else if (k >= 2)
        amount = shareOf(s, odds::strong);
    else if (k == 1)
        amount = shareOf(s, odds::even);
    else if (world().random.value() < riskChance)
        amount = shareOf(s, odds::outnumbered);
    else {
        crown::Log::write(waitLine);
        return false;
    }
    return true;
}

// ---- Dispatch -------------------------------------------------------------------------------------------

void commanderCore::attackOrder(int32_t _attackPower) {
    crown::Log::write("Attack at (" + crown::floatText(world().time.sinceStart()) + ") with (" +
                      std::to_string(_attackPower) + ") Unit");
    if (_attackPower == 0) return;
    Entity* sourceEntity = choosedBaseForAction.get();
    baseManager* source = baseOf(sourceEntity);
    if (!source) return;
    columnOrder order = baseColumn(*source, destinationBaseToSalute.get(), sourceEntity, rules.columnSide, _attackPower,
                                   {rules.groundColumnName, rules.aerialColumnName});
    // The garrison pays only once the column exists, so a failed launch costs it no units.
    if (!launchColumn(world(), troops, sourceEntity->position(), order)) return;
    source->baseCurrentPopulation -= _attackPower;
}

// ---- Lookups --------------------------------------------------------------------------------------------

Entity* commanderCore::getPath(Entity* _end, Entity* _start) const {
    const baseManager* source = baseOf(choosedBaseForAction.get());
    return source ? source->getPath(_end, _start) : nullptr;
}

Entity* commanderCore::baseWithNodeID(const std::vector<Ref<Entity>>& all, int32_t nodeID) {
    Entity* match = nullptr;
    for (const Ref<Entity>& base : all)
        if (const baseManager* b = baseOf(base.get()); b && b->nodeID == nodeID) match = base.get();
    return match;
}

Vec2 commanderCore::findMinInArray(const std::vector<int32_t>& _populationArray) {
    // The strict < keeps the first of equals: 7, 3, 3 gives (3, 1). An entry of 1000000 or more
    // never counts, so a list of nothing else gives index -1, as an empty one does.
    Vec2 found{minimumSearchStart, -1};
    for (size_t i = 0; i < _populationArray.size(); ++i)
        if (static_cast<float>(_populationArray[i]) < found.x)
            found = {static_cast<float>(_populationArray[i]), static_cast<float>(i)};
    return found;
}

Vec2 commanderCore::findMaxInArray(const std::vector<int32_t>& _populationArray) {
    // Here >= lets the later of equals win and lets 0 count: 5, 9, 9 gives (9, 2) and 0, 0 gives
    // (0, 1).
    Vec2 found{0, -1};
    for (size_t i = 0; i < _populationArray.size(); ++i)
        if (static_cast<float>(_populationArray[i]) >= found.x)
            found = {static_cast<float>(_populationArray[i]), static_cast<float>(i)};
    return found;
}

// ---- Diagnostics ----------------------------------------------------------------------------------------

std::string commanderCore::pairText(Vec2 pair) {
    // Built by appending: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string here.
    std::string text = "(";
    text.append(crown::floatText(pair.x)).append(", ").append(crown::floatText(pair.y)).append(")");
    return text;
}

// An entity as the engine writes one in text: its name and its kind, or "null" for none.
std::string commanderCore::entityText(const Entity* e) {
    return e ? e->name() + " (Entity)" : "null";
}

void commanderCore::fullDebug() {
    using crown::Log;
    Log::write(separatorLine);
    Log::write(rules.dutyLine);
    Log::write("Total Bases in the scene: " + std::to_string(bases.all->size()));
    Log::write("Total Neutral Bases in the scene: " + std::to_string(bases.neutral->size()));
    Log::write("Total Player Bases in the scene: " + std::to_string(bases.player->size()));
    Log::write("Total Enemy Bases in the scene: " + std::to_string(bases.enemy->size()));
    Log::write("Total Outlander Bases in the scene: " + std::to_string(bases.outlander->size()));
    const Entity* source = choosedBaseForAction.get();
    const baseManager* b = baseOf(source);
    // The source's population is read live, so right after a launch it is already lower by the
    // amount sent, while the neighbours' figures below are those taken when the decision was made.
    Log::write(rules.sourceLabel + (source ? source->name() : std::string("null")) + " And it has " +
               std::to_string(b ? b->baseCurrentPopulation : 0) + " troop in it");
    Log::write(rules.neighboursLabel);
    // A neighbour whose reference is empty by now is left out here, but its population is still
    // printed below, so the two runs of lines can differ in length.
    for (const Ref<Entity>& neighbour : choosedBaseForActionsNeighbours)
        if (neighbour) Log::write(neighbour->name());
    for (int32_t population : choosedBaseForActionsNeighboursPopulation) Log::write(std::to_string(population));
    std::string minimums = "Minimums Are: " + pairText(minimumNeutralPopulation) + " - " +
                           pairText(minimumEnemyPopulation) + " - " + pairText(minimumPlayerPopulation);
    if (rules.dumpsOutlanderMinimum) minimums += " - " + pairText(minimumOutlanderPopulation);
    Log::write(minimums);
    Log::write("AND THE POOR DESTINATION IS: " + entityText(destinationBaseToSalute.get()));
    if (rules.closesDump) Log::write(separatorLine);
}
