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

void levelmenu::home() {
    menuAdverts::BannerGoster();
    nowLoading::loadOrCallOff(world(), "menu");
}

void levelmenu::replay() {
    menuAdverts::ShowReelAd();
    nowLoading::loadOrCallOff(world(), world().activeSceneIndex());
}

void levelmenu::nextlevel() {
    menuAdverts::BannerGoster();
    nowLoading::loadOrCallOff(world(), "levelselect");
}

void levelmenu::gameContinue() {
    world().time.timeScale = 1;
    if (pausemenu) pausemenu->setActive(false);
}
