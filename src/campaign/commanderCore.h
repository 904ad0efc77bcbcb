#pragma once
// The decision loop both computer commanders run: at a fixed period they sort the level's bases by side, pick
// their strongest base (or, by chance, any of theirs) as the source, sort its neighbours by side, pick a
// destination, work out an amount and send a column. Each commander gives its own rules on top: its side, its
// timing, whom it prefers and how big a share it sends.
#include <cstdint>
#include <string>
#include <vector>

#include "campaign/baseManager.h"
#include "campaign/troopMover.h"
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/values.h"
#include "platform/math/vec.h"

namespace crown {
class CheckContext;
}

// The lists a commander sorts the level's bases into. The enemy keeps them for its whole class, the
// outlanders per instance, so the core only points at them.
struct commanderBases {
    std::vector<crown::Ref<crown::Entity>>* all;
    std::vector<crown::Ref<crown::Entity>>* neutral;
    std::vector<crown::Ref<crown::Entity>>* player;
    std::vector<crown::Ref<crown::Entity>>* enemy;
    std::vector<crown::Ref<crown::Entity>>* outlander;
};

// What sets one commander apart, besides the shares it sends.
struct commanderRules {
    baseManager::baseSide ownSide;
    troopMover::troopSide columnSide;
    const char* groundColumnName;  // followed by a number to tell columns apart
    const char* aerialColumnName;
    double firstDecisionDelaySeconds;
    // With no neutral neighbour, a draw at or above the split goes for one side and a draw below it for the other.
    float targetSplit;
    baseManager::baseSide targetAtOrAboveSplit;
    baseManager::baseSide targetBelowSplit;
    const bool* lost;  // the match monitor's flag that ends the rechecks
    // The wording of the diagnostic dump.
    const char* dutyLine;
    const char* sourceLabel;
    const char* neighboursLabel;
    bool dumpsOutlanderMinimum;
    bool closesDump;
};

class commanderCore : public crown::Component {
public:
    crown::TemplateRef troops;
    float checkPeriod;
    float chanceForWildSelection;

    void awake() override;
    void start() override;
    void update() override;

    void getGameStatus();
    void checkForPossibleMoves();
    void attackOrder(int32_t _attackPower);
    // The path among the current source's paths from `_start` to `_end`; the last match wins.
    crown::Entity* getPath(crown::Entity* _end, crown::Entity* _start) const;
    // (value, index): the first smallest entry, or (1000000, -1) for an empty list.
    static crown::Vec2 findMinInArray(const std::vector<int32_t>& _populationArray);
    // (value, index): the last largest entry, or (0, -1) for an empty list.
    static crown::Vec2 findMaxInArray(const std::vector<int32_t>& _populationArray);
    crown::Routine activateRecheck();
    void fullDebug();

    // Log forms of the dump: "(x, y)", and an entity as the engine writes one.
    static std::string pairText(crown::Vec2 pair);
    static std::string entityText(const crown::Entity* e);

    // Read-only views of the current decision, for tools and tests.
    crown::Entity* chosenSource() const { return choosedBaseForAction.get(); }
    crown::Entity* chosenDestination() const { return destinationBaseToSalute.get(); }
    const std::vector<crown::Ref<crown::Entity>>& chosenNeighbours() const { return choosedBaseForActionsNeighbours; }
    bool mayDecide() const { return canCheckGameStatus; }

protected:
    // How the source's garrison compares with a destination that is not its own and not empty.
    enum class odds { crushing, strong, even, outnumbered };

    commanderCore(const commanderRules& rules, commanderBases bases, float checkPeriod, float chanceForWildSelection);

    // The last base of `all` carrying the node id, or null.
    static crown::Entity* baseWithNodeID(const std::vector<crown::Ref<crown::Entity>>& all, int32_t nodeID);
    // The scene checks both commanders make of their shared fields.
    static void checkSharedFields(const commanderCore& c, crown::CheckContext& ctx);

    // After the bases were sorted by side in a status refresh.
    virtual void afterStatusRefresh() {}
    // Between the status refresh and the decision of a tick.
    virtual void beforeDecision() {}
    // How many of the source's `s` units go at these odds; at `outnumbered` the risk has already been taken.
    // `even` also serves a destination of the commander's own or an empty one.
    virtual int32_t shareOf(int32_t s, odds o) const = 0;

private:
    const commanderRules& rules;
    commanderBases bases;
    bool canCheckGameStatus = false;
    crown::Ref<crown::Entity> choosedBaseForAction;
    std::vector<crown::Ref<crown::Entity>> choosedBaseForActionsNeighbours;
    // Aliases the source's own reach list; valid while that base lives, read only inside a decision.
    const std::vector<int32_t>* choosedBaseForActionsNeighboursNodeID = nullptr;
    std::vector<int32_t> choosedBaseForActionsNeighboursPopulation;
    std::vector<crown::Ref<crown::Entity>> neutralNeighbours;
    std::vector<int32_t> neutralNeighboursNodeID;
    std::vector<int32_t> neutralNeighboursPopulation;
    std::vector<crown::Ref<crown::Entity>> playerNeighbours;
    std::vector<int32_t> playerNeighboursNodeID;
    std::vector<int32_t> playerNeighboursPopulation;
    std::vector<crown::Ref<crown::Entity>> enemyNeighbours;
    std::vector<int32_t> enemyNeighboursNodeID;
    std::vector<int32_t> enemyNeighboursPopulation;
    std::vector<crown::Ref<crown::Entity>> outlanderNeighbours;
    std::vector<int32_t> outlanderNeighboursNodeID;
    std::vector<int32_t> outlanderNeighboursPopulation;
    crown::Vec2 minimumNeutralPopulation;
    crown::Vec2 minimumEnemyPopulation;
    crown::Vec2 minimumOutlanderPopulation;
    crown::Vec2 minimumPlayerPopulation;
    crown::Ref<crown::Entity> destinationBaseToSalute;

    // One side's neighbours: the bases, their populations and the result of the minimum search.
    struct sideNeighbours {
        const std::vector<crown::Ref<crown::Entity>>& bases;
        const std::vector<int32_t>& populations;
        crown::Vec2 minimum;
    };

    crown::Routine startDeciding();
    void clearSideLists();
    const std::vector<crown::Ref<crown::Entity>>& ownBases() const;
    crown::Entity* pickSource();
    void clearNeighbourLists();
    void sortNeighbours(const std::vector<int32_t>& reach);
    sideNeighbours neighboursOf(baseManager::baseSide side) const;
    crown::Entity* pickDestination(float r) const;
    // False when the decision waits for a better turn instead.
    bool computeAmount(int32_t& amount) const;
};
