/*
 * Builds a match level in code for the manager tests and steps it through its opening frames. The
 * `MatchScreen` constructor soils the shared match values, then lays out the canvas, panels,
 * minimap camera and castles. The manager comes later through `addManager`, so its first tick
 * finds the whole hierarchy in place. From there a case goes through `openMatch`, `pressStart` and
 * `playSeconds`, while `AdvertWatch` counts reel adverts in a journal shared by the whole program.
 */
#include "managerTestSupport.h"

#include <algorithm>
#include <cmath>

#include "ads/advertJournal.h"
#include "battleground/Castle.h"
#include "battleground/CharacterManager.h"
#include "platform/audio/audio.h"

namespace crown::test {

AdvertWatch::AdvertWatch(World& world) : world(world) {
    // The entries are not kept per world, so they are emptied here and again on destruction;
    // otherwise one case's adverts would count in the next.
    advertJournal::attach(world);
    advertJournal::clear();
}

AdvertWatch::~AdvertWatch() {
    advertJournal::detach(world);
    advertJournal::clear();
}

int AdvertWatch::reelAdverts() const {
    const auto& entries = advertJournal::entries();
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.event == "ShowReelAd"; }));
}

// `adverts` is declared after `w`, so the journal is attached before this body runs and detached
// before the world is destroyed.
MatchScreen::MatchScreen(float playerLives, float enemyLives) {
    dirtyMatchStatics();
    World& world = w.world;
    Entity* canvas = world.createEntity("Canvas");
    canvas->add<Canvas>();
    // Stays active, unlike the four panels hidden further down.
    startPanel = &panel("Start panel", canvas);
    startGroup = startPanel->add<UiCanvasGroup>();
    missionPanel = &panel("Mission", canvas);
    missionText = &label("Mission text", &panel("Frame", missionPanel));
    gameOverPanel = &panel("Game over panel", canvas);
    victoryPanel = &panel("Victory panel", canvas);
    gamePanel = &panel("Game panel", canvas);
    characterPanel = &panel("Character panel", gamePanel);
    Entity& unitsToggle = panel("Show/hide units", gamePanel);
    unitsToggle.add<UiButton>();
    unitsToggleLabel = &label("Text", &unitsToggle);
    unitsToggleLabel->text = "-";
    Entity& minimapToggle = panel("Show/hide minimap", gamePanel);
    minimapToggle.add<UiButton>();
    minimapToggleLabel = &label("Text", &minimapToggle);
    minimapToggleLabel->text = "+";
    unitsLabel = &label("Amount of units label", gamePanel);
    playerStrengthText = &label("Player castle strength text", gamePanel);
    enemyStrengthText = &label("Enemy castle strength text", gamePanel);
    // One bar fills itself, the other fills an image over its own background.
    playerStrengthBar = panel("Player castle strength bar", gamePanel).add<UiImage>();
    playerStrengthBar->fillMethod = UiFillMethod::horizontal;
    Entity& enemyBar = panel("Enemy castle strength bar", gamePanel);
    enemyBar.add<UiImage>()->color = {0.2f, 0.2f, 0.2f, 1};
    enemyStrengthBar = panel("Fill", &enemyBar).add<UiImage>();
    enemyStrengthBar->fillMethod = UiFillMethod::horizontal;
    minimap = &panel("Minimap", gamePanel);
    Entity& zoom = panel("Zoom", gamePanel);
    zoomSlider = zoom.add<UiSlider>();
    zoomSlider->minValue = 10;
    zoomSlider->maxValue = 80;
    // The slider starts at its minimum of 10 while the camera's size is 42, so the two disagree
    // until something brings them together.
    zoomSlider->value = 10;
    Entity* cameraEntity = world.createEntity("Minimap camera");
    cameraEntity->setPosition({0, 60, 0});
    minimapCamera = cameraEntity->add<Camera>();
    minimapCamera->orthographic = true;
    minimapCamera->orthographicSize = 42;
    // Hidden as the levels keep them until the manager shows them.
    for (Entity* hidden : {missionPanel, gameOverPanel, victoryPanel, gamePanel}) hidden->setActive(false);
    playerCastle = &w.castlePart("Keep", "Player Castle", {0, 0, -30}, playerLives, 2);
    // Zero lives still builds a castle; only a negative value leaves `enemyCastle` null.
    if (enemyLives >= 0) enemyCastle = &w.castlePart("Keep", "Enemy Castle", {0, 0, 30}, enemyLives, 2);
}

Entity& MatchScreen::panel(const std::string& name, Entity* parent) {
    Entity* e = w.world.createEntity(name);
    e->setParent(parent, false);
    e->add<UiRect>();
    return *e;
}

UiText& MatchScreen::label(const std::string& name, Entity* parent) {
    return *panel(name, parent).add<UiText>();
}

Manager& MatchScreen::addManager(Mission mission) {
    Entity* e = w.world.createEntity("Manager");
    e->add<AudioSource>();
    e->add<CharacterManager>();
    manager = e->add<Manager>();
    // The mission is written before any frame runs, so the manager's first tick already sees it.
    manager->destroyCastle = mission.destroyCastle;
    manager->killEnemies = mission.killEnemies;
    manager->timeSeconds = mission.timeSeconds;
    manager->menuTapSfx = "tap";
    manager->fadespeed = 2;
    manager->Minimap = minimap;
    manager->minimapZoomSlider = &zoomSlider->entity();
    return *manager;
}

void MatchScreen::openMatch(Mission mission) {
    addManager(mission);
    runFrames(1);
}

void MatchScreen::pressStart() {
    // Needs `addManager` or `openMatch` first, as `manager` is null until then.
    manager->startGame();
    runFrames(1);
}

void MatchScreen::playSeconds(float seconds) {
    // Rounds to the nearest frame, so float error cannot drop one: 0.5 s at 1/60 s gives 30
    // frames.
    runFrames(static_cast<int>(std::lround(seconds / battleFrameSeconds)));
}

void dirtyMatchStatics() {
    Manager::enemiesKilled = 9;
    Manager::gameOver = true;
    Manager::victory = true;
    // Cleared rather than soiled, so no panel of an earlier world is carried over.
    Manager::StartMenu = nullptr;
}

}  // namespace crown::test
