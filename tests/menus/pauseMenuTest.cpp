// The pause menu of the campaign levels: the back key pauses and shows the panel (once: the key does nothing
// while paused), and the panel's four buttons resume, go home, replay and go to the level selection.
#include <gtest/gtest.h>

#include "menuTestSupport.h"
#include "menus/levelmenu.h"
#include "menus/musicPlayerAlwaysAlive.h"
#include "navigation/nowLoading.h"
#include "platform/core/entity.h"
#include "platform/render/camera.h"

namespace crown {
namespace {

using test::MenuWorld;

constexpr const char* level = "CampaignOne_Level_1";

// Every test of this fixture starts in a level that is already paused, with one advert shown by
// that pause.
class MenuPause : public ::testing::Test {
protected:
    void SetUp() override {
        m.loadScene(level);
        // Half a second of play first, so the clock has left zero before it is stopped.
        m.runFrames(30);
        // A press lasts one frame, so the key is up again by the second frame after it and a later
        // press counts as new.
        m.input.press(Key::Escape);
        m.runFrames(1);
    }
    // Frames go on and input is read while the clock stands still, so two frames finish a tap in
    // the pause as well.
    void tapButton(std::string_view name) {
        m.tap(name);
        m.runFrames(2);
    }
    // The lookup finds active entities only, so a hidden panel reads as absent.
    bool panelShown() { return m.world.find("PausePanel") != nullptr; }

    MenuWorld m;
};

TEST_F(MenuPause, TheBackKeyPausesTheGameAndShowsThePanelOnce) {
    EXPECT_EQ(m.world.time.timeScale, 0);
    EXPECT_TRUE(panelShown());
    // This one call comes from the pause in SetUp; the count must not move with the second key
    // press.
    EXPECT_EQ(m.callsOf("ShowReelAd"), 1);
    m.input.press(Key::Escape);
    m.runFrames(2);
    EXPECT_EQ(m.callsOf("ShowReelAd"), 1) << "the back key does nothing while paused";
    EXPECT_TRUE(panelShown());
}

TEST_F(MenuPause, ContinueRunsTheClockAgainAndHidesThePanel) {
    const double pausedAt = m.world.time.time;
    m.runFrames(30);
    // Exact equality is meant: with the time scale at 0 the thirty frames add nothing to the
    // clock.
    EXPECT_EQ(m.world.time.time, pausedAt);
    tapButton("ContinueButton");
    EXPECT_EQ(m.world.time.timeScale, 1);
    EXPECT_FALSE(panelShown());
    m.runFrames(30);
    EXPECT_GT(m.world.time.time, pausedAt);
    m.input.press(Key::Escape);
    m.runFrames(1);
    EXPECT_TRUE(panelShown()) << "the level can be paused again";
    // One advert from the pause in SetUp and one from this second pause.
    EXPECT_EQ(m.callsOf("ShowReelAd"), 2);
}

TEST_F(MenuPause, HomeShowsTheBannerAndOpensTheMenuWhichRunsTheClockAgain) {
    // Played frame by frame instead of with tapButton, to show that the press alone leaves the
    // level open and the release opens the menu.
    m.tap("HomeButton");
    m.runFrames(1);
    EXPECT_EQ(m.sceneName(), level);
    m.runFrames(1);
    EXPECT_EQ(m.sceneName(), "menu");
    EXPECT_EQ(m.callsOf("BannerGoster"), 1);
    EXPECT_EQ(m.world.time.timeScale, 1) << "the menu restores the time scale the pause left at 0";
}

TEST_F(MenuPause, ReplayShowsAnAdvertAndReloadsTheLevelByItsBuildIndex) {
    // Read before the tap, while the first run of the level is still the active scene.
    const int index = m.world.activeSceneIndex();
    tapButton("ReplayButton");
    // The first of the two belongs to the pause, the second to the replay.
    EXPECT_EQ(m.callsOf("ShowReelAd"), 2);
    // The level's first load and its reload. The name is the same both times, so only the count of
    // changes proves a reload.
    ASSERT_EQ(m.world.sceneChanges().size(), 2u);
    EXPECT_EQ(m.world.sceneChanges().back().name, level);
    EXPECT_EQ(m.world.sceneChanges().back().buildIndex, index);
}

TEST_F(MenuPause, LevelsShowsTheBannerAndOpensTheLevelSelectionWhichRunsTheClockAgain) {
    // The two frames of the tap suffice, as this button opens its scene without a wait.
    tapButton("LevelsButton");
    EXPECT_EQ(m.callsOf("BannerGoster"), 1);
    EXPECT_EQ(m.sceneName(), "levelselect");
    EXPECT_EQ(m.world.time.timeScale, 1) << "the level selection restores the time scale the pause left at 0";
}

// Goes through 21 levels, two campaigns of ten and the endless one, each in a world of its own.
TEST(MenuLevels, EveryCampaignLevelHasThePauseMenuOnItsCameraTheFadePlaneAndTheMusic) {
    std::vector<std::string> levels;
    for (const char* campaign : {"One", "Two"})
        for (int n = 1; n <= 10; ++n)
            levels.push_back(std::string("Campaign") + campaign + "_Level_" + std::to_string(n));
    levels.push_back("endless-01");
    for (const std::string& name : levels) {
        SCOPED_TRACE(name);
        MenuWorld m;
        m.loadScene(name);
        m.runFrames(1);
        int menus = 0, fades = 0;
        for (auto& e : m.world.allEntities()) {
            if (e->isDestroyed()) continue;
            if (auto* pause = e->get<levelmenu>()) {
                ++menus;
                // Fatal, because the next line follows the parent; a failure here also skips the
                // levels still to come.
                ASSERT_NE(e->parent(), nullptr);
                EXPECT_NE(e->parent()->get<Camera>(), nullptr) << "the panel moves with the camera";
                ASSERT_TRUE(pause->pausemenu);
                // Asks the panel itself, since a lookup by name would not tell a hidden panel from
                // one that doesn't exist.
                EXPECT_FALSE(pause->pausemenu->activeSelf()) << "hidden while playing";
            }
            if (e->get<nowLoading>()) ++fades;
        }
        // Exactly one of each: zero means the level lacks the piece, two that it was placed twice.
        EXPECT_EQ(menus, 1);
        EXPECT_EQ(fades, 1);
        EXPECT_EQ(m.musicPlayers(), 1);
    }
}

}  // namespace
}  // namespace crown
