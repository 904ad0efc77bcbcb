/*
 * Passes the component classes of the menus, and the loading fade from navigation, to classOf one
 * after another, then calls registerLevelSelectReport. Each class is named only as a template
 * argument, so its header has to be included above as well as its line being in the list.
 * MenuScreen has no line of its own: menuManager and quitmenu, which derive from it, call
 * declareShared from their own declare.
 */
#include "menus/menuComponents.h"

#include "menus/BACKTOMENU.h"
#include "menus/LevelSelectScript.h"
#include "menus/LockLevel.h"
#include "menus/MenuLevelLock.h"
#include "menus/ONOFFSELECT.h"
#include "menus/SplashScreen.h"
#include "menus/backToButton.h"
#include "menus/bgAudioManager.h"
#include "menus/campaignEntryButton.h"
#include "menus/campaignLevelMenu.h"
#include "menus/fixButtonPositionOnAllResolutions.h"
#include "menus/levelSelectReport.h"
#include "menus/levelWonBadges.h"
#include "menus/levelmenu.h"
#include "menus/levelselectmanager.h"
#include "menus/menuManager.h"
#include "menus/musicPlayer.h"
#include "menus/musicPlayerAlwaysAlive.h"
#include "menus/quitmenu.h"
#include "menus/tapButton.h"
#include "navigation/nowLoading.h"

namespace crown {

void registerMenuComponents() {
    classOf<SplashScreen>();
    classOf<nowLoading>();
    classOf<BACKTOMENU>();
    classOf<backToButton>();
    classOf<levelmenu>();
    classOf<menuManager>();
    classOf<ONOFFSELECT>();
    classOf<quitmenu>();
    classOf<musicPlayerAlwaysAlive>();
    classOf<musicPlayer>();
    classOf<bgAudioManager>();
    classOf<fixButtonPositionOnAllResolutions>();
    classOf<tapButton>();
    classOf<campaignEntryButton>();
    classOf<campaignLevelMenu>();
    classOf<levelselectmanager>();
    classOf<MenuLevelLock>();
    classOf<LockLevel>();
    classOf<LevelSelectScript>();
    classOf<levelWonBadges>();
    registerLevelSelectReport();
}

}  // namespace crown
