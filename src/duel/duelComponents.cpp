#include "duel/duelComponents.h"

#include "duel/InitializeGame.h"
#include "duel/Lobby.h"
#include "duel/MainMenu.h"

namespace crown {

void registerDuelComponents() {
    classOf<MainMenu>();
    classOf<Lobby>();
    classOf<InitializeGame>();
}

}  // namespace crown
