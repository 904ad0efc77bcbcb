/*
 * Calls classOf for the duel's component classes and then lets the report, the bot and the
 * practice duel add their own hooks, so one call sets up the whole duel.
 */
#include "duel/duelComponents.h"

#include "duel/Archer.h"
#include "duel/BoxSelectUnits.h"
#include "duel/CastleMultiplayer.h"
#include "duel/GameUI.h"
#include "duel/InitializeGame.h"
#include "duel/Lobby.h"
#include "duel/MainMenu.h"
#include "duel/MobileMultiplayer.h"
#include "duel/MultiplayerDelete.h"
#include "duel/PracticeDuel.h"
#include "duel/Unit.h"
#include "duel/duelBot.h"
#include "duel/duelReport.h"

namespace crown {

void registerDuelComponents() {
    classOf<MainMenu>();
    classOf<Lobby>();
    classOf<InitializeGame>();
    classOf<Unit>();
    classOf<Archer>();
    classOf<MobileMultiplayer>();
    classOf<MultiplayerDelete>();
    classOf<CastleMultiplayer>();
    classOf<GameUI>();
    classOf<BoxSelectUnits>();
    // Neither of these is a component: the report adds a section and a run-start hook, the bot an
    // input source.
    registerDuelReport();
    registerDuelBot();
    classOf<PracticeDuel>();
    PracticeDuel::registerHooks();
}

}  // namespace crown
