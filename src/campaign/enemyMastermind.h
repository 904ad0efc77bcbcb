#pragma once
// The red computer side: at a fixed period it picks one of its bases, a neighbour to hit or reinforce and an
// amount, and sends a column; with waves on it also calls in flying backup columns when it looks weak.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/componentClass.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/values.h"
#include "platform/math/vec.h"

// One entry of a bool list field. std::vector<bool> packs its bits and cannot hand out an element's address,
// which the scene loader needs to write each entry; this wrapper is a plain bool in memory.
struct WaveFlag {
    bool value = false;
    constexpr WaveFlag(bool v = false) : value(v) {}
    constexpr operator bool() const { return value; }
};

template <>
struct crown::detail::FieldTraits<WaveFlag> {
    static constexpr FieldType type = FieldType::Bool;
};

class enemyMastermind : public crown::Component {
    CROWN_COMPONENT(enemyMastermind)
    friend struct commanderSupport;

public:
    // Shared by the class; the four side lists are rebuilt by every status refresh.
    static std::vector<crown::Ref<crown::Entity>> totalBasesInTheScene;
    static std::vector<crown::Ref<crown::Entity>> totalNeutralBase;
    static std::vector<crown::Ref<crown::Entity>> totalPlayerBase;
    static std::vector<crown::Ref<crown::Entity>> totalEnemyBase;
    static std::vector<crown::Ref<crown::Entity>> totalOutlanderBase;

    crown::TemplateRef troops;
    crown::TemplateRef waveCircle;
    crown::TemplateRef sirenPlane;
    float checkPeriod = 5;
    float chanceForWildSelection = 0.1f;
    bool useNewWave = false;
    int32_t newWaveStartSleep = 60;
    int32_t waveSendCooldownDelay = 20;
    int32_t numberOfWaves = 1;
    std::vector<int32_t> wavesPower;
    std::vector<WaveFlag> wavesSendFlag;

    void awake() override;
    void start() override;
    void update() override;

    void getGameStatus();
    void checkForPossibleMoves();
    void attackOrder(int32_t _attackPower);
    // The path among the current source's paths from `_start` to `_end`; the last match wins.
    crown::Entity* getPath(crown::Entity* _end, crown::Entity* _start) const;
    // The last base of the level carrying the node id, or null.
    static crown::Entity* findObjectFromNodeID(int32_t _nodeID);
    // (value, index): the first smallest entry, or (1000000, -1) for an empty list.
    static crown::Vec2 findMinInArray(const std::vector<int32_t>& _populationArray);
    // (value, index): the last largest entry, or (0, -1) for an empty list.
    static crown::Vec2 findMaxInArray(const std::vector<int32_t>& _populationArray);
    crown::Routine activateRecheck();
    void sendWave();
    crown::Routine createWave(int32_t waveID);
    crown::Routine activateWaveCooldown();
    void fullDebug();

    // Log forms shared with the outlander commander's dump: "(x, y)", and an entity as the engine writes one.
    static std::string pairText(crown::Vec2 pair);
    static std::string entityText(const crown::Entity* e);

    // Read-only views of the current decision, for tools and tests.
    crown::Entity* chosenSource() const { return choosedBaseForAction.get(); }
    crown::Entity* chosenDestination() const { return destinationBaseToSalute.get(); }
    const std::vector<crown::Ref<crown::Entity>>& chosenNeighbours() const { return choosedBaseForActionsNeighbours; }
    int32_t unitsInAllBases() const { return totalUnitInAllBases; }
    bool mayDecide() const { return canCheckGameStatus; }
    bool maySendWave() const { return waveSendCooldown; }

private:
    bool canCheckGameStatus = false;
    bool waveSendCooldown = true;
    int32_t totalUnitInAllBases = 0;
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
    std::vector<crown::Entity*> movingColumns;  // reused by every status refresh

    crown::Routine startDeciding();
    crown::Entity* pickSource();
    void sortNeighbours(const std::vector<int32_t>& reach);
    crown::Entity* pickDestination(float r) const;
    // False when the decision waits for a better turn instead.
    bool computeAmount(int32_t& amount) const;
    void clearNeighbourLists();
};
