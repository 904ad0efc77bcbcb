/*
 * Maps taps on the quit menu's buttons, told apart by entity name, to quitting, a return to the
 * main menu or a page named by a settings key.
 */
#include "menus/quitmenu.h"

#include "platform/core/world.h"
#include "platform/os/osServices.h"

void quitmenu::declare(crown::ClassBuilder<quitmenu>& b) {
    declareShared(b);
}

void quitmenu::update() {
    inputManager();
}

// Button names have a meaning per screen: MenuButton_01 quits here but loads "onoffselect" in
// menuManager.
void quitmenu::buttonTapped(const std::string& name) {
    if (name == "MenuButton_01") {
        world().os().quit();
    } else if (name == "MenuButton_02") {
        startRoutine(loadLevel("menu"));
    } else if (name == "MenuButton_03") {
        openPage("links.store");
    } else if (name == "MenuButton_04") {
        openPage("links.otherProduct1");
    } else if (name == "MenuButton_05") {
        openPage("links.otherProduct2");
    } else if (name == "MenuButton_06") {
        openPage("links.makerRedirect");
    } else if (name == "MenuButton_07") {
        openPage("links.otherProduct3");
    }
}
