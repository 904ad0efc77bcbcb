/*
 * Gathers the registration calls of the engine and the game's modules into one function, with the
 * platform's own going first. Each header included here supplies one of the calls, so a new module
 * needs both an include and a call.
 */
#include "game/gameComponents.h"

#include "ads/adComponents.h"
#include "battleground/battlegroundBot.h"
#include "battleground/battlegroundComponents.h"
#include "battleground/shopComponents.h"
#include "battleground/wavesComponents.h"
#include "campaign/campaignBot.h"
#include "campaign/campaignComponents.h"
#include "campaign/campaignReport.h"
#include "duel/duelComponents.h"
#include "game/art/gameArt.h"
#include "game/sound/gameSounds.h"
#include "game/touchControls.h"
#include "menus/menuComponents.h"
#include "platform/core/platformComponents.h"
#include "progress/progressComponents.h"

namespace crown {

void registerGameComponents() {
    registerPlatformComponents();
    registerCampaignComponents();
    registerCampaignBot();
    registerBattlegroundBot();
    registerCampaignReport();
    registerAdComponents();
    registerMenuComponents();
    registerProgressComponents();
    registerBattlegroundComponents();
    registerDuelComponents();
    registerGameArt();
    // Fills the clip library with named recipes, unlike a call that declares component classes.
    registerGameSounds();
    registerWavesComponents();
    registerShopComponents();
    registerTouchControls();
}

}  // namespace crown
