#include "menus/ONOFFSELECT.h"

#include "menus/menuAdverts.h"
#include "platform/core/world.h"

void ONOFFSELECT::declare(crown::ClassBuilder<ONOFFSELECT>& b) {
    declareShared(b);
}

// Held, not pressed: an advert call and another load on every tick of a long press.
void ONOFFSELECT::update() {
    inputManager();
    if (!world().input.getKey(crown::Key::Escape)) return;
    menuAdverts::ShowReelAd();
    startRoutine(quitLevel("menu"));
}

void ONOFFSELECT::buttonTapped(const std::string& name) {
    if (name == "MenuButton_01") {
        playSfx(menuTapSfx);
        menuAdverts::ShowReelAd();
        menuAdverts::BannerGizle();
        startRoutine(loadLevel("Start Menu"));
    } else if (name == "MenuButton_02") {
        startRoutine(loadLevel("levelselect"));
    }
}
