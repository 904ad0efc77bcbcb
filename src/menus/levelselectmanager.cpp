#include "menus/levelselectmanager.h"

#include <charconv>

#include "menus/MenuLevelLock.h"
#include "menus/menuAdverts.h"
#include "menus/menuSupport.h"
#include "navigation/nowLoading.h"
#include "platform/audio/audio.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/os/osServices.h"
#include "platform/scene/assets.h"
#include "progress/progressKeys.h"

namespace {

constexpr std::string_view levelButtonPrefix = "MenuButton_";
constexpr const char* duelButton = "multiplayer";
constexpr const char* duelStartMenu = "Start Menu";
constexpr const char* mainMenu = "menu";
constexpr crown::Vec3 pressedFlatScale{6.8f, 0.001f, 2.2f};
constexpr float loadSeconds = 0.5f;
constexpr float quitSeconds = 0.5f;

}  // namespace

void levelselectmanager::declare(crown::ClassBuilder<levelselectmanager>& b) {
    b.field("menuTapSfx", &levelselectmanager::menuTapSfx)
        .method("inputManager", &levelselectmanager::inputManager)
        .method("playSfx", &levelselectmanager::playSfx)
        .method("backToMenu", &levelselectmanager::backToMenu);
}

int levelselectmanager::levelOfButton(std::string_view name) {
    if (!name.starts_with(levelButtonPrefix)) return 0;
    const std::string_view digits = name.substr(levelButtonPrefix.size());
    if (digits.size() != 2) return 0;
    int level = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return level >= 1 && level <= MenuLevelLock::levelCount ? level : 0;
}

std::string levelselectmanager::sceneOfLevel(int level) {
    return "scene" + std::to_string(level);
}

// Levels pause the game and their exits may leave it paused; the menu runs the clock and the sound again.
void levelselectmanager::awake() {
    world().time.timeScale = 1;
    world().audio().setMasterVolume(1);
    objectTapped = nullptr;
    progressKeys::write(world().prefs(), progressKeys::soundEnabled, 1);
}

void levelselectmanager::start() {
    world().os().keepScreenAwake(true);
}

// Held, not pressed: every tick of a long press starts another return; the first load ends the scene.
void levelselectmanager::update() {
    inputManager();
    if (world().input.getKey(crown::Key::Escape)) backToMenu();
}

void levelselectmanager::backToMenu() {
    startRoutine(quitLevel(mainMenu));
}

void levelselectmanager::inputManager() {
    crown::Entity* tapped = menuSupport::tappedEntity(world(), ray, hitInfo);
    if (!tapped) return;
    objectTapped = tapped;
    buttonTapped(tapped->name());
}

void levelselectmanager::buttonTapped(const std::string& name) {
    if (loading) return;
    if (const int level = levelOfButton(name)) {
        // The cover in front of a locked level takes its taps; this holds even where a tap reaches the button.
        if (MenuLevelLock::levelOpen(world().prefs(), level)) startLoad(sceneOfLevel(level));
    } else if (name == duelButton) {
        // The advert goes only with a duel that can start: a load that will be refused leaves the menu as it is.
        if (world().assets().buildIndexOf(duelStartMenu) >= 0) menuAdverts::ShowReelAd();
        startLoad(duelStartMenu);
    }
}

void levelselectmanager::startLoad(std::string level) {
    loading = true;
    startRoutine(loadLevel(std::move(level)));
}

crown::Routine levelselectmanager::loadLevel(std::string level) {
    playSfx(menuTapSfx);
    if (crown::Entity* button = objectTapped.get()) {
        if (pressedButton.get() != button) pressedFrom = button->localScale();
        pressedButton = button;
        button->setLocalScale(pressedFlatScale);
    }
    nowLoading::canFade = true;
    co_await crown::waitSeconds(loadSeconds);
    // The load itself comes at the end of the frame, so the adverts still come before it; a refused load keeps
    // the menu's adverts as they were.
    if (nowLoading::loadOrCallOff(world(), level)) {
        menuAdverts::BannerGizle();
        menuAdverts::ShowReelAd();
        co_return;
    }
    if (pressedButton) pressedButton->setLocalScale(pressedFrom);
    pressedButton = nullptr;
    loading = false;
}

crown::Routine levelselectmanager::quitLevel(std::string level) {
    playSfx(menuTapSfx);
    nowLoading::canFade = true;
    co_await crown::waitSeconds(quitSeconds);
    nowLoading::loadOrCallOff(world(), level);
}

void levelselectmanager::playSfx(std::string sfx) {
    menuSupport::playSfx(entity(), sfx);
}
