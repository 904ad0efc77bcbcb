// The campaigns' level menus: which levels are open and covered, best times and gold badges read from the
// store, loading an open level (and not a locked one), when the second campaign opens, the endless level, the
// way back, and the main menu's way in.
#include <gtest/gtest.h>

#include <map>

#include "campaign/levelGoldTime.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "menuTestSupport.h"
#include "menus/campaignLevelMenu.h"
#include "navigation/nowLoading.h"
#include "platform/core/entity.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/renderers.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"

namespace crown {
namespace {

using test::menuFrameSeconds;
using test::MenuWorld;

// What a player has stored. The furthest values are the highest open level, and 0 means that
// nothing is stored; a level can be open without having a record.
struct Progress {
    int furthestOne = 0;
    int furthestTwo = 0;
    std::map<int, float> recordsOne{};  // level -> best seconds
    std::map<int, float> recordsTwo{};
};

// Zeros are skipped instead of written, so a default Progress leaves the store without these keys,
// as for a new player. A record of campaign 1, level 3 goes under "userRecord_Level_3_Campaign_1".
void write(PreferenceStore& prefs, const Progress& p) {
    if (p.furthestOne) prefs.setInt("playerLevelForCampaign_1", p.furthestOne);
    if (p.furthestTwo) prefs.setInt("playerLevelForCampaign_2", p.furthestTwo);
    for (auto [level, seconds] : p.recordsOne)
        prefs.setFloat("userRecord_Level_" + std::to_string(level) + "_Campaign_1", seconds);
    for (auto [level, seconds] : p.recordsTwo)
        prefs.setFloat("userRecord_Level_" + std::to_string(level) + "_Campaign_2", seconds);
}

// Gives each test its own MenuWorld and store, so progress does not leak between tests.
class MenuCampaign : public ::testing::Test {
protected:
    // The store is filled before the scene loads, so the menu finds the progress from its first
    // frame. Two frames then run before a test looks at the result.
    void open(const char* scene, const Progress& progress = {}) {
        write(m.world.prefs(), progress);
        m.loadScene(scene);
        m.runFrames(2);
    }
    // The helpers depend on the ids in the scene file: level 3 needs "lock3", "gold3" and
    // "record3", the last with a TextMesh.
    bool covered(int level) { return m.entityById("lock" + std::to_string(level)).activeSelf(); }
    bool gold(int level) { return m.entityById("gold" + std::to_string(level)).activeSelf(); }
    std::string record(int level) { return m.entityById("record" + std::to_string(level)).get<TextMesh>()->text; }
    // Returns the game time after the two frames that play the tap; the tests measure the delay of
    // a load from that moment.
    double tapAndRelease(std::string_view name) {
        m.tap(name);
        m.runFrames(2);
        return m.world.time.time;
    }

    MenuWorld m;
};

TEST_F(MenuCampaign, AFreshPlayerHasOnlyTheFirstLevelOpen) {
    open("CampaignOne_Menu");
    EXPECT_FALSE(covered(1));
    EXPECT_EQ(record(1), "Not won yet");
    EXPECT_FALSE(gold(1));
    // With nothing stored, level 1 is open and the other nine keep their covers.
    for (int level = 2; level <= 10; ++level) EXPECT_TRUE(covered(level)) << "level " << level;
    EXPECT_TRUE(m.entityById("otherLock").activeSelf()) << "the second campaign waits for the first";
    EXPECT_EQ(m.callsOf("BannerGoster"), 1) << "the banner is shown in the menus";
}

TEST_F(MenuCampaign, OpenLevelsShowTheirBestTimeAndTheGoldBadgeWhenItWasEarned) {
    // Gold times of the first campaign: 75, 75, 85, 80, ...
    open("CampaignOne_Menu", {.furthestOne = 4, .recordsOne = {{1, 60}, {2, 95}, {3, 85}}});
    for (int level = 1; level <= 4; ++level) EXPECT_FALSE(covered(level)) << "level " << level;
    for (int level = 5; level <= 10; ++level) EXPECT_TRUE(covered(level)) << "level " << level;
    EXPECT_EQ(record(1), "Best 01:00");
    // 95 s is one minute and 35 seconds.
    EXPECT_EQ(record(2), "Best 01:35");
    EXPECT_EQ(record(3), "Best 01:25");
    EXPECT_EQ(record(4), "Not won yet");
    EXPECT_TRUE(gold(1));
    EXPECT_FALSE(gold(2)) << "95 s is slower than the gold time";
    EXPECT_TRUE(gold(3)) << "a win in exactly the gold time earns it";
    EXPECT_FALSE(gold(4));
}

TEST_F(MenuCampaign, AnOpenLevelLoadsHalfASecondAfterItsTapWithTheBannerHiddenAndAVideoAdvert) {
    open("CampaignOne_Menu", {.furthestOne = 2});
    const double tapped = tapAndRelease("LevelButton_02");
    EXPECT_TRUE(nowLoading::canFade);
    ASSERT_TRUE(m.runUntilSceneChange(1));
    EXPECT_EQ(m.sceneName(), "CampaignOne_Level_2");
    // Half a frame of tolerance pins the change to the frame nearest to 0.5 s after the tap.
    EXPECT_NEAR(m.lastChangeTime(), tapped + 0.5, menuFrameSeconds / 2);
    // Must be fatal: with fewer than two adverts the unsigned size() - 2 below would wrap around.
    ASSERT_GE(m.adverts.size(), 2u);
    // The order counts: hiding the banner comes directly before the video advert, and nothing
    // follows the two.
    EXPECT_EQ(m.adverts[m.adverts.size() - 2].operation, "BannerGizle");
    EXPECT_EQ(m.adverts.back().operation, "ShowReelAd");
}

TEST_F(MenuCampaign, ALockedLevelDoesNothing) {
    open("CampaignOne_Menu", {.furthestOne = 2});
    tapAndRelease("LevelButton_03");
    EXPECT_FALSE(nowLoading::canFade);
    // Waits 2 s, four times the delay of an open level, so a late load would show up as well.
    EXPECT_FALSE(m.runUntilSceneChange(2));
}

struct SecondCampaignCase {
    const char* what;
    Progress progress;
    bool open;
};

// Test names show what the case is, not the bytes of the struct.
void PrintTo(const SecondCampaignCase& c, std::ostream* out) {
    *out << c.what;
}

class MenuSecondCampaign : public ::testing::TestWithParam<SecondCampaignCase> {};

// Checks the rule twice, by asking the menu's function about the store and by tapping the button
// in the loaded scene, so the two cannot drift apart.
TEST_P(MenuSecondCampaign, OpensOnceTheFirstCampaignsLastLevelIsWon) {
    const SecondCampaignCase& c = GetParam();
    MenuWorld m;
    write(m.world.prefs(), c.progress);
    EXPECT_EQ(campaignLevelMenu::secondCampaignOpen(m.world.prefs()), c.open) << c.what;
    m.loadScene("CampaignOne_Menu");
    m.runFrames(2);
    // Lock and label are opposites: one of the two is active in either state.
    EXPECT_EQ(m.entityById("otherLock").activeSelf(), !c.open) << c.what;
    EXPECT_EQ(m.entityById("otherLabel").activeSelf(), c.open) << c.what << ": the lock carries the name while shut";
    m.tap("OtherCampaignButton");
    m.runFrames(2);
    bool changed = m.runUntilSceneChange(1);
    // Compares the outcome for open and shut cases alike; the scene name is read only when a
    // change took place.
    EXPECT_EQ(changed, c.open) << c.what;
    if (changed) {
        EXPECT_EQ(m.sceneName(), "CampaignTwo_Menu");
    }
}

// An open level 10 is not enough; it takes a stored record for level 10. Progress in the second
// campaign opens it too, even with nothing stored for the first.
INSTANTIATE_TEST_SUITE_P(
    Campaigns, MenuSecondCampaign,
    ::testing::Values(SecondCampaignCase{"a fresh store", {}, false},
                      // Winning level 9 already opens level 10; the campaign is not won yet.
                      SecondCampaignCase{
                          "level 10 open but not won", {.furthestOne = 10, .recordsOne = {{9, 80}}}, false},
                      SecondCampaignCase{"level 10 won", {.furthestOne = 10, .recordsOne = {{10, 130}}}, true},
                      SecondCampaignCase{"progress in the second campaign", {.furthestTwo = 3}, true}));

TEST_F(MenuCampaign, TheSecondCampaignReadsItsOwnProgressAndAlwaysLeadsBackToTheFirst) {
    // The numbers of the campaigns differ so that a mix-up shows. Level 3 is open in the first
    // campaign but must be covered here, and level 1 must show 99 s as 01:39, not the 50 s of the
    // first campaign.
    open("CampaignTwo_Menu", {.furthestOne = 3, .furthestTwo = 2, .recordsOne = {{1, 50}}, .recordsTwo = {{1, 99}}});
    EXPECT_FALSE(covered(2));
    EXPECT_TRUE(covered(3));
    EXPECT_EQ(record(1), "Best 01:39");
    EXPECT_FALSE(m.entityById("otherLock").activeSelf());
    tapAndRelease("OtherCampaignButton");
    ASSERT_TRUE(m.runUntilSceneChange(1));
    EXPECT_EQ(m.sceneName(), "CampaignOne_Menu");
}

// Starts from an empty store, so the level cannot depend on any progress.
TEST_F(MenuCampaign, TheEndlessLevelIsAlwaysOpen) {
    open("CampaignOne_Menu");
    tapAndRelease("EndlessButton");
    ASSERT_TRUE(m.runUntilSceneChange(1));
    EXPECT_EQ(m.sceneName(), "endless-01");
}

TEST_F(MenuCampaign, TheBackButtonAndTheBackKeyReturnToTheMainMenu) {
    open("CampaignOne_Menu");
    const double tapped = tapAndRelease("BackButton");
    ASSERT_TRUE(m.runUntilSceneChange(1));
    EXPECT_EQ(m.sceneName(), "menu");
    EXPECT_NEAR(m.lastChangeTime(), tapped + 0.15, menuFrameSeconds / 2);

    // Loads the other menu into the same world, which covers the back key there. The key gets a
    // single frame's time to change the scene, unlike the button with its pause of 0.15 s.
    m.loadScene("CampaignTwo_Menu");
    m.runFrames(2);
    m.input.press(Key::Escape);
    ASSERT_TRUE(m.runUntilSceneChange(menuFrameSeconds));
    EXPECT_EQ(m.sceneName(), "menu");
}

TEST_F(MenuCampaign, TheMenuRunsTheClockThatTheLevelLeftStopped) {
    // Set before the menu loads, as if a level had ended with its clock stopped; the menu has to
    // bring it back to 1 within its first two frames.
    m.world.time.timeScale = 0;
    open("CampaignOne_Menu");
    EXPECT_EQ(m.world.time.timeScale, 1);
}

// The menus show the gold times the levels give the results panel.
TEST(MenuCampaignData, EveryLevelsGoldTimeAndSceneMatchTheLevelItself) {
    // The gold times are stored twice, in the menu and in each level's scene, so a change to one
    // of them alone fails here.
    for (const char* menu : {"CampaignOne_Menu", "CampaignTwo_Menu"}) {
        MenuWorld m;
        m.loadScene(menu);
        const campaignLevelMenu* c = m.world.findComponent<campaignLevelMenu>();
        ASSERT_NE(c, nullptr) << menu;
        ASSERT_EQ(c->levelScenes.size(), 10u);
        for (size_t i = 0; i < c->levelScenes.size(); ++i) {
            // Adds the scene name to the failures of this pass, which would otherwise not tell
            // which of the ten levels is meant.
            SCOPED_TRACE(c->levelScenes[i]);
            EXPECT_GE(m.assets.buildIndexOf(c->levelScenes[i]), 0);
            // A new world per level, so findComponent can only meet the gold time of that level.
            // No frames run; the value is compared as it stands after loading.
            Assets assets(CROWN_SOURCE_ASSETS);
            World level(assets);
            std::vector<LoadIssue> issues;
            ASSERT_TRUE(loadSceneFile(level, assets.scenePath(c->levelScenes[i]), issues, {.wake = false}));
            const levelGoldTime* gold = level.findComponent<levelGoldTime>();
            ASSERT_NE(gold, nullptr);
            EXPECT_EQ(c->levelGoldSeconds[i], gold->goldTimeSeconds);
        }
    }
}

TEST(MenuCampaignData, TheCheckerNamesABrokenCampaignMenu) {
    // This test builds a plain World, so it registers the game's component types itself before
    // loading text that names one.
    registerGameComponents();
    Assets assets(CROWN_SOURCE_ASSETS);
    World world(assets);
    std::vector<LoadIssue> issues;
    // Loading must succeed although the values are wrong; judging them is left to
    // runComponentChecks, which adds to the same list. Campaign 3 is out of range, two scenes
    // stand where ten are needed and one has no name, and a gold time of 0 is below 1. The buttons
    // and the other menu are left out altogether.
    ASSERT_TRUE(loadSceneText(world, R"({"entities": [{"name": "CampaignMenu", "components": [
        {"type": "campaignLevelMenu", "fields": {"campaign": 3, "levelScenes": ["a", ""], "levelGoldSeconds": [0]}}]}]})",
                              "broken.json", issues, {.wake = false}));
    runComponentChecks(world, "broken.json", issues);
    std::vector<std::string> fields;
    for (auto& issue : issues) fields.push_back(issue.field + ": " + issue.reason);
    // Each expected text must be among the issues; further issues do not fail the test.
    for (const char* expected :
         {"campaign: must be 1 or 2", "levelScenes: has 2 entries; it needs one per level, 10",
          "levelButtons: has 0 entries; it needs one per level, 10", "levelScenes: has an empty scene name",
          "levelGoldSeconds: has 0; gold times are at least 1 s", "otherCampaignMenu: names no scene"})
        EXPECT_NE(std::find(fields.begin(), fields.end(), expected), fields.end()) << expected;
}

}  // namespace
}  // namespace crown
