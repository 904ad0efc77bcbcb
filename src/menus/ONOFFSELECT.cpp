#include "menus/ONOFFSELECT.h"

#include "menus/menuAdverts.h"
#include "platform/core/world.h"
#include "platform/scene/assets.h"

namespace {

constexpr const char* duelStartMenu = "Start Menu";

}  // namespace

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
        // The adverts change only for a duel that can start: a load that will be refused leaves the mode
        // selection with its banner.
        if (world().assets().buildIndexOf(duelStartMenu) >= 0) {
            menuAdverts::ShowReelAd();
            menuAdverts::BannerGizle();
        }
        startRoutine(loadLevel(duelStartMenu));
    } else if (name == "MenuButton_02") {
        startRoutine(loadLevel("levelselect"));
    }
}
