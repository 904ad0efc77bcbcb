/*
 * Turns a tap into a call of `buttonTapped` with the entity's name, and runs the delayed scene
 * changes that menus start. The tapped entity is stored before that call, so `loadLevel` can
 * flatten the right button and restore its scale if the load is called off.
 */
#include "menus/MenuScreen.h"

#include "menus/menuSupport.h"
#include "navigation/nowLoading.h"
#include "platform/audio/audio.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/os/osServices.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/settings/settings.h"
#include "progress/progressKeys.h"

namespace {

constexpr crown::Vec3 pressedFlatScale{6.8f, 0.001f, 2.2f};
constexpr float quitLevelSeconds = 0.5f;

}  // namespace

// Every menu switches the sound on as it opens, whatever it was.
void MenuScreen::awake() {
    world().time.timeScale = 1;
    world().audio().setMasterVolume(1);
    objectTapped = nullptr;
    progressKeys::write(world().prefs(), progressKeys::soundEnabled, 1);
}

void MenuScreen::start() {
    world().os().keepScreenAwake(true);
}

// A tap that hits nothing leaves `objectTapped` at the previous button.
void MenuScreen::inputManager() {
    crown::Entity* tapped = menuSupport::tappedEntity(world(), ray, hitInfo);
    if (!tapped) return;
    objectTapped = tapped;
    buttonTapped(tapped->name());
}

crown::Routine MenuScreen::loadLevel(std::string _level) {
    playSfx(menuTapSfx);
    crown::Ref<crown::Entity> button = objectTapped;
    if (button) {
        // The scale is saved only for a newly pressed button. On a second tap during the wait it
        // is already flat, and saving that would leave it flat for good.
        if (pressedButton.get() != button.get()) pressedFrom = button->localScale();
        pressedButton = button;
        button->setLocalScale(pressedFlatScale);
    }
    nowLoading::canFade = true;
    co_await crown::waitSeconds(loadLevelSeconds());
    if (nowLoading::loadOrCallOff(world(), _level)) co_return;
    // Checked after the wait because an overlapping call may already have restored and cleared it.
    if (pressedButton) pressedButton->setLocalScale(pressedFrom);
    pressedButton = nullptr;
}

crown::Routine MenuScreen::quitLevel(std::string _level) {
    playSfx(menuTapSfx);
    nowLoading::canFade = true;
    co_await crown::waitSeconds(quitLevelSeconds);
    nowLoading::loadOrCallOff(world(), _level);
}

void MenuScreen::playSfx(std::string _sfx) {
    menuSupport::playSfx(entity(), _sfx);
}

void MenuScreen::openPage(const char* settingsKey) {
    playSfx(menuTapSfx);
    world().os().openUrl(crown::Settings::global().getString(settingsKey));
}
