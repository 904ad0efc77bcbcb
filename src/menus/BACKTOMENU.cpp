/*
 * While Escape is held, each update asks for an advert and starts a routine that sets the fade
 * flag, waits half a second and passes the scene name to `nowLoading`.
 */
#include "menus/BACKTOMENU.h"

#include "menus/menuAdverts.h"
#include "menus/menuSupport.h"
#include "navigation/nowLoading.h"
#include "platform/core/world.h"

namespace {

constexpr float quitSeconds = 0.5f;

}  // namespace

void BACKTOMENU::declare(crown::ClassBuilder<BACKTOMENU>& b) {
    b.field("menuTapSfx", &BACKTOMENU::menuTapSfx).method("playSfx", &BACKTOMENU::playSfx);
}

// Held, not pressed: every tick of a long press starts the sequence again.
void BACKTOMENU::update() {
    if (!world().input.getKey(crown::Key::Escape)) return;
    menuAdverts::ShowReelAd();
    startRoutine(quitLevel("menu"));
}

// `level` is taken by value because it is read after the wait, when the caller's temporary is
// gone.
crown::Routine BACKTOMENU::quitLevel(std::string level) {
    playSfx(menuTapSfx);
    nowLoading::canFade = true;
    co_await crown::waitSeconds(quitSeconds);
    nowLoading::loadOrCallOff(world(), level);
}

void BACKTOMENU::playSfx(std::string sfx) {
    menuSupport::playSfx(entity(), sfx);
}
