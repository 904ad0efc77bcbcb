#include "menus/levelmenu.h"

#include "menus/menuAdverts.h"
#include "navigation/nowLoading.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"

void levelmenu::declare(crown::ClassBuilder<levelmenu>& b) {
    b.field("pausemenu", &levelmenu::pausemenu)
        .method("home", &levelmenu::home)
        .method("replay", &levelmenu::replay)
        .method("nextlevel", &levelmenu::nextlevel)
        .method("gameContinue", &levelmenu::gameContinue);
}

// While paused the back key does nothing here.
void levelmenu::update() {
    if (world().time.timeScale == 0 || !world().input.getKeyDown(crown::Key::Escape)) return;
    world().time.timeScale = 0;
    menuAdverts::ShowReelAd();
    if (pausemenu) pausemenu->setActive(true);
}

// Each button's advert goes with a load that goes ahead: the load happens at the end of the frame, so the advert
// still comes first, and a refused load leaves the paused level with its adverts as they were.
void levelmenu::home() {
    if (nowLoading::loadOrCallOff(world(), "menu")) menuAdverts::BannerGoster();
}

void levelmenu::replay() {
    if (nowLoading::loadOrCallOff(world(), world().activeSceneIndex())) menuAdverts::ShowReelAd();
}

void levelmenu::nextlevel() {
    if (nowLoading::loadOrCallOff(world(), "levelselect")) menuAdverts::BannerGoster();
}

void levelmenu::gameContinue() {
    world().time.timeScale = 1;
    if (pausemenu) pausemenu->setActive(false);
}
