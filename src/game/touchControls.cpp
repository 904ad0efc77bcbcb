#include "game/touchControls.h"

#include <string_view>

#include "battleground/CharacterManager.h"
#include "platform/core/world.h"

namespace crown {
namespace {

constexpr std::string_view phonePanelTemplate = "battleground/ui/mobile";
constexpr std::string_view phonePanelName = "Mobile";
constexpr std::string_view duelPanelTemplate = "duel/ui/mobileMultiplayer";
constexpr std::string_view duelPanelName = "Mobile multiplayer";
// The duel's battlefield is the scene that starts the duel; its name is a field of the waiting room's.
constexpr std::string_view duelStarterClass = "InitializeGame";

// A level the player deploys soldiers on.
bool isBattleGroundLevel(const World& world) {
    const Entity* manager = world.find("Manager");
    return manager && manager->get<CharacterManager>();
}

bool isDuelBattlefield(const World& world) {
    for (auto& e : world.allEntities())
        if (!e->isDestroyed() && e->activeInHierarchy() && e->getByClassName(duelStarterClass)) return true;
    return false;
}

void addPhonePanel(World& world) {
    if (!world.input.touchScreen || world.find(phonePanelName) || !isBattleGroundLevel(world)) return;
    world.spawn(phonePanelTemplate, {}, Quat::identity());
}

void addDuelPhonePanel(World& world) {
    if (!world.input.touchScreen || world.find(duelPanelName) || !isDuelBattlefield(world)) return;
    world.spawn(duelPanelTemplate, {}, Quat::identity());
}

}  // namespace

void registerTouchControls() {
    registerSceneBuiltHook("phone panel", addPhonePanel);
    registerSceneBuiltHook("duel phone panel", addDuelPhonePanel);
}

}  // namespace crown
