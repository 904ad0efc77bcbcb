#include "duel/duelComponents.h"

#include "duel/InitializeGame.h"
#include "duel/Lobby.h"
#include "duel/MainMenu.h"
#include "duel/duelReport.h"

namespace crown {

void registerDuelComponents() {
    classOf<MainMenu>();
    classOf<Lobby>();
    classOf<InitializeGame>();
    registerDuelReport();
}

}  // namespace crown
