#pragma once
// The match screen of a battle-ground level built in code: every panel and label the match manager finds by
// name, both castles, and the manager itself, so that each case sets only its mission and what it plays.
#include <string>

#include "battleground/Manager.h"
#include "platform/render/camera.h"
#include "platform/ui/uiComponents.h"
#include "soldierTestSupport.h"

namespace crown::test {

struct Mission {
    bool destroyCastle = false;
    int killEnemies = 0;
    int timeSeconds = 0;
};

// Keeps the advert journal on `world` for one case, empty at the start.
class AdvertWatch {
public:
    explicit AdvertWatch(World& world);
    ~AdvertWatch();
    AdvertWatch(const AdvertWatch&) = delete;
    AdvertWatch& operator=(const AdvertWatch&) = delete;
    // Times "ShowReelAd" was called since the watch began.
    int reelAdverts() const;

private:
    World& world;
};

class MatchScreen {
public:
    // The panels, a player castle part of `playerLives` and an enemy one of `enemyLives` (none when negative).
    explicit MatchScreen(float playerLives = 100, float enemyLives = 100);

    // The manager on "Manager", created after the panels as a scene load does; it starts with the next frame.
    Manager& addManager(Mission mission = {});
    // The first frame: the manager's first tick, then the start panel waits at time scale 0.
    void openMatch(Mission mission = {});
    // The start button, then one frame.
    void pressStart();
    void runFrames(int count) { w.runFrames(count); }
    // Frames of 1/60 s of play until `seconds` have passed.
    void playSeconds(float seconds);

    // Times "ShowReelAd" was called since the screen was built.
    int reelAdverts() const { return adverts.reelAdverts(); }

    BattleWorld w;
    AdvertWatch adverts{w.world};
    Entity* startPanel = nullptr;
    UiCanvasGroup* startGroup = nullptr;
    Entity* missionPanel = nullptr;
    UiText* missionText = nullptr;
    Entity* gameOverPanel = nullptr;
    Entity* victoryPanel = nullptr;
    Entity* gamePanel = nullptr;
    Entity* characterPanel = nullptr;
    UiText* unitsToggleLabel = nullptr;
    UiText* minimapToggleLabel = nullptr;
    UiText* unitsLabel = nullptr;
    UiText* playerStrengthText = nullptr;
    UiText* enemyStrengthText = nullptr;
    UiImage* playerStrengthBar = nullptr;
    UiImage* enemyStrengthBar = nullptr;
    Camera* minimapCamera = nullptr;
    Entity* minimap = nullptr;
    UiSlider* zoomSlider = nullptr;
    Entity* playerCastle = nullptr;
    Entity* enemyCastle = nullptr;
    Manager* manager = nullptr;

private:
    Entity& panel(const std::string& name, Entity* parent);
    UiText& label(const std::string& name, Entity* parent);
};

// Sets the shared match values to what a finished match leaves, so a case sees whether a new match resets them.
void dirtyMatchStatics();

}  // namespace crown::test
