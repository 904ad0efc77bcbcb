#pragma once
// The results panel of a campaign level. It waits out of view until the match is decided, then fades in,
// shows the match statistics and the battle's duration, works out the money and experience earned, awards
// the gold badge for a fast win, keeps the level's best time, opens the next level of the campaign, updates
// the rank and adds everything to the career totals. Its buttons lead to the campaign's level menu, replay
// the level, or go back to the menu.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/values.h"
#include "platform/physics/physics.h"
#include "progress/progressKeys.h"

class winPlane : public crown::Component {
    CROWN_COMPONENT(winPlane)
public:
    // The panel is to appear. The match monitor raises it when the match is decided; a new panel lowers it.
    static bool isActiveToSlideIn;

    // Where the panel waits, and where it shows the results.
    static constexpr crown::Vec3 hiddenPosition{-25, 5, 0};
    static constexpr crown::Vec3 shownPosition{0, 5, 0};
    // Button names the tap ray looks for.
    static constexpr const char* nextLevelButton = "__nextLevel";
    static constexpr const char* reloadLevelButton = "__reloadLevel";
    static constexpr const char* backToMenuButton = "__backToMenu";

    std::string campaignMenuToLoad = "levelSelection-c#";
    std::string tapOpen;
    bool loadTapFlag = false;
    crown::Ref<crown::Entity> scanLine;
    crown::Ref<crown::Entity> holder;
    crown::Ref<crown::Entity> xpBar;
    crown::Ref<crown::Entity> winLoseText, unitDestroyedText, unitLostText, baseConqueredText, baseLostText,
        successfullRetreatText, moneyCollectedText, experienceGainedText, battleDuration, currentRankText,
        experienceIntText;
    crown::Ref<crown::Entity> goldBadge;
    crown::TemplateRef particleFx;
    std::string boomFx;
    crown::Ref<crown::Entity> rankIcon;
    // One picture per rank index 0 to 5.
    std::vector<std::string> rankTextures;
    crown::Ref<crown::Entity> nextButton, reloadButton;

    void awake() override;
    void update() override;

    // The slide-in, the results and, when `_saveProgress` is 1, the saving.
    crown::Routine animateWinPlane(int _saveProgress);
    // One tap check; on a button, its action.
    crown::Routine tapManager();
    void moveScanLine();
    // The badge's landing; only `_scale` is used.
    crown::Routine animateGoldBadge(crown::Vec3 _pos, float _rot, crown::Vec3 _scale);
    // The decimal digits of a text read as one number; 1 when there are none.
    static int convertToInt(const std::string& stringContainingNumber);
    // Switches an entity and every entity below it on or off.
    static void activateAllChildrens(crown::Entity* _Parent, bool _Status);
    void playSfx(const std::string& _sfx);

    // The campaign number of a campaign level's scene name: 2 when it contains "Two", else 1.
    static int campaignNumberOf(const std::string& sceneName);
    // The same without the log lines, for those who only read the number.
    static int campaignOf(const std::string& sceneName);
    // The endless level counts its waves down and keeps its results apart from both campaigns.
    static constexpr const char* endlessLevelScene = "endless-01";
    static bool isEndlessLevel(const std::string& sceneName);
    // Where the best winning time of a level's scene is kept.
    static progressKeys::FloatKey recordKeyOf(const std::string& sceneName);
    // Whether the settings turn on the development keys (W: end the match and save its results).
    static bool developmentKeysOn();

    // What the last completed slide-in showed and saved, for the report of a run.
    struct Outcome {
        bool shown = false;
        bool saved = false;
        bool win = false;
        int32_t durationSeconds = 0;
        float money = 0;
        int32_t experience = 0;
        bool newRecord = false;
        bool goldBadge = false;
        std::string scene;
    };
    const Outcome& lastOutcome() const { return outcome; }
    // The newest outcome of any panel in this run: it outlives its level, so a run that moved on to a menu
    // still reports the match it played.
    static const Outcome& lastOutcomeOfRun() { return runOutcome; }
    static void forgetRunOutcome() { runOutcome = Outcome{}; }

private:
    bool slideFlag = true;
    bool saveFlag = true;
    int32_t experienceGained = 0;
    float moneyCollected = 0;
    bool animateOnce = false;
    crown::RaycastHit hitInfo;
    crown::Ray ray;
    crown::Ref<crown::Entity> objectHit;
    // The match monitor knows the panel only by its class name and raises it through this declared field;
    // the tick passes it on to the shared flag.
    bool slideInRaised = false;
    bool rankIndexFaultLogged = false;
    Outcome outcome;
    Outcome pending;
    static Outcome runOutcome;

    void hideAtStart();
    void setPanelAlpha(float alpha);
    void setPanelCollider(bool on);
    void showText(const crown::Ref<crown::Entity>& label, const std::string& text);
    int32_t durationSeconds() const;
    void showStatistics(int32_t m);
    void applyWinRewards(int32_t m);
    bool saveResults(int32_t m);
    void saveWinRecords(int32_t m);
    void keepBestTime(const progressKeys::FloatKey& record, int32_t m);
    void awardGoldTime(int32_t m);
    void openNextLevel(int campaign, int level);
    void showDefeat();
    void saveProgress(int32_t m);
    void finishOutcome(bool saved);
    int32_t shownRankIndex();
    bool tappedThisFrame(crown::Vec2& point) const;
    void pressButton(crown::Entity& button);
};
