#pragma once
// The orange computer side, fighting both the player and the enemy: at a fixed period it picks one of its
// bases, a neighbour and an amount (often the whole garrison) and sends a column. It has no waves.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/values.h"
#include "platform/math/vec.h"

class outlanderMastermind : public crown::Component {
    CROWN_COMPONENT(outlanderMastermind)
    friend struct commanderSupport;

public:
    crown::TemplateRef troops;
    float checkPeriod = 4;
    float chanceForWildSelection = 0.2f;
    // Off in levels without outlanders: the commander then switches its own entity off when created.
    bool outlanderIsInTheScene = false;

    void awake() override;
    void start() override;
    void update() override;

    void getGameStatus();
    void checkForPossibleMoves();
    void attackOrder(int32_t _attackPower);
    // The path among the current source's paths from `_start` to `_end`; the last match wins.
    crown::Entity* getPath(crown::Entity* _end, crown::Entity* _start) const;
    // The last base of this commander's level carrying the node id, or null.
    crown::Entity* findObjectFromNodeID(int32_t _nodeID) const;
    static crown::Vec2 findMinInArray(const std::vector<int32_t>& _populationArray);
    static crown::Vec2 findMaxInArray(const std::vector<int32_t>& _populationArray);
    crown::Routine activateRecheck();
    void fullDebug();

    // Read-only views of the current decision, for tools and tests.
    crown::Entity* chosenSource() const { return choosedBaseForAction.get(); }
    crown::Entity* chosenDestination() const { return destinationBaseToSalute.get(); }
    const std::vector<crown::Ref<crown::Entity>>& chosenNeighbours() const { return choosedBaseForActionsNeighbours; }
    bool mayDecide() const { return canCheckGameStatus; }
    size_t outlanderBaseCount() const { return totalOutlanderBase.size(); }

private:
    std::vector<crown::Ref<crown::Entity>> totalBasesInTheScene;
    std::vector<crown::Ref<crown::Entity>> totalNeutralBase;
    std::vector<crown::Ref<crown::Entity>> totalPlayerBase;
    std::vector<crown::Ref<crown::Entity>> totalEnemyBase;
    std::vector<crown::Ref<crown::Entity>> totalOutlanderBase;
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

    crown::Routine startDeciding();
    crown::Entity* pickSource();
    void sortNeighbours(const std::vector<int32_t>& reach);
    crown::Entity* pickDestination(float r) const;
    // False when the decision waits for a better turn instead.
    bool computeAmount(int32_t& amount) const;
    void clearNeighbourLists();
};
