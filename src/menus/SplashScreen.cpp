#include "menus/SplashScreen.h"

#include "menus/menuAdverts.h"
#include "navigation/nowLoading.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace {

constexpr float splashSeconds = 3;
// A turn per tick, not per second: the sign spins faster on faster screens, as it always has.
constexpr float spinnerDegreesPerTick = 5;

}  // namespace

void SplashScreen::declare(crown::ClassBuilder<SplashScreen>& b) {
    b.field("loadingspinner", &SplashScreen::loadingspinner);
}

void SplashScreen::start() {
    startRoutine(loadMenu());
}

void SplashScreen::update() {
    if (!loadingspinner) return;
    loadingspinner->setLocalRotation(loadingspinner->localRotation() * crown::Quat::euler(0, 0, spinnerDegreesPerTick));
}

crown::Routine SplashScreen::loadMenu() {
    co_await crown::waitSeconds(splashSeconds);
    menuAdverts::BannerGoster();
    nowLoading::loadOrCallOff(world(), "menu");
}
