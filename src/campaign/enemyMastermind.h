#pragma once
// The red computer side: at a fixed period it picks one of its bases, a neighbour to hit or reinforce and an
// amount, and sends a column; with waves on it also calls in flying backup columns when it looks weak.
#include <cstdint>
#include <vector>

#include "campaign/commanderCore.h"
#include "platform/core/componentClass.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/values.h"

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

class enemyMastermind : public commanderCore {
    CROWN_COMPONENT(enemyMastermind)

public:
    // Shared by the class; the four side lists are rebuilt by every status refresh.
    static std::vector<crown::Ref<crown::Entity>> totalBasesInTheScene;
    static std::vector<crown::Ref<crown::Entity>> totalNeutralBase;
    static std::vector<crown::Ref<crown::Entity>> totalPlayerBase;
    static std::vector<crown::Ref<crown::Entity>> totalEnemyBase;
    static std::vector<crown::Ref<crown::Entity>> totalOutlanderBase;

    crown::TemplateRef waveCircle;
    crown::TemplateRef sirenPlane;
    bool useNewWave = false;
    int32_t newWaveStartSleep = 60;
    int32_t waveSendCooldownDelay = 20;
    int32_t numberOfWaves = 1;
    std::vector<int32_t> wavesPower;
    std::vector<WaveFlag> wavesSendFlag;

    enemyMastermind();

    // The last base of the level carrying the node id, or null.
    static crown::Entity* findObjectFromNodeID(int32_t _nodeID);
    void sendWave();
    crown::Routine createWave(int32_t waveID);
    crown::Routine activateWaveCooldown();

    int32_t unitsInAllBases() const { return totalUnitInAllBases; }
    bool maySendWave() const { return waveSendCooldown; }

private:
    bool waveSendCooldown = true;
    int32_t totalUnitInAllBases = 0;
    std::vector<crown::Entity*> movingColumns;  // reused by every status refresh

    static void checkFields(enemyMastermind& m, crown::CheckContext& ctx);

    void afterStatusRefresh() override;
    void beforeDecision() override;
    int32_t shareOf(int32_t s, odds o) const override;
};
