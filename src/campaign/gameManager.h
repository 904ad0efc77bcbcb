#pragma once
// The campaign's match monitor: sorts bases and columns by side at a fixed period, decides the match, runs
// the on-screen clock and adds the time played to the progress record. Its results are static so the
// results panel can read them after the match.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

class gameManager : public crown::Component {
    CROWN_COMPONENT(gameManager)
public:
    static std::vector<crown::Ref<crown::Entity>> totalEnemyBase, totalOutlanderBase, totalPlayerBase;
    static std::vector<crown::Ref<crown::Entity>> enemyTroopsInMove, outlanderTroopsInMove, playerTroopsInMove;
    // The match has ended: production, player input and the commanders stop.
    static bool GameIsFinished;
    static std::string winOrLose;
    static bool enemyLost;
    static bool outlanderLost;
    static float gameFinishTime;
    static int32_t unitLost;
    static int32_t unitDestroyed;
    static int32_t baseCaptured;
    static int32_t baseLost;
    static int32_t successfullRetreat;
    // The scene of the newest monitor of this run (empty before any): its results outlive the level.
    static std::string matchScene;

    // The preference that sums the game time of every level played.
    static constexpr const char* totalGameplayTimeKey = "totalGameplayTime";
    static constexpr float timeTrackPeriod = 10;

    float checkPeriod = 1;
    crown::Ref<crown::Entity> GUIClockText;

    void awake() override;
    void update() override;

    void monitorGameStatus();
    void runGameClock();
    crown::Routine keepTimeTrack();

private:
    bool canMonitor = true;
    std::vector<crown::Ref<crown::Entity>> basesInTheScene;
    std::vector<crown::Entity*> columnsFound;  // refilled at every check, so that a check allocates nothing
    float _restSeconds = 0;
    float roundedRestSeconds = 0;
    float displaySeconds = 0;
    float displayMinutes = 0;
    std::string finalTimeOut;
    bool save = true;
    float lastSaveTime = 0;

    crown::Routine allowNextCheck();
    void endMatch(const char* result);
    void raiseResultsPanel();
};
