/*
 * Maps taps on the main menu's buttons, told apart by entity name, to scene loads, pages named by
 * settings keys, or text sharing. A shared text is prepared once in awake and sent later by a
 * routine.
 */
#include "menus/menuManager.h"

#include "platform/core/world.h"
#include "platform/os/osServices.h"
#include "platform/settings/settings.h"

void menuManager::declare(crown::ClassBuilder<menuManager>& b) {
    declareShared(b);
    b.method("OnAndroidTextSharingClick", &menuManager::OnAndroidTextSharingClick);
}

// The shared text is just the store link, read once here, so a later change of the setting does
// not reach it.
void menuManager::awake() {
    MenuScreen::awake();
    body = crown::Settings::global().getString("links.store");
}

// Held, not pressed: every tick of a long press starts another load of the quit menu.
void menuManager::update() {
    inputManager();
    if (world().input.getKey(crown::Key::Escape)) startRoutine(quitLevel("quit"));
}

// A name without a branch, such as MenuButton_04, does nothing.
void menuManager::buttonTapped(const std::string& name) {
    if (name == "MenuButton_01") {
        startRoutine(loadLevel("onoffselect"));
    } else if (name == "MenuButton_02") {
        openPage("links.store");
    } else if (name == "MenuButton_03") {
        openPage("links.makerStore");
    } else if (name == "MenuButton_05") {
        openPage("links.privacyPolicy");
    } else if (name == "MenuButton_06") {
        startRoutine(ShareAndroidText());
    }
}

crown::Routine menuManager::ShareAndroidText() {
    co_await crown::endOfFrame();
    world().os().shareText(subject, body, "Share Via");
}

void menuManager::OnAndroidTextSharingClick() {
    startRoutine(ShareAndroidText());
}
