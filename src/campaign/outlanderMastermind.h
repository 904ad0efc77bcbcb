#pragma once
// The orange computer side, fighting both the player and the enemy: at a fixed period it picks one of its
// bases, a neighbour and an amount (often the whole garrison) and sends a column. It has no waves.
#include <cstdint>
#include <vector>

#include "campaign/commanderCore.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"

class outlanderMastermind : public commanderCore {
    CROWN_COMPONENT(outlanderMastermind)

public:
    // Off in levels without outlanders: the commander then switches its own entity off when created.
    bool outlanderIsInTheScene = false;

    outlanderMastermind();

    void awake() override;

    // The last base of this commander's level carrying the node id, or null.
    crown::Entity* findObjectFromNodeID(int32_t _nodeID) const;

    size_t outlanderBaseCount() const { return totalOutlanderBase.size(); }

private:
    std::vector<crown::Ref<crown::Entity>> totalBasesInTheScene;
    std::vector<crown::Ref<crown::Entity>> totalNeutralBase;
    std::vector<crown::Ref<crown::Entity>> totalPlayerBase;
    std::vector<crown::Ref<crown::Entity>> totalEnemyBase;
    std::vector<crown::Ref<crown::Entity>> totalOutlanderBase;

    int32_t shareOf(int32_t s, odds o) const override;
    static void checkFields(outlanderMastermind& m, crown::CheckContext& ctx);
};
