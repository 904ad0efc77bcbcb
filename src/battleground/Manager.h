#pragma once
// The match manager of a battle-ground level, on the entity "Manager": the mission, the start panel until the
// player starts, both castles' strength on screen, victory and defeat with their panels, the won level in the
// preference store, and the small toggles of the match screen (unit panel, minimap, mission panel).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"

namespace crown {
class Camera;
}

class Manager : public crown::Component {
    CROWN_COMPONENT(Manager)
public:
    // The mission: destroy the opponent's castle, kill this many enemies, battle this many seconds.
    bool destroyCastle = false;
    int32_t killEnemies = 0;
    int32_t timeSeconds = 0;
    std::string menuTapSfx;
    // Alpha per second at which the start panel fades out.
    float fadespeed = 1;
    crown::Ref<crown::Entity> Minimap;
    // Carries the slider that zooms the minimap camera.
    crown::Ref<crown::Entity> minimapZoomSlider;
    // The start panel is fading out.
    bool fading = false;

    // Panels and labels of the match screen, found by name when the manager is created.
    crown::Ref<crown::Entity> characterButtons;
    crown::Ref<crown::Entity> showHideUnitsButton;
    crown::Ref<crown::Entity> showHideMinimapButton;
    crown::Ref<crown::Entity> unitsLabel;
    crown::Ref<crown::Entity> playerCastleStrengthText;
    crown::Ref<crown::Entity> enemyCastleStrengthText;
    crown::Ref<crown::Entity> playerCastleStrengthBar;
    crown::Ref<crown::Entity> enemyCastleStrengthBar;
    crown::Ref<crown::Camera> miniMapCamera;
    crown::Ref<crown::Entity> GameOverMenu;
    crown::Ref<crown::Entity> VictoryMenu;
    crown::Ref<crown::Entity> GamePanel;
    crown::Ref<crown::Entity> missionPanel;

    // Sums of the living castle parts' lives, recomputed every tick, and the sums when the match began.
    float playerCastleStrength = 0;
    float enemyCastleStrength = 0;
    float playerCastleStrengthStart = 0;
    float enemyCastleStrengthStart = 0;
    // Seconds of scaled time since the manager started: the start panel, at time scale 0, adds nothing.
    float time = 0;
    // The player wants the minimap.
    bool showMinimap = false;
    // The active scene's name, taken at victory.
    std::string currentLevel;

    // Shared by the whole game: reset when a match starts.
    // Enemy soldiers killed in this match; every dying soldier tagged "Enemy" adds one.
    static int32_t enemiesKilled;
    static bool gameOver;
    static bool victory;
    // The start panel ("Start panel"), faded through its canvas group.
    static crown::Ref<crown::Entity> StartMenu;

    void awake() override;
    void start() override;
    void update() override;

    // Operations bound to the match screen's buttons.
    void startGame();
    void openMissionPanel();
    void surrender();
    void endGame();
    void restart();
    void showHideUnits();
    void showHideMinimap();
    void setMinimapSize();
    void playSfx(std::string clip);
    void GetCastleStrength();

    // The mission as the start panel's "Mission text" shows it.
    std::string missionText() const;

private:
    void showCastleStrength();
    static void fillBar(const crown::Ref<crown::Entity>& bar, float strength, float startStrength);
    void judgeDefeat();
    void judgeVictory();
    void showGameOver();
    void showVictory();
    void fadeStartPanel();
    void showMinimapWhenFree();
    void countUnits();

    // Kept between ticks so that counting allocates nothing once warm.
    std::vector<crown::Entity*> castleParts;
    std::vector<crown::Entity*> units;
    std::string unitCountText;
    bool firstTick = false;
};
