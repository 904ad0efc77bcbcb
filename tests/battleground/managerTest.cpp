// The match manager: its first tick, the mission texts, victory and defeat in their order, the result panels
// and their adverts, the won level in the preference store, the strength texts and bars, the start panel's
// fade, the toggles, the minimap's visibility, the unit count and the scene changes of its buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "../platform/prefs/prefsTestSupport.h"
#include "ads/advertJournal.h"
#include "battleground/Castle.h"
#include "battleground/Character.h"
#include "battleground/CharacterManager.h"
#include "battleground/Manager.h"
#include "battleground/Settings.h"
#include "battleground/battleReport.h"
#include "game/gameComponents.h"
#include "managerTestSupport.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/run/runReport.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

using test::BattleWorld;
using test::MatchScreen;
using test::Mission;
using test::PrintTo;

// ---- First tick ------------------------------------------------------------------------------------------

TEST(ManagerFirstTick, StopsTimeShowsOnlyTheStartPanelAndResetsTheMatch) {
    MatchScreen m;
    // The manager is added without running a frame, so what its creation does can be told apart
    // from what its first tick does.
    m.addManager({.killEnemies = 3});
    EXPECT_EQ(Manager::StartMenu.get(), m.startPanel) << "found when the manager is created";
    m.runFrames(1);
    EXPECT_EQ(m.w.world.time.timeScale, 0);
    EXPECT_TRUE(m.startPanel->activeSelf());
    EXPECT_FALSE(m.gameOverPanel->activeSelf());
    EXPECT_FALSE(m.victoryPanel->activeSelf());
    EXPECT_FALSE(m.gamePanel->activeSelf());
    EXPECT_FALSE(m.missionPanel->activeSelf());
    EXPECT_FALSE(Manager::gameOver);
    EXPECT_FALSE(Manager::victory);
    EXPECT_EQ(Manager::enemiesKilled, 0);
    EXPECT_EQ(m.manager->playerCastleStrengthStart, 100);
    EXPECT_EQ(m.manager->enemyCastleStrengthStart, 100);
    EXPECT_EQ(m.manager->time, 0) << "the frame before the start panel stopped time is not play";
    EXPECT_EQ(m.zoomSlider->value, 42) << "the zoom slider starts at the minimap camera's size";
    // Checked beside the slider to fix the direction of the copy: had the slider set the camera
    // instead, the camera would have lost its 42.
    EXPECT_EQ(m.minimapCamera->orthographicSize, 42);
}

TEST(ManagerFirstTick, TheStartPanelWaitsWithoutPlayTime) {
    MatchScreen m;
    m.openMatch({.timeSeconds = 1});
    // The one-second target makes leaking play time visible: if waiting frames counted, the
    // mission would be won behind the start panel.
    m.runFrames(600);
    EXPECT_EQ(m.manager->time, 0);
    EXPECT_FALSE(Manager::victory);
    EXPECT_TRUE(m.startPanel->activeSelf());
}

// ---- Mission text ----------------------------------------------------------------------------------------

struct MissionTextCase {
    // Becomes the test's name suffix through the lambda below, so it must be unique in the suite
    // and hold no spaces or punctuation.
    const char* name;
    // Filled by position: castle flag, then kill target, then seconds. {false, 7, 90} therefore
    // means seven kills and ninety seconds.
    Mission mission;
    const char* text;
};

class MissionText : public ::testing::TestWithParam<MissionTextCase> {};

// The text is compared straight after openMatch, with the start button not yet pressed, so the
// player can read the mission before play begins.
TEST_P(MissionText, IsWrittenOnTheMissionPanel) {
    const MissionTextCase& c = GetParam();
    MatchScreen m;
    m.openMatch(c.mission);
    EXPECT_EQ(m.missionText->text, c.text);
}

// The castle text outranks the others: {true, 5, 60} names neither the kills nor the seconds.
// Targets at or below zero count as absent, so {false, -2, -5} reads like {false, 0, 0}. The
// comparison is exact, including the space before the line break in the combined text.
INSTANTIATE_TEST_SUITE_P(
    Manager, MissionText,
    ::testing::Values(
        MissionTextCase{"DestroyCastle", {true, 0, 0}, "Destroy castle of the opponent"},
        MissionTextCase{"DestroyCastleWinsOverTheOthers", {true, 5, 60}, "Destroy castle of the opponent"},
        MissionTextCase{"NoMission", {false, 0, 0}, "No mission"},
        MissionTextCase{"NegativeValuesAreNoMission", {false, -2, -5}, "No mission"},
        MissionTextCase{"TimeOnly", {false, 0, 45}, "Battle at least 45 seconds."},
        MissionTextCase{"KillOnly", {false, 12, 0}, "Kill 12 enemies."},
        MissionTextCase{"KillAndTime", {false, 7, 90}, "- Kill 7 enemies. \n- Battle at least 90 seconds."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Victory rules ---------------------------------------------------------------------------------------

struct VictoryCase {
    const char* name;
    Mission mission;
    int killsBeforeStart;  // counted by an earlier match
    int kills;             // in this match, all at once
    bool enemyCastleFalls;
    // The cases with a ten-second target use 9.5 and 10.5, half a second to either side, so the
    // result does not hang on how frame times add up.
    float playSeconds;
    bool victory;
};

class VictoryRules : public ::testing::TestWithParam<VictoryCase> {};

// The order of steps matters: old kills go in before the first tick, which resets the match, and
// the new kills and the castle's fall come after the start. One body then serves both winning and
// non-winning cases, since panel and time scale follow the same expected flag.
TEST_P(VictoryRules, JudgeTheMission) {
    const VictoryCase& c = GetParam();
    MatchScreen m;
    m.addManager(c.mission);
    // Must come before the first frame. Set later, these kills would belong to the current match
    // and the reset would go untested.
    Manager::enemiesKilled = c.killsBeforeStart;
    m.runFrames(1);
    m.pressStart();
    // Added rather than assigned, so a lost reset would show. With 7 old and 2 new kills against a
    // target of 3, the count must be 2 and not 9, which would win.
    Manager::enemiesKilled += c.kills;
    // A part with zero lives adds no strength, which is how the fall of the castle reaches the
    // manager.
    if (c.enemyCastleFalls) m.enemyCastle->get<Castle>()->lives = 0;
    m.playSeconds(c.playSeconds);
    EXPECT_EQ(Manager::victory, c.victory);
    EXPECT_FALSE(Manager::gameOver);
    EXPECT_EQ(m.victoryPanel->activeSelf(), c.victory);
    // Winning freezes the match, while an undecided one keeps running at normal speed.
    EXPECT_EQ(m.w.world.time.timeScale, c.victory ? 0 : 1);
}

// A zero target is an absent rule, not one already met: fifty kills with a standing castle and no
// kill target do not win. When kills and time are both set, both must be met, yet either one alone
// still wins beside a castle mission. A fallen enemy castle counts only if the mission asks for
// it.
INSTANTIATE_TEST_SUITE_P(Manager, VictoryRules,
                         ::testing::Values(
                             // 1: the castle
                             VictoryCase{"CastleDestroyed", {true, 0, 0}, 0, 0, true, 0.5f, true},
                             VictoryCase{"CastleStanding", {true, 0, 0}, 0, 50, false, 60, false},
                             // 2: kills and time
                             VictoryCase{"KillsAndTimeBothMet", {false, 3, 10}, 0, 3, false, 10.5f, true},
                             VictoryCase{"KillsMetTooEarly", {false, 3, 10}, 0, 3, false, 9.5f, false},
                             VictoryCase{"TimeMetTooFewKills", {false, 3, 10}, 0, 2, false, 10.5f, false},
                             // 3: time alone
                             VictoryCase{"TimeMet", {false, 0, 10}, 0, 0, false, 10.5f, true},
                             VictoryCase{"TimeNotYet", {false, 0, 10}, 0, 0, false, 9.5f, false},
                             // 4: kills alone
                             VictoryCase{"KillsMet", {false, 3, 0}, 0, 3, false, 0.1f, true},
                             VictoryCase{"KillsPassedInOneFrame", {false, 3, 0}, 0, 5, false, 0.1f, true},
                             VictoryCase{"TooFewKills", {false, 3, 0}, 0, 2, false, 60, false},
                             VictoryCase{"KillsOfAnEarlierMatchDoNotCount", {false, 3, 0}, 7, 2, false, 1, false},
                             // The time and kill rules hold beside the castle.
                             VictoryCase{"TimeWinsWithTheCastleStanding", {true, 0, 10}, 0, 0, false, 10.5f, true},
                             VictoryCase{"KillsWinWithTheCastleStanding", {true, 3, 0}, 0, 3, false, 0.1f, true},
                             // No mission: nothing wins.
                             VictoryCase{"NoMissionNeverWins", {false, 0, 0}, 0, 500, false, 120, false},
                             VictoryCase{"NoMissionCastleFallsStillNoWin", {false, 0, 0}, 0, 0, true, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManagerVictory, SeveralEnemiesDyingInOneFramePassTheKillTarget) {
    MatchScreen m;
    m.openMatch({.killEnemies = 2});
    m.pressStart();
    // Three deaths against a target of two take the count from 0 past 2 without stopping there, so
    // a test for equality would miss the win.
    for (int i = 0; i < 3; ++i) m.w.soldier("Enemy" + std::to_string(i), "Enemy", {float(i) * 3, 0, 10}).lives = 0;
    m.runFrames(1);
    EXPECT_EQ(Manager::enemiesKilled, 3);
    // A further frame lets the manager judge the new count, so the test does not depend on whether
    // it ticks before or after the soldiers.
    m.runFrames(1);
    EXPECT_TRUE(Manager::victory);
}

TEST(ManagerVictory, ATimeMissionWinsOnTheFirstTickAfterItsSecondsOfPlay) {
    MatchScreen m;
    m.openMatch({.timeSeconds = 30});
    m.runFrames(300);  // the start panel, at time scale 0
    // Called directly so that the loop below counts frames from the first one after the start.
    m.manager->startGame();
    int playFrames = 0;
    // The upper bound ends the loop if victory never comes, and the assertion after it then
    // reports the failure instead of the test hanging.
    while (!Manager::victory && playFrames < 4000) {
        m.runFrames(1);
        ++playFrames;
    }
    ASSERT_TRUE(Manager::victory);
    const float played = static_cast<float>(playFrames) * test::battleFrameSeconds;
    EXPECT_GT(m.manager->time, 30);
    // Together with the line above this pins the winning tick: the time is past 30 now, and one
    // frame earlier it was not. Reaching 30 exactly is not yet a win.
    EXPECT_LE(m.manager->time - test::battleFrameSeconds, 30) << "the tick before did not pass 30 s";
    // One side is a product and the other a sum built up frame by frame, so rounding makes them
    // differ slightly and a tolerance is needed.
    EXPECT_NEAR(played, m.manager->time, 1e-3f) << "only the seconds after the start button count";
}

// ---- Defeat and the result panels ------------------------------------------------------------------------

TEST(ManagerDefeat, TheLastPlayerCastlePartFallingLosesAndShowsTheGameOverPanelOnce) {
    MatchScreen m;
    m.openMatch({.destroyCastle = true});
    m.pressStart();
    EXPECT_EQ(m.reelAdverts(), 0);
    // Damage can carry lives below zero, and such a part must count as fallen just as one with
    // exactly zero does.
    m.playerCastle->get<Castle>()->lives = -5;
    // More than one tick, because a panel opened anew on each would raise the advert count to 3.
    m.runFrames(3);
    EXPECT_TRUE(Manager::gameOver);
    EXPECT_FALSE(Manager::victory);
    EXPECT_EQ(m.w.world.time.timeScale, 0);
    EXPECT_TRUE(m.gameOverPanel->activeSelf());
    EXPECT_FALSE(m.gamePanel->activeSelf());
    EXPECT_FALSE(m.victoryPanel->activeSelf());
    EXPECT_EQ(m.reelAdverts(), 1) << "one advert as the panel opens, not one a tick";
}

TEST(ManagerDefeat, SurrenderLosesFromPlay) {
    MatchScreen m;
    m.openMatch({.killEnemies = 10});
    m.pressStart();
    m.manager->surrender();
    // Time stops within the call itself. The panel is checked after the next tick, which must
    // still run the manager at time scale 0.
    EXPECT_EQ(m.w.world.time.timeScale, 0);
    m.runFrames(1);
    EXPECT_TRUE(Manager::gameOver);
    EXPECT_TRUE(m.gameOverPanel->activeSelf());
    EXPECT_EQ(m.reelAdverts(), 1);
}

// Notes, as each result panel is shown, how many adverts were called before it.
class ShownProbe : public Component {
    CROWN_COMPONENT(ShownProbe)
public:
    // Static so that probes on different panels write to one list, whose order is the order in
    // which the panels were shown. It outlives a test and must be cleared before use.
    static std::vector<std::pair<std::string, int>> shown;
    MatchScreen* screen = nullptr;
    // Reads the count at the moment of waking, so an advert called after the panel is shown is not
    // included. The -1 marks a probe that woke before its screen was set.
    void awake() override { shown.emplace_back(entity().name(), screen ? screen->reelAdverts() : -1); }
};
std::vector<std::pair<std::string, int>> ShownProbe::shown;
// CROWN_COMPONENT declares this function, so it needs a definition even though the probe has
// nothing to declare.
void ShownProbe::declare(ClassBuilder<ShownProbe>&) {}

TEST(ManagerResults, DefeatAndVictoryOnOneTickShowBothPanelsTheGameOverPanelFirst) {
    MatchScreen m;
    m.openMatch({.timeSeconds = 2});
    m.pressStart();
    ShownProbe::shown.clear();
    // Added to hidden panels, the probes wake as their panels are shown.
    for (Entity* panel : {m.victoryPanel, m.gameOverPanel}) {
        ShownProbe* probe = static_cast<ShownProbe*>(panel->addComponent(classOf<ShownProbe>()));
        // Setting the screen after adding the probe works only because the panel is still hidden.
        // On a visible panel the probe would already have woken and noted -1.
        probe->screen = &m;
    }
    // Up to the tick on which the time mission runs out (the manager adds the same frame times)...
    while (m.manager->time + test::battleFrameSeconds <= 2) m.runFrames(1);
    // Confirms that the loop stopped one tick short, with the time at most 2 and the next frame
    // due to pass it. Otherwise victory would come first and the order on a shared tick would go
    // untested.
    ASSERT_FALSE(Manager::victory);
    // ...on which the last player castle part falls too.
    m.playerCastle->get<Castle>()->lives = 0;
    // This single tick sees both conditions at once: no player strength left and the time past 2
    // seconds. Neither result may suppress the other.
    m.runFrames(1);
    EXPECT_TRUE(Manager::gameOver);
    EXPECT_TRUE(Manager::victory);
    EXPECT_TRUE(m.gameOverPanel->activeSelf());
    EXPECT_TRUE(m.victoryPanel->activeSelf());
    // The numbers show that each panel is shown before its own advert. The first sees 0, its
    // advert makes 1, the victory panel sees that 1, and its own advert brings the total to 2.
    const std::vector<std::pair<std::string, int>> expected{{"Game over panel", 0}, {"Victory panel", 1}};
    EXPECT_EQ(ShownProbe::shown, expected);
    EXPECT_EQ(m.reelAdverts(), 2);
}

// ---- Strength texts and bars -----------------------------------------------------------------------------

struct StrengthCase {
    const char* name;
    std::vector<float> enemyParts;  // lives of each enemy castle part at the start
    float enemyLivesLater;          // the first part's lives after the start
    // The whole number shown to the player, with the fraction dropped rather than rounded.
    const char* text;
    // Worked out from the uncut strength, so text and bar can differ: 42.9 of 50 shows "42" but
    // fills 0.858, not 0.84.
    float fill;
};

class StrengthDisplay : public ::testing::TestWithParam<StrengthCase> {};

TEST_P(StrengthDisplay, ShowsWholeNumbersAndTheShareOfTheStart) {
    const StrengthCase& c = GetParam();
    // With -1 the screen adds nothing to the enemy's strength, so the parts made below are the
    // whole of it and the expected shares come from the case alone.
    MatchScreen m(100, -1);
    std::vector<Castle*> parts;
    for (size_t i = 0; i < c.enemyParts.size(); ++i)
        parts.push_back(
            m.w.castlePart("Tower" + std::to_string(i), "Enemy Castle", {float(i) * 5, 0, 30}, c.enemyParts[i], 2)
                .get<Castle>());
    // The parts have to stand before this call, because the starting strength that the bar divides
    // by is taken on the manager's first tick. The high kill target keeps the match from being won
    // meanwhile.
    m.openMatch({.killEnemies = 1000});
    m.pressStart();
    if (!parts.empty()) parts[0]->lives = c.enemyLivesLater;
    m.runFrames(1);
    EXPECT_EQ(m.enemyStrengthText->text, c.text);
    // Without an enemy castle at the start the share would be 0 divided by 0. Checking for that
    // separately names the cause when it fails.
    EXPECT_FALSE(std::isnan(m.enemyStrengthBar->fillAmount));
    EXPECT_FLOAT_EQ(m.enemyStrengthBar->fillAmount, c.fill);
    EXPECT_EQ(m.playerStrengthText->text, "100");
    EXPECT_FLOAT_EQ(m.playerStrengthBar->fillAmount, 1);
}

// Two parts of 20 and 30 start at 50. With the first at 12.9 the sum is 42.9; with it at 0 or -8
// the sum is 30 in both cases, because negative lives must not be taken from the other part's,
// which would give 22.
INSTANTIATE_TEST_SUITE_P(Manager, StrengthDisplay,
                         ::testing::Values(StrengthCase{"FractionIsCutOff", {20, 30}, 12.9f, "42", 42.9f / 50},
                                           StrengthCase{"TwelvePointNineShowsTwelve", {20}, 12.9f, "12", 12.9f / 20},
                                           StrengthCase{"AFallenPartCountsNothing", {20, 30}, 0, "30", 30.0f / 50},
                                           StrengthCase{"NegativeLivesCountNothing", {20, 30}, -8, "30", 30.0f / 50},
                                           StrengthCase{"NoCastleAtTheStartFillsNothing", {}, 0, "0", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManagerStrength, GetCastleStrengthSumsOnlyTheLivingPartsOfEachSide) {
    MatchScreen m(100, 40);
    m.w.castlePart("Tower", "Player Castle", {5, 0, -30}, 25.5f, 2);
    // A part already at zero lives, present to show that it neither adds to the sum nor disturbs
    // it.
    m.w.castlePart("Rubble", "Player Castle", {9, 0, -30}, 0, 2);
    // Its 500 lives are far above the other values, so counting it for either side would be plain
    // in the result.
    Entity& untagged = m.w.castlePart("Shed", "Untagged", {0, 0, 0}, 500, 2);
    (void)untagged;
    m.addManager();
    // Called directly with no frame run, so the sums depend on the castle parts alone: 100 + 25.5
    // + 0 for the player and 40 for the enemy.
    m.manager->GetCastleStrength();
    EXPECT_FLOAT_EQ(m.manager->playerCastleStrength, 125.5f);
    EXPECT_FLOAT_EQ(m.manager->enemyCastleStrength, 40);
}

// ---- Won levels ------------------------------------------------------------------------------------------

// A folder of assets whose build holds one small level under each of a few scene names.
class LevelFolder {
public:
    // Writes one level file for each name and then the build list that names them. The names go
    // into the JSON and the file paths unescaped, so they must be plain. managerFields is the
    // inside of a JSON object without its braces, and an empty string leaves the manager's fields
    // at their defaults.
    LevelFolder(const std::vector<std::string>& scenes, const std::string& managerFields) {
        std::filesystem::create_directories(folder.file("scenes"));
        std::string build = R"({"scenes": [)";
        for (size_t i = 0; i < scenes.size(); ++i) {
            // The comma goes before every name but the first, giving ["scene4", "levelselect"] for
            // two scenes without a trailing comma, which JSON does not allow.
            build += (i ? ", \"" : "\"") + scenes[i] + "\"";
            test::writeBytes(folder.file("scenes/" + scenes[i] + ".json"), levelJson(managerFields));
        }
        test::writeBytes(folder.file("scenes/build.json"), build + "]}");
    }
    std::string root() const { return folder.path(); }

private:
    // The same small level serves under each name, so results differ by scene name alone. Its Keep
    // gives the player a standing castle with 50 lives, so that a test about winning is not cut
    // short by defeat.
    static std::string levelJson(const std::string& managerFields) {
        return R"({"entities": [
  {"id": "start", "name": "Start panel", "components": [{"type": "UiCanvasGroup"}]},
  {"id": "over", "name": "Game over panel"},
  {"id": "won", "name": "Victory panel"},
  {"id": "game", "name": "Game panel"},
  {"id": "keep", "name": "Keep", "tag": "Player Castle", "components": [{"type": "Castle", "fields": {"lives": 50}}]},
  {"id": "manager", "name": "Manager", "components": [{"type": "AudioSource"}, {"type": "CharacterManager"},
    {"type": "Manager", "fields": {)" +
               managerFields + R"(}}]}
]})";
    }
    // Lives as long as this object, which is why the tests declare the LevelFolder before the
    // Assets and the World that read from it.
    test::TempFolder folder;
};

struct SavedLevelCase {
    const char* name;
    // Both the scene to load and the name the manager is expected to report as its current level.
    const char* scene;
    const char* savedKey;  // empty when nothing is to be saved
};

class WonLevel : public ::testing::TestWithParam<SavedLevelCase> {};

TEST_P(WonLevel, IsSavedForLevelScenesOnlyAndShowsTheAdvertAlways) {
    const SavedLevelCase& c = GetParam();
    LevelFolder level({c.scene}, R"("killEnemies": 1, "fadespeed": 5)");
    // Comes before the load so that the component types named in the level's JSON are known.
    registerGameComponents();
    Assets assets(level.root());
    World world(assets);
    // Set up before the level is loaded, so that no advert of the match can be missed.
    test::AdvertWatch adverts(world);
    std::string error;
    ASSERT_TRUE(world.loadSceneNow(c.scene, error)) << error;
    world.runFrame(test::battleFrameSeconds);
    Manager* manager = world.findComponent<Manager>();
    ASSERT_NE(manager, nullptr);
    manager->startGame();
    // Set after the first frame, whose reset would have wiped it. One kill meets the level's
    // target of 1 on the next tick.
    Manager::enemiesKilled = 1;
    world.runFrame(test::battleFrameSeconds);
    ASSERT_TRUE(Manager::victory);
    EXPECT_EQ(manager->currentLevel, c.scene);
    std::vector<std::string> savedKeys;
    // Looks through a range of keys rather than just the expected one, so that a level saved under
    // a wrong number is caught as well. A "scene04" read as 4, or a "scene18" let through, would
    // show up here.
    for (int n = 0; n <= 20; ++n)
        if (world.prefs().hasKey("SavedLevel" + std::to_string(n)))
            savedKeys.push_back("SavedLevel" + std::to_string(n));
    const std::vector<std::string> expected =
        *c.savedKey ? std::vector<std::string>{c.savedKey} : std::vector<std::string>{};
    EXPECT_EQ(savedKeys, expected);
    if (*c.savedKey) {
        EXPECT_EQ(world.prefs().getInt(c.savedKey), 1);
    }
    // The advert does not depend on saving: winning in a scene that is no level still calls
    // exactly one.
    EXPECT_EQ(adverts.reelAdverts(), 1);
}

// Levels run from 1 to 17, and both ends are tested with the numbers just outside them. The rest
// must match as a whole: a leading zero, text after the number or no number at all makes the name
// no level.
INSTANTIATE_TEST_SUITE_P(Manager, WonLevel,
                         ::testing::Values(SavedLevelCase{"Scene4", "scene4", "SavedLevel4"},
                                           SavedLevelCase{"Scene1", "scene1", "SavedLevel1"},
                                           SavedLevelCase{"Scene17", "scene17", "SavedLevel17"},
                                           SavedLevelCase{"Scene18IsNoLevel", "scene18", ""},
                                           SavedLevelCase{"Scene0IsNoLevel", "scene0", ""},
                                           SavedLevelCase{"LeadingZeroIsNoLevel", "scene04", ""},
                                           SavedLevelCase{"TrailingTextIsNoLevel", "scene4b", ""},
                                           SavedLevelCase{"BareSceneIsNoLevel", "scene", ""},
                                           SavedLevelCase{"OtherSceneSavesNothing", "battle_arena", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Scene changes ---------------------------------------------------------------------------------------

TEST(ManagerScenes, RestartReloadsTheSameLevelWhoseNewMatchResetsTheSharedValues) {
    LevelFolder level({"scene4", "levelselect"}, R"("killEnemies": 2)");
    registerGameComponents();
    Assets assets(level.root());
    World world(assets);
    std::string error;
    ASSERT_TRUE(world.loadSceneNow("scene4", error)) << error;
    world.runFrame(test::battleFrameSeconds);
    // Held as a Ref because it must be asked after the reload whether the manager still exists. A
    // plain pointer would dangle by then.
    Ref<Manager> first = world.findComponent<Manager>();
    ASSERT_TRUE(first);
    first->startGame();
    first->surrender();
    world.runFrame(test::battleFrameSeconds);
    ASSERT_TRUE(Manager::gameOver);
    // These values are shared by all managers and outlive the scene. They are made dirty on
    // purpose, both results true and five kills, so that only the new manager's reset can explain
    // the clean values below.
    Manager::enemiesKilled = 5;
    Manager::victory = true;
    first->restart();
    world.runFrame(test::battleFrameSeconds);  // the reload happens at the end of this frame
    EXPECT_FALSE(first) << "the old level is gone";
    EXPECT_EQ(world.activeSceneName(), "scene4");
    world.runFrame(test::battleFrameSeconds);  // the new manager's first tick
    // Looked up again, since the reload made a new manager and the first one no longer exists.
    Manager* second = world.findComponent<Manager>();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(Manager::gameOver);
    EXPECT_FALSE(Manager::victory);
    EXPECT_EQ(Manager::enemiesKilled, 0);
    // The shared pointer must lead to the panel of the reloaded scene, not to the one that went
    // with the old level.
    EXPECT_EQ(Manager::StartMenu.get(), world.find("Start panel"));
    EXPECT_EQ(world.time.timeScale, 0);
}

TEST(ManagerScenes, EndGameLoadsTheLevelSelection) {
    // Both scenes must be in the build, or there would be no level selection to change to.
    LevelFolder level({"scene4", "levelselect"}, "");
    registerGameComponents();
    Assets assets(level.root());
    World world(assets);
    std::string error;
    ASSERT_TRUE(world.loadSceneNow("scene4", error)) << error;
    world.runFrame(test::battleFrameSeconds);
    world.findComponent<Manager>()->endGame();
    // endGame asks for the change, and the frame that follows carries it out.
    world.runFrame(test::battleFrameSeconds);
    EXPECT_EQ(world.activeSceneName(), "levelselect");
}

// ---- Start panel, toggles, minimap and unit count --------------------------------------------------------

TEST(ManagerStart, StartGamePlaysTheTapStartsTimeAndFadesTheStartPanelIntoTheGamePanel) {
    MatchScreen m;
    m.openMatch({.killEnemies = 5});
    m.manager->startGame();
    EXPECT_EQ(m.w.world.time.timeScale, 1);
    EXPECT_TRUE(m.manager->fading);
    EXPECT_EQ(m.manager->entity().get<AudioSource>()->clip, "tap");
    // fadespeed 2: half a second from alpha 1 to 0.
    m.playSeconds(0.25f);
    // After 0.25 s at speed 2 the alpha is 1 - 0.25 * 2 = 0.5. The tolerance allows for play time
    // being made of whole frames.
    EXPECT_NEAR(m.startGroup->alpha, 0.5f, 0.02f);
    EXPECT_TRUE(m.startPanel->activeSelf());
    EXPECT_FALSE(m.gamePanel->activeSelf());
    // That makes 0.55 s in all, just past the half second the fade takes. Only then do the panels
    // change places, so the game panel is never seen under a half-faded start panel.
    m.playSeconds(0.3f);
    EXPECT_FALSE(m.manager->fading);
    EXPECT_FALSE(m.startPanel->activeSelf());
    EXPECT_TRUE(m.gamePanel->activeSelf());
    // Once: hiding the game panel again is not undone by a later tick.
    m.gamePanel->setActive(false);
    m.runFrames(5);
    EXPECT_FALSE(m.gamePanel->activeSelf());
}

TEST(ManagerToggles, UnitPanelAndMinimapFlipWithTheirLabels) {
    MatchScreen m;
    m.openMatch({.killEnemies = 5});
    m.pressStart();
    // Put into a known state first, because the toggle flips whatever it finds. The label names
    // what the next press does: "+" while hidden, "-" while shown.
    m.characterPanel->setActive(true);
    m.manager->showHideUnits();
    EXPECT_FALSE(m.characterPanel->activeSelf());
    EXPECT_EQ(m.unitsToggleLabel->text, "+");
    m.manager->showHideUnits();
    EXPECT_TRUE(m.characterPanel->activeSelf());
    EXPECT_EQ(m.unitsToggleLabel->text, "-");
    // The minimap starts out unwanted, so its first press shows it and sets "-", the opposite of
    // the units toggle above.
    EXPECT_FALSE(m.manager->showMinimap);
    m.manager->showHideMinimap();
    EXPECT_TRUE(m.manager->showMinimap);
    EXPECT_EQ(m.minimapToggleLabel->text, "-");
    m.manager->showHideMinimap();
    EXPECT_FALSE(m.manager->showMinimap);
    EXPECT_EQ(m.minimapToggleLabel->text, "+");
}

TEST(ManagerToggles, TheZoomSliderSetsTheMinimapCameraAndTheMissionPanelOpens) {
    MatchScreen m;
    m.openMatch({.killEnemies = 5});
    // Set without notifying, so that the camera's new size can only come from the call to
    // setMinimapSize below.
    m.zoomSlider->setValueWithoutNotify(65);
    m.manager->setMinimapSize();
    EXPECT_EQ(m.minimapCamera->orthographicSize, 65);
    m.manager->openMissionPanel();
    EXPECT_TRUE(m.missionPanel->activeSelf());
}

struct MinimapCase {
    const char* name;
    // The player's own choice, held in showMinimap. It is needed but not enough, since a single
    // open panel still hides the minimap.
    bool wanted;
    bool startPanel;
    bool settingsMenu;
    bool gameOverPanel;
    bool victoryPanel;
    bool shown;
};

class MinimapVisibility : public ::testing::TestWithParam<MinimapCase> {};

TEST_P(MinimapVisibility, ShowsWhenWantedAndNoPanelCoversTheMatch) {
    const MinimapCase& c = GetParam();
    MatchScreen m;
    Entity* settings = m.w.world.createEntity("Settings menu content");
    settings->setActive(c.settingsMenu);
    ::Settings::settingsMenu = settings;
    m.openMatch({.killEnemies = 5});
    m.manager->showMinimap = c.wanted;
    // The panels are set after openMatch because the manager's first tick shows the start panel
    // and hides the others, which would undo the case. The gameOver and victory flags stay false
    // here, so the visible panel itself is what hides the minimap.
    m.startPanel->setActive(c.startPanel);
    m.gameOverPanel->setActive(c.gameOverPanel);
    m.victoryPanel->setActive(c.victoryPanel);
    m.runFrames(1);
    EXPECT_EQ(m.minimap->activeSelf(), c.shown);
}

// Each covering panel is open alone in one case, so a panel left out of the manager's check fails
// under its own name.
INSTANTIATE_TEST_SUITE_P(Manager, MinimapVisibility,
                         ::testing::Values(MinimapCase{"WantedAndFree", true, false, false, false, false, true},
                                           MinimapCase{"NotWanted", false, false, false, false, false, false},
                                           MinimapCase{"UnderTheStartPanel", true, true, false, false, false, false},
                                           MinimapCase{"UnderTheSettingsMenu", true, false, true, false, false, false},
                                           MinimapCase{"UnderTheGameOverPanel", true, false, false, true, false, false},
                                           MinimapCase{"UnderTheVictoryPanel", true, false, false, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManagerUnits, TheLabelCountsKnightsEnemiesAndSelectedKnights) {
    MatchScreen m;
    m.openMatch({.killEnemies = 50});
    std::vector<Character*> knights;
    for (int i = 0; i < 3; ++i)
        knights.push_back(&m.w.soldier("Knight" + std::to_string(i), "Knight", {float(i) * 3, 0, -10}));
    for (int i = 0; i < 4; ++i) m.w.soldier("Enemy" + std::to_string(i), "Enemy", {float(i) * 3, 0, 10});
    m.runFrames(1);  // the soldiers start unselected
    // The first and third knights, leaving one unselected between them, so that the count of 2
    // differs from the 3 knights.
    knights[0]->selected = knights[2]->selected = true;
    m.runFrames(1);
    EXPECT_EQ(m.unitsLabel->text, "Player Units: 3  |  Enemy Units: 4  |  Selected Units: 2");
}

// ---- Report -------------------------------------------------------------------------------------------------

// Writes a report section into JSON, as the runner does.
class JsonWriter final : public ReportWriter {
public:
    // Keeps a reference, so the JSON value must outlive the writer and what is written appears in
    // it at once.
    explicit JsonWriter(nlohmann::json& into) : out(into) {}
    void addNumber(std::string_view key, double value) override { out[std::string(key)] = value; }
    void addInteger(std::string_view key, int64_t value) override { out[std::string(key)] = value; }
    void addString(std::string_view key, std::string_view value) override { out[std::string(key)] = value; }
    void addBool(std::string_view key, bool value) override { out[std::string(key)] = value; }
    ReportWriter& addObject(std::string_view key) override {
        // The assignment yields a reference to the stored object, and the child writes straight
        // into it. The returned writer belongs to this one and is valid only as long as it lives.
        return *children.emplace_back(std::make_unique<JsonWriter>(out[std::string(key)] = nlohmann::json::object()));
    }
    ReportWriter& appendObject(std::string_view key) override {
        // A key not used before gives null, which push_back turns into a list, so startList is not
        // required first.
        nlohmann::json& list = out[std::string(key)];
        list.push_back(nlohmann::json::object());
        // The child refers to an element inside the list, and a later append may move the
        // elements. Finish writing one object before appending the next.
        return *children.emplace_back(std::make_unique<JsonWriter>(list.back()));
    }
    // Leaves an empty list in the report even if nothing is appended. Called after appending, it
    // would drop what is there.
    void startList(std::string_view key) override { out[std::string(key)] = nlohmann::json::array(); }

private:
    nlohmann::json& out;
    // Held through pointers so that a writer already handed out stays in place when this vector
    // grows.
    std::vector<std::unique_ptr<JsonWriter>> children;
};

nlohmann::json battlegroundSection(World& world) {
    nlohmann::json section = nlohmann::json::object();
    JsonWriter writer(section);
    // Looked up with at, which throws if no section of that name is registered, so a missing
    // registration fails loudly instead of giving an empty result.
    reportSections().at("battleground")(world, writer);
    return section;
}

TEST(ManagerReport, TheSectionIsWrittenOnlyAfterAMatchAndKeepsItsEndAfterTheLevelIsGone) {
    // The record is kept outside any world, so a match from an earlier test would otherwise spoil
    // the check that nothing is written before one has run.
    battlegroundRecord::reset();
    int goldAtTheEnd = 0;
    {
        // The inner scope ends the world, its manager and its castles before the report is read,
        // so the values below can only come from the kept record.
        MatchScreen m(80, 60);
        EXPECT_TRUE(battlegroundSection(m.w.world).empty()) << "no match has run";
        m.openMatch({.killEnemies = 2, .timeSeconds = 1});
        m.pressStart();
        m.enemyCastle->get<Castle>()->lives = 45.5f;
        Manager::enemiesKilled = 2;
        CharacterManager::gold = 345;
        // Both targets must be met here: the two kills are already in, and the win comes once the
        // time passes 1 second.
        m.playSeconds(1.5f);
        ASSERT_TRUE(Manager::victory);
        goldAtTheEnd = CharacterManager::gold;  // the purse's income may have come in meanwhile
        ASSERT_GE(goldAtTheEnd, 345);
    }
    BattleWorld after;  // the next scene, without a match
    // Changed after the match so that a report reading the live purse would give 7 instead of the
    // gold at the end.
    CharacterManager::gold = 7;
    const nlohmann::json s = battlegroundSection(after.world);
    const nlohmann::json expectedMission = {{"text", "- Kill 2 enemies. \n- Battle at least 1 seconds."},
                                            {"destroyCastle", false},
                                            {"killEnemies", 2},
                                            {"timeSeconds", 1}};
    EXPECT_EQ(s["mission"], expectedMission);
    EXPECT_EQ(s["victory"], true);
    EXPECT_EQ(s["gameOver"], false);
    EXPECT_EQ(s["enemiesKilled"], 2);
    EXPECT_EQ(s["gold"], goldAtTheEnd);
    EXPECT_GT(s["time"].get<double>(), 1);
    // Although 1.5 seconds were asked for, time stops with the win just past 1, and the report
    // keeps that moment.
    EXPECT_LT(s["time"].get<double>(), 1.1);
    EXPECT_EQ(s["strengths"]["player"]["start"], 80);
    EXPECT_EQ(s["strengths"]["player"]["now"], 80);
    EXPECT_EQ(s["strengths"]["enemy"]["start"], 60);
    // The report keeps the fraction, unlike the strength text on screen, which would show 45.
    EXPECT_EQ(s["strengths"]["enemy"]["now"], 45.5);
    // Leaves no finished match behind for tests that run later in the same process.
    battlegroundRecord::reset();
}

}  // namespace
}  // namespace crown
