#include "game/touchControls.h"

#include <string_view>

#include "battleground/CharacterManager.h"
#include "platform/core/world.h"

namespace crown {
namespace {

constexpr std::string_view phonePanelTemplate = "battleground/ui/mobile";
constexpr std::string_view phonePanelName = "Mobile";

// A level the player deploys soldiers on.
bool isBattleGroundLevel(const World& world) {
    const Entity* manager = world.find("Manager");
    return manager && manager->get<CharacterManager>();
}

void addPhonePanel(World& world) {
    if (!world.input.touchScreen || world.find(phonePanelName) || !isBattleGroundLevel(world)) return;
    world.spawn(phonePanelTemplate, {}, Quat::identity());
}

}  // namespace

void registerTouchControls() {
    registerSceneBuiltHook("phone panel", addPhonePanel);
}

}  // namespace crown
