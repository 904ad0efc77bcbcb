// The match monitor: who has lost, when the match ends, the clock, the play time and the report of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../platform/prefs/prefsTestSupport.h"
#include "campaign/Timestop.h"
#include "campaign/baseManager.h"
#include "campaign/gameManager.h"
#include "campaignTestSupport.h"
#include "crownBuildPaths.h"
#include "platform/backend/headless/headlessFrontend.h"
#include "platform/core/componentClass.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/renderers.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"

namespace crown {
namespace {

using test::baseEntity;
using test::CampaignScene;
using test::frameSeconds;
using test::sceneText;

// Gives the `baseAlliance` text for a base letter. The player's side is spelled "captured" on a
// base but "player" on a column, so the two letter tables must not be swapped. A letter without a
// case makes a neutral base.
const char* sideOf(char letter) {
    switch (letter) {
        case 'P':
            return "captured";
        case 'E':
            return "enemy";
        case 'O':
            return "outlander";
        default:
            return "neutral";
    }
}

// Gives the `troopAlliance` text for a column letter. There is no neutral here: everything but 'P'
// and 'E' becomes an outlander column.
const char* columnSideOf(char letter) {
    switch (letter) {
        case 'P':
            return "player";
        case 'E':
            return "enemy";
        default:
            return "outlander";
    }
}

// Builds the monitor's JSON by hand. `std::to_string` writes a plain decimal, so 0.25 becomes
// 0.250000, which JSON accepts. "clock" is the id of the label that `level` puts into the same
// scene.
std::string monitorEntity(float checkPeriod) {
    return R"({"id": "monitor", "name": "GameManager", "components": [{"type": "gameManager", "fields": )"
           R"({"checkPeriod": )" +
           std::to_string(checkPeriod) + R"(, "GUIClockText": "clock"}}]})";
}

// A level with one base per letter of `bases` and one column per letter of `columns` (P player, E enemy,
// O outlander), a neutral base the columns head for, the monitor and its clock label. The columns stand
// still so that they stay on the map until a test lets them arrive.
std::string level(const std::string& bases, const std::string& columns, float checkPeriod = 1,
                  const std::string& extra = "") {
    std::string text = R"({"entities": [)";
    // The neutral base comes first and without a comma, so every later entry can put its own
    // separator in front. Its nodeID 99 stays clear of the 1, 2, 3 handed out to the lettered
    // bases.
    text += baseEntity("n", R"("baseAlliance": "neutral", "nodeID": 99)", {0, 0, 20});
    // Letters become ids by position: "PEO" gives b0 captured at x 0 with nodeID 1, b1 enemy at x
    // 3 with nodeID 2 and b2 outlander at x 6 with nodeID 3. Tests address bases by these ids.
    for (size_t i = 0; i < bases.size(); ++i)
        text += ",\n" + baseEntity("b" + std::to_string(i),
                                   std::string(R"("baseAlliance": ")") + sideOf(bases[i]) + R"(", "nodeID": )" +
                                       std::to_string(i + 1),
                                   {static_cast<float>(3 * i), 0, 0});
    // Columns get the ids c0, c1 and so on, on a row of their own at z -6. They all name "n" as
    // destination.
    for (size_t i = 0; i < columns.size(); ++i)
        text +=
            ",\n"
            R"({"id": "c)" +
            std::to_string(i) + R"(", "template": "campaign/troops", "position": [)" + std::to_string(3 * i) +
            R"(, 0, -6], "components": [{"type": "troopMover", "fields": )"
            R"({"destination": "n", "troopPower": 5, "speed": 0, "troopAppliance": "aerial", )"
            R"("troopAlliance": ")" +
            columnSideOf(columns[i]) + R"("}}]})";
    // The label starts as "--", a text the clock cannot produce, so a test that reads a time knows
    // that the monitor wrote it.
    text +=
        ",\n"
        R"({"id": "clock", "name": "Clock", "components": [{"type": "TextMesh", "fields": {"text": "--"}}]})";
    text += ",\n" + monitorEntity(checkPeriod);
    // `extra` is one or more complete entity objects without a leading comma; an empty string must
    // add nothing, or the list would end in a stray comma.
    if (!extra.empty()) text += ",\n" + extra;
    return text + "]}";
}

// Returns a reference into the live label, so the text seen through it changes with later frames.
// Copy it to compare an old text with a new one.
const std::string& clockOf(CampaignScene& s) {
    return s.entity("clock").get<TextMesh>()->text;
}

// Writes the side straight into the base, with no column arriving. The monitor learns of it at its
// next check, which is what the tests on timing rely on.
void setSide(CampaignScene& s, const char* id, baseManager::baseSide side) {
    s.base(id).baseAlliance = side;
}

// ---- Deciding the match ---------------------------------------------------------------------------------

struct FirstCheckCase {
    const char* what;
    std::string bases;
    std::string columns;
    bool finished;
    // "LOSE" is also the value before anything is decided, so it means a lost match only together
    // with `finished`.
    const char* result;
    bool enemyLost;
    bool outlanderLost;
};

// In the rows that finish, both lost flags stay false even where that side has nothing: the win
// and loss tests come first and end the check before sides are counted out. "PP" has neither
// enemies nor outlanders, yet neither is marked as lost. A side counts as present with a base or a
// moving column.
const FirstCheckCase firstCheckCases[] = {
    {"a level without outlanders", "PE", "", false, "LOSE", false, true},
    {"a level without enemies", "PO", "", false, "LOSE", true, false},
    {"all three sides hold bases", "PEO", "", false, "LOSE", false, false},
    {"only the player holds bases", "PP", "", true, "WIN", false, false},
    {"nobody but neutrals: the win test comes first", "", "", true, "WIN", false, false},
    {"the player holds nothing", "E", "", true, "LOSE", false, false},
    {"the loss is decided before the enemy is counted out", "O", "", true, "LOSE", false, false},
    {"an enemy column alone keeps the enemy in", "PO", "E", false, "LOSE", false, false},
    {"a player column alone keeps the player in", "E", "P", false, "LOSE", false, true},
    {"columns only", "", "PEO", false, "LOSE", false, false},
    {"an outlander column against nothing of the player", "", "O", true, "LOSE", false, false},
};

TEST(MatchMonitor, FirstTickSortsEverySideAndDecides) {
    for (const FirstCheckCase& c : firstCheckCases) {
        SCOPED_TRACE(c.what);
        // The results are static and shared by all scenes, so each case loads its own level, whose
        // monitor sets them back.
        CampaignScene s;
        s.load(level(c.bases, c.columns));
        // One frame is enough, because the first check falls on the first tick and does not wait
        // for a check period.
        s.runFrames(1);
        EXPECT_EQ(gameManager::GameIsFinished, c.finished);
        EXPECT_EQ(gameManager::winOrLose, c.result);
        EXPECT_EQ(gameManager::enemyLost, c.enemyLost);
        EXPECT_EQ(gameManager::outlanderLost, c.outlanderLost);
        auto count = [](const std::string& letters, char side) {
            return static_cast<size_t>(std::count(letters.begin(), letters.end(), side));
        };
        // The neutral base "n" stands in every level but belongs in none of the three lists: "PE"
        // must give 1, 1 and 0.
        EXPECT_EQ(gameManager::totalPlayerBase.size(), count(c.bases, 'P'));
        EXPECT_EQ(gameManager::totalEnemyBase.size(), count(c.bases, 'E'));
        EXPECT_EQ(gameManager::totalOutlanderBase.size(), count(c.bases, 'O'));
        EXPECT_EQ(gameManager::playerTroopsInMove.size(), count(c.columns, 'P'));
        EXPECT_EQ(gameManager::enemyTroopsInMove.size(), count(c.columns, 'E'));
        EXPECT_EQ(gameManager::outlanderTroopsInMove.size(), count(c.columns, 'O'));
        // The finish time is the level time of the deciding tick, here one frame. While the match
        // runs it keeps the 0 from the monitor's creation.
        EXPECT_NEAR(gameManager::gameFinishTime, c.finished ? frameSeconds : 0.0f, 1e-6);
    }
}

TEST(MatchMonitor, CreationResetsTheSharedResults) {
    // Every shared result is first set to something other than its starting value, as a previous
    // match could leave it, so that a missed reset shows.
    gameManager::GameIsFinished = gameManager::enemyLost = gameManager::outlanderLost = true;
    gameManager::winOrLose = "WIN";
    gameManager::gameFinishTime = 50;
    gameManager::unitLost = gameManager::unitDestroyed = gameManager::baseCaptured = gameManager::baseLost =
        gameManager::successfullRetreat = 7;
    CampaignScene s;
    // No frame is run after loading: the reset has to happen when the monitor is created, not at
    // its first check.
    s.load(level("PEO", ""));
    EXPECT_FALSE(gameManager::GameIsFinished);
    EXPECT_FALSE(gameManager::enemyLost);
    EXPECT_FALSE(gameManager::outlanderLost);
    EXPECT_EQ(gameManager::winOrLose, "LOSE");
    EXPECT_EQ(gameManager::gameFinishTime, 0);
    for (int32_t counter : {gameManager::unitLost, gameManager::unitDestroyed, gameManager::baseCaptured,
                            gameManager::baseLost, gameManager::successfullRetreat})
        EXPECT_EQ(counter, 0);
}

// A column that arrives is destroyed in the same physics tick; removing it is the arrival as the monitor sees it.
TEST(MatchMonitor, SideWithoutBasesHasNotLostWhileItsColumnMoves) {
    // The expected flags after the column is gone. Beforehand both cases expect the same: match
    // not finished, enemy not lost.
    struct ColumnCase {
        const char* what;
        std::string bases;
        std::string column;
        bool finishedAfter;
        bool enemyLostAfter;
    };
    // Losing the enemy's last column leaves the outlanders' base in play, so the match goes on and
    // only `enemyLost` changes. Losing the player's last column ends the match, and `enemyLost`
    // stays false since the enemy still holds b0.
    for (const ColumnCase& c : {ColumnCase{"the enemy's last column", "PO", "E", false, true},
                                ColumnCase{"the player's last column", "E", "P", true, false}}) {
        SCOPED_TRACE(c.what);
        CampaignScene s;
        s.load(level(c.bases, c.column));
        s.runFrames(200);  // several checks
        EXPECT_FALSE(gameManager::GameIsFinished);
        EXPECT_FALSE(gameManager::enemyLost);
        s.world.destroy(&s.entity("c0"));
        // A check period of 1 s is 60 frames and the next check can come a frame late, so 62
        // frames are sure to contain one.
        s.runFrames(62);
        EXPECT_EQ(gameManager::GameIsFinished, c.finishedAfter);
        // Holds for both cases for different reasons: a real loss in one, the untouched starting
        // value in the other.
        EXPECT_EQ(gameManager::winOrLose, "LOSE");
        EXPECT_EQ(gameManager::enemyLost, c.enemyLostAfter);
    }
}

TEST(MatchMonitor, WinIsTestedBeforeLoss) {
    CampaignScene s;
    s.load(level("PE", ""));
    s.runFrames(1);
    // The level must still be undecided after the first check, otherwise the result below would
    // not come from the change made next.
    ASSERT_FALSE(gameManager::GameIsFinished);
    // The player's last base and the enemy's last base fall in the same moment.
    setSide(s, "b0", baseManager::baseSide::neutral);
    setSide(s, "b1", baseManager::baseSide::neutral);
    // Both sides change between two frames, so one check sees them together. The conditions for a
    // win and for a loss then both hold, and the order of the tests inside the monitor decides.
    s.runFrames(62);
    EXPECT_TRUE(gameManager::GameIsFinished);
    EXPECT_EQ(gameManager::winOrLose, "WIN");
}

TEST(MatchMonitor, ResultLagsTheDecidingChangeByUpToOneCheckPeriod) {
    // The periods are 15, 60 and 150 frames long, which shows that the lag follows the field and
    // not a fixed interval.
    for (float period : {0.25f, 1.0f, 2.5f}) {
        SCOPED_TRACE(testing::Message() << "checkPeriod " << period);
        CampaignScene s;
        s.load(level("PE", "", period));
        s.runFrames(1);  // the first check runs on the first tick
        ASSERT_FALSE(gameManager::GameIsFinished);
        setSide(s, "b1", baseManager::baseSide::captured);
        // Read before another frame runs, so it is exactly the level time at which the side
        // changed.
        const float changedAt = s.world.time.timeSinceLevelLoad();
        int frames = 0;
        // The limit of 1000 frames is far beyond the longest period of 150. It turns a monitor
        // that does not decide into a failed assertion instead of an endless loop.
        while (!gameManager::GameIsFinished && frames < 1000) {
            s.runFrames(1);
            ++frames;
        }
        ASSERT_TRUE(gameManager::GameIsFinished);
        EXPECT_EQ(gameManager::winOrLose, "WIN");
        const float lag = frames * frameSeconds;
        // Checks resume after the frame's ticks, so the next one can fall a frame past the period.
        EXPECT_GT(lag, period - frameSeconds);
        // For a period of 1 s the two bounds leave 60 or 61 frames: more than 59 and at most 61.5.
        // The half frame of slack absorbs rounding in the summed frame times.
        EXPECT_LE(lag, period + frameSeconds * 1.5f);
        // The finish time belongs to the check that noticed the change, not to the change itself.
        EXPECT_NEAR(gameManager::gameFinishTime, changedAt + lag, 1e-4);
    }
}

// Stands in for the results panel where the game has none yet; a real one is used once it exists.
class ResultsPanelStandIn : public Component {
public:
    // The level text and the lookup below both use this name, so it has to match the type name of
    // the real panel.
    static constexpr std::string_view className = "winPlane";
    const ComponentClass& componentClass() const override { return classOf<ResultsPanelStandIn>(); }
    static void declare(ClassBuilder<ResultsPanelStandIn>& b) {
        // Declared under its name so that the test can reach the flag through the class
        // description, whichever class stands behind "winPlane".
        b.field("isActiveToSlideIn", &ResultsPanelStandIn::isActiveToSlideIn);
    }
    bool isActiveToSlideIn = false;
};

TEST(MatchMonitor, EndOfMatchSlidesTheResultsPanelIn) {
    struct PanelCase {
        std::string bases;
        bool slidesIn;
    };
    // The panel slides in for a win ("P") and for a loss ("E") alike, and stays out while the
    // match is undecided ("PE").
    for (const PanelCase& c : {PanelCase{"PE", false}, PanelCase{"P", true}, PanelCase{"E", true}}) {
        SCOPED_TRACE(c.bases);
        CampaignScene s;
        if (!Registry::instance().find("winPlane")) classOf<ResultsPanelStandIn>();
        s.load(level(c.bases, "", 1, R"({"id": "panel", "name": "WinPlane", "components": [{"type": "winPlane"}]})"));
        s.runFrames(1);
        Component* panel = s.entity("panel").getByClassName("winPlane");
        ASSERT_NE(panel, nullptr);
        const FieldInfo* flag = panel->componentClass().field("isActiveToSlideIn");
        ASSERT_NE(flag, nullptr);
        // `in` gives the address of the field inside this panel. The cast is right only as long as
        // the field is a bool in both classes.
        EXPECT_EQ(*static_cast<bool*>(flag->in(panel)), c.slidesIn);
        EXPECT_EQ(gameManager::GameIsFinished, c.slidesIn);
    }
}

TEST(MatchMonitor, FinishedMatchStopsBaseProduction) {
    for (bool enemyLeft : {true, false}) {
        SCOPED_TRACE(enemyLeft ? "match goes on" : "match won at the first check");
        CampaignScene s;
        s.load(level(enemyLeft ? "PE" : "P", ""));
        // Taken before the first tick, so a unit produced in the very frame that ends the match
        // would be noticed too.
        const int32_t before = s.base("b0").baseCurrentPopulation;
        // 200 frames are over 3 s, enough for the player's base to grow while the match runs. In
        // the won match the first of these frames already stops production.
        s.runFrames(200);
        EXPECT_EQ(gameManager::GameIsFinished, !enemyLeft);
        if (enemyLeft)
            EXPECT_GT(s.base("b0").baseCurrentPopulation, before);
        else
            EXPECT_EQ(s.base("b0").baseCurrentPopulation, before);
    }
}

// ---- Clock ----------------------------------------------------------------------------------------------

TEST(GameClock, ShowsMinutesAndStartedSeconds) {
    struct ClockCase {
        float seconds;
        const char* text;
    };
    // A started second counts as a whole one: 0.01 s shows 01, and 59.5 s rounds up to 60, which
    // must carry into the minutes as "01 : 00". Minutes do not roll over into hours, so 3600 s is
    // "60 : 00".
    for (ClockCase c : {ClockCase{0, "00 : 00"},
                        {0.01f, "00 : 01"},
                        {59.5f, "01 : 00"},
                        {90, "01 : 30"},
                        {125, "02 : 05"},
                        {3600, "60 : 00"}}) {
        SCOPED_TRACE(c.seconds);
        CampaignScene s;
        s.load(level("PE", ""));
        // One single frame of the wanted length puts the level time at exactly that value. The
        // case of 0 s still runs a tick, which replaces the "--".
        s.world.runFrame(c.seconds);
        EXPECT_FALSE(gameManager::GameIsFinished);
        EXPECT_EQ(clockOf(s), c.text);
    }
}

TEST(GameClock, StandsStillWhileTheTimeScaleIsZero) {
    CampaignScene s;
    s.load(level("PE", ""));
    // 90 frames are 1.5 s, shown as 2 started seconds.
    s.runFrames(90);
    EXPECT_EQ(clockOf(s), "00 : 02");
    s.world.time.timeScale = 0;
    // Ten seconds' worth of frames pass, but with a scale of zero they add nothing to the level
    // time.
    s.runFrames(600);
    EXPECT_EQ(clockOf(s), "00 : 02");
    s.world.time.timeScale = 1;
    // The clock goes on from 1.5 s and reaches 2.5 s, shown as 3. Had the frozen frames counted,
    // it would be past 12.
    s.runFrames(60);
    EXPECT_EQ(clockOf(s), "00 : 03");
}

TEST(GameClock, AfterTheEndShowsTheFinishTime) {
    CampaignScene s;
    s.load(level("P", ""));
    // With only the player's base the first tick wins the match, so the finish time is the length
    // of this frame.
    s.world.runFrame(0.5f);
    ASSERT_TRUE(gameManager::GameIsFinished);
    EXPECT_FLOAT_EQ(gameManager::gameFinishTime, 0.5f);
    EXPECT_EQ(clockOf(s), "00 : 01");
    // Taken again on every tick after the end.
    s.world.runFrame(124.5f);
    // 0.5 s and 124.5 s make 125 s, which is 2 minutes and 5 seconds. The finish time therefore
    // follows the level time and does not stay at the moment of the decision.
    EXPECT_FLOAT_EQ(gameManager::gameFinishTime, 125);
    EXPECT_EQ(clockOf(s), "02 : 05");
    // What holds the finish time still is the time scale: it is still taken each tick, but from a
    // level time that no longer moves.
    s.world.time.timeScale = 0;
    s.runFrames(100);
    EXPECT_FLOAT_EQ(gameManager::gameFinishTime, 125);
    EXPECT_EQ(clockOf(s), "02 : 05");
}

// ---- Timestop -------------------------------------------------------------------------------------------

TEST(Timestop, HoldsTheTimeScaleAtZeroWhileActive) {
    CampaignScene s;
    s.load(level("PE", "", 1, R"({"id": "stop", "name": "Timestop", "components": [{"type": "Timestop"}]})"));
    s.runFrames(1);
    EXPECT_EQ(s.world.time.timeScale, 0);
    // A copy, not a reference, since it is compared with the label 300 frames later.
    const std::string frozen = clockOf(s);
    s.runFrames(300);
    EXPECT_EQ(clockOf(s), frozen);
    // Whatever restores the scale, the next tick stops the game again.
    s.world.time.timeScale = 1;
    s.runFrames(1);
    EXPECT_EQ(s.world.time.timeScale, 0);
    // The entity is switched off before the scale is restored; in the other order a tick in
    // between would set it back to zero.
    s.entity("stop").setActive(false);
    s.world.time.timeScale = 1;
    s.runFrames(120);
    EXPECT_EQ(s.world.time.timeScale, 1);
    // The 120 free frames make 2 s, and the frame that ran before the first stop is counted as
    // well, so the time is just past 2 s and shows as 3.
    EXPECT_EQ(clockOf(s), "00 : 03");
}

// ---- Play time ------------------------------------------------------------------------------------------

TEST(GameManagerPlayTime, AddsTheLevelTimeInTenSecondSteps) {
    for (bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "match over at once" : "match running");
        CampaignScene s;
        // Starting from 100 instead of 0 shows that the monitor adds to the stored total and does
        // not replace it.
        s.world.prefs().setFloat("totalGameplayTime", 100);
        s.load(level(finished ? "P" : "PE", ""));
        std::vector<float> addedAt, added;
        float last = 100;
        // The highest number of routines alive after any frame, compared with a fixed limit at the
        // end.
        size_t mostRoutines = 0;
        // 35 s of frames give additions at the first tick and near 10, 20 and 30 s, hence the four
        // expected below, whether or not the match is over.
        for (int frame = 0; frame < 35 * 60; ++frame) {
            s.runFrames(1);
            mostRoutines = std::max(mostRoutines, s.world.liveRoutineCount());
            float now = s.world.prefs().getFloat("totalGameplayTime");
            if (now != last) {
                addedAt.push_back(s.world.time.timeSinceLevelLoad());
                added.push_back(now - last);
                last = now;
            }
        }
        EXPECT_EQ(gameManager::GameIsFinished, finished);
        ASSERT_EQ(addedAt.size(), 4u);
        // The first step is taken on the first tick, when only one frame has been played.
        EXPECT_NEAR(added[0], frameSeconds, 1e-4);
        for (size_t i = 1; i < added.size(); ++i) {
            // A step may come late but not early. It ends on a frame, so it can overrun the 10 s
            // slightly, and the amount added must include that overrun.
            EXPECT_GE(addedAt[i] - addedAt[i - 1], 10 - 1e-4);
            EXPECT_LE(addedAt[i] - addedAt[i - 1], 10 + 1.5f * frameSeconds);
            EXPECT_NEAR(added[i], addedAt[i] - addedAt[i - 1], 1e-3);
        }
        // The steps leave no gap and no overlap: the total equals the start value plus the level
        // time of the last addition. Time played after that one is not in it yet.
        EXPECT_NEAR(last, 100 + addedAt.back(), 1e-3);
        // One run is started every tick; those that find the step taken end at once instead of piling up.
        EXPECT_LE(mostRoutines, 2u);
    }
}

TEST(GameManagerPlayTime, AddsNothingWhileTheGameIsFrozen) {
    CampaignScene s;
    s.load(level("PE", "", 1, R"({"id": "stop", "name": "Timestop", "components": [{"type": "Timestop"}]})"));
    s.runFrames(30 * 60);
    // The first frame passes before the time scale drops to zero and is added at once. After it
    // the level time stands still, so 30 s of frames bring nothing more.
    EXPECT_NEAR(s.world.prefs().getFloat("totalGameplayTime"), frameSeconds, 1e-5);
}

// ---- Level rules and the demo level ---------------------------------------------------------------------

TEST(MonitorChecks, PeriodMustBePositiveAndClockMustBeAText) {
    struct RuleCase {
        const char* what;
        std::string monitor;
        const char* field;  // empty: no problem
    };
    // Two entities in one string: the label for the good cases, and "bare", which exists but
    // carries no text, so that a reference to it resolves and still breaks the rule.
    const std::string clock =
        R"({"id": "clock", "name": "Clock", "components": [{"type": "TextMesh"}]}, {"id": "bare", "name": "Bare"})";
    auto monitor = [](const char* fields) {
        return std::string(R"({"id": "monitor", "name": "GameManager", "components": [{"type": "gameManager", )"
                           R"("fields": {)") +
               fields + "}}]}";
    };
    // Each bad monitor breaks one rule. The negative period comes without a clock to show that a
    // missing clock is no problem of its own, and the last case leaves the period at its default.
    for (const RuleCase& c :
         {RuleCase{"a good monitor", monitor(R"("checkPeriod": 0.5, "GUIClockText": "clock")"), ""},
          RuleCase{"no clock at all", monitor(R"("checkPeriod": 1, "GUIClockText": null)"), ""},
          RuleCase{"zero period", monitor(R"("checkPeriod": 0, "GUIClockText": "clock")"), "checkPeriod"},
          RuleCase{"negative period", monitor(R"("checkPeriod": -1)"), "checkPeriod"},
          RuleCase{"clock without text", monitor(R"("GUIClockText": "bare")"), "GUIClockText"}}) {
        SCOPED_TRACE(c.what);
        CampaignScene s;
        std::vector<LoadIssue> issues;
        // Loaded without waking, so the checks see the fields as the level gives them and no
        // monitor starts with a bad period.
        ASSERT_TRUE(loadSceneText(s.world, sceneText({clock, c.monitor}), "inline", issues, {.wake = false}));
        // The load itself must report nothing; the same list is then passed on, so whatever it
        // holds afterwards came from the component checks.
        ASSERT_TRUE(issues.empty()) << issues[0].text();
        runComponentChecks(s.world, "inline", issues);
        if (std::string(c.field).empty()) {
            // The streamed text is evaluated only if the expectation fails, so `issues[0]` is not
            // touched on an empty list.
            EXPECT_TRUE(issues.empty()) << issues[0].text();
        } else {
            ASSERT_EQ(issues.size(), 1u);
            EXPECT_EQ(issues[0].component, "gameManager");
            EXPECT_EQ(issues[0].field, c.field);
        }
    }
}

TEST(MonitorInDemoLevel, RunsTheClockAndKeepsEverySideIn) {
    CampaignScene s;
    std::string error;
    ASSERT_TRUE(s.world.loadSceneNow("campaign_demo", error)) << error;
    Entity* monitor = s.world.find("GameManager");
    ASSERT_NE(monitor, nullptr);
    gameManager* m = monitor->get<gameManager>();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->GUIClockText);
    // 150 frames are 2.5 s, shown as 3 started seconds.
    s.runFrames(150);
    EXPECT_EQ(m->GUIClockText->get<TextMesh>()->text, "00 : 03");
    EXPECT_FALSE(gameManager::GameIsFinished);
    EXPECT_FALSE(gameManager::enemyLost);
    EXPECT_FALSE(gameManager::outlanderLost);
    // These counts are tied to the bases placed in the demo level and have to change with it.
    EXPECT_EQ(gameManager::totalPlayerBase.size(), 2u);
    EXPECT_EQ(gameManager::totalEnemyBase.size(), 2u);
    EXPECT_EQ(gameManager::totalOutlanderBase.size(), 2u);
}

// ---- Headless report ------------------------------------------------------------------------------------

TEST(GameManagerReport, CampaignRunsReportTheMatch) {
    struct ReportCase {
        const char* what;
        std::string scene;
        bool hasMatch;
        bool finished;
        const char* result;
    };
    // A scene with a base but no monitor, so nothing in it can run a match.
    const std::string noMonitor = sceneText({baseEntity("b", R"("baseAlliance": "captured")")});
    // The scene without a monitor comes last on purpose of the check: the static results still
    // hold the win of the case before, and the report must leave them out all the same.
    for (const ReportCase& c : {ReportCase{"match going on", level("PE", ""), true, false, "LOSE"},
                                ReportCase{"match won", level("P", ""), true, true, "WIN"},
                                ReportCase{"no monitor in the scene", noMonitor, false, false, ""}}) {
        SCOPED_TRACE(c.what);
        CampaignScene s;  // registers the game's classes and report sections
        test::TempFolder folder;
        test::writeBytes(folder.file("level.json"), c.scene);
        RunOptions o;
        o.assetsRoot = CROWN_SOURCE_ASSETS;
        o.sceneFile = folder.file("level.json");
        o.seconds = 2;
        o.memoryPrefs = true;
        o.reportPath = folder.file("report.json");
        ASSERT_EQ(runHeadless(o), exitNormal);
        nlohmann::json report = nlohmann::json::parse(test::readBytes(o.reportPath));
        if (!c.hasMatch) {
            // The message is built only on failure. That matters because `[]` on a non-const JSON
            // object would insert the missing key.
            EXPECT_FALSE(report.contains("campaign")) << "no match, no section: " << report["campaign"].dump();
            continue;
        }
        ASSERT_TRUE(report.contains("campaign"));
        const nlohmann::json& match = report["campaign"];
        EXPECT_EQ(match["winOrLose"], c.result);
        EXPECT_EQ(match["GameIsFinished"], c.finished);
        // The finish time is taken again on every tick after the end, so for a won match it equals
        // the whole simulated time and not the moment of the first check.
        EXPECT_NEAR(match["gameFinishTime"].get<double>(), c.finished ? report["simulatedSeconds"].get<double>() : 0,
                    1e-4);
        EXPECT_EQ(match["enemyLost"], false);
        // "PE" has no outlanders, so they are counted out while the match runs. In the won match
        // the decision comes first and the flag stays false.
        EXPECT_EQ(match["outlanderLost"], !c.finished);
        for (const char* counter : {"unitLost", "unitDestroyed", "baseCaptured", "baseLost", "successfullRetreat"}) {
            // Asserted before the read, because `[]` on a const JSON object requires the key to
            // exist.
            ASSERT_TRUE(match.contains(counter)) << counter;
            EXPECT_EQ(match[counter], 0) << counter;
        }
    }
}

}  // namespace
}  // namespace crown
