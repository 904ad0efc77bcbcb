/*
 * Configures the shared commander core for the outlander side and supplies what differs. The rules
 * table carries side, column names, labels and target split, the constructor hands over the five
 * base lists with the defaults, and shareOf answers how much of a garrison to send. One switch,
 * outlanderIsInTheScene, governs both the level check and whether the entity stays active.
 */
#include "campaign/outlanderMastermind.h"

#include "campaign/baseManager.h"
#include "campaign/gameManager.h"
#include "campaign/troopMover.h"
#include "platform/core/world.h"

namespace {

// With no neutral neighbour a draw at or above 0.5 goes for the enemy, one below it for the player.
constexpr commanderRules outlanderRules{
    .ownSide = baseManager::baseSide::outlander,
    .columnSide = troopMover::troopSide::outlander,
    .groundColumnName = "OutlanderGroundTroop_",
    .aerialColumnName = "OutlanderAerialTroop_",
    .firstDecisionDelaySeconds = 3,
    .targetSplit = 0.5f,
    .targetAtOrAboveSplit = baseManager::baseSide::enemy,
    .targetBelowSplit = baseManager::baseSide::captured,
    .lost = &gameManager::outlanderLost,
    .dutyLine = "Outlander AI reporting for duty:",
    .sourceLabel = "Base Selection for action: ",
    .neighboursLabel = "SelectedBase's Neighbours Are: ",
    .dumpsOutlanderMinimum = true,
    .closesDump = false,
};
constexpr float defaultCheckPeriod = 4;
constexpr float defaultChanceForWildSelection = 0.2f;

// The outlanders send big shares: half when they outnumber the target four times, else most or all of it.
constexpr float strongDivisor = 1.4f;

}  // namespace

// The core is constructed before these vectors, so it is given only their addresses and must not
// read through them until construction is over.
outlanderMastermind::outlanderMastermind()
    : commanderCore(outlanderRules,
                    {&totalBasesInTheScene, &totalNeutralBase, &totalPlayerBase, &totalEnemyBase, &totalOutlanderBase},
                    defaultCheckPeriod, defaultChanceForWildSelection) {}

// With the switch off, the shared fields may stay unfilled without failing the level check.
void outlanderMastermind::checkFields(outlanderMastermind& m, crown::CheckContext& ctx) {
    if (m.outlanderIsInTheScene) checkSharedFields(m, ctx);
}

void outlanderMastermind::declare(crown::ClassBuilder<outlanderMastermind>& b) {
    b.field("troops", &outlanderMastermind::troops)
        .field("checkPeriod", &outlanderMastermind::checkPeriod)
        .field("chanceForWildSelection", &outlanderMastermind::chanceForWildSelection)
        .field("outlanderIsInTheScene", &outlanderMastermind::outlanderIsInTheScene)
        .method("getGameStatus", &outlanderMastermind::getGameStatus)
        .method("checkForPossibleMoves", &outlanderMastermind::checkForPossibleMoves)
        .method("attackOrder", &outlanderMastermind::attackOrder)
        .method("fullDebug", &outlanderMastermind::fullDebug)
        .check(checkFields);
}

// The core's awake runs even after the entity has been switched off.
void outlanderMastermind::awake() {
    if (!outlanderIsInTheScene) entity().setActive(false);
    commanderCore::awake();
}

crown::Entity* outlanderMastermind::findObjectFromNodeID(int32_t _nodeID) const {
    return baseWithNodeID(totalBasesInTheScene, _nodeID);
}

// Both reduced shares drop the fraction: from 9 units crushing odds send 4, and from 10 units
// strong odds send 7. A single unit gives 0 in either case, while the last two odds send
// everything.
int32_t outlanderMastermind::shareOf(int32_t s, odds o) const {
    switch (o) {
        case odds::crushing:
            return s / 2;
        case odds::strong:
            return static_cast<int32_t>(static_cast<float>(s) / strongDivisor);
        case odds::even:
        case odds::outnumbered:
            break;
    }
    return s;
}
