// The back key and the back buttons: the back-to-menu component's held key with its advert on every tick and
// its half-second wait, the back button's tap and click sound, its back key loading at once, and the back key
// of the three menus (quit menu from the main menu, the main menu from the mode selection, nothing in the quit
// menu).
#include <gtest/gtest.h>

#include "menuTestSupport.h"
#include "navigation/nowLoading.h"
#include "platform/audio/audio.h"
#include "platform/core/entity.h"

namespace crown {
namespace {

using test::menuFrameSeconds;
using test::MenuWorld;

constexpr const char* camera =
    R"({"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [0, 10, 0], "rotation": [90, 0, 0],
        "components": [{"type": "Camera", "fields": {"orthographic": true, "orthographicSize": 6}}]})";

std::string box(const std::string& name, float x, const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "scale": [2, 0.3, 1], "components": [{"type": "BoxCollider"}, {"type": "AudioSource"})" + extra +
           "]}";
}

std::vector<std::string> clipsPlayed(World& world) {
    std::vector<std::string> clips;
    for (auto& p : dynamic_cast<SilentAudioDevice&>(world.audio()).history) clips.push_back(p.clip);
    return clips;
}

TEST(MenuBackKey, HoldingItWithTheBackToMenuComponentCallsTheAdvertEveryTickAndOpensTheMenuHalfASecondLater) {
    MenuWorld m;
    m.loadText(std::string(R"({"entities": [)") + camera +
               R"(, {"name": "Back", "components": [{"type": "AudioSource"},
                     {"type": "BACKTOMENU", "fields": {"menuTapSfx": "menu_tap"}}]}]})");
    m.runFrames(3);
    m.input.hold(Key::Escape);
    m.runFrames(1);
    const double firstTick = m.world.time.time;
    EXPECT_TRUE(nowLoading::canFade);
    EXPECT_EQ(clipsPlayed(m.world), (std::vector<std::string>{"menu_tap"})) << "a playing tap is not restarted";
    m.runFrames(9);
    m.input.release();
    EXPECT_EQ(m.callsOf("ShowReelAd"), 10);
    ASSERT_TRUE(m.runUntilSceneChange(1));
    EXPECT_EQ(m.sceneName(), "menu");
    EXPECT_NEAR(m.lastChangeTime(), firstTick + 0.5, menuFrameSeconds / 2);
}

class MenuBackButton : public ::testing::Test {
protected:
    void SetUp() override {
        m.loadText(std::string(R"({"entities": [)") + camera + ", " +
                   box("BackButton", 0,
                       R"(, {"type": "backToButton", "fields": {"backTo": "menu", "menuClickSfx": "menu_click"}})") +
                   ", " + box("Other", 4) + "]}");
        m.runFrames(2);
    }
    // Plays a tap and returns the game time of its release.
    double tapAndRelease(std::string_view name) {
        m.tap(name);
        m.runFrames(2);
        return m.world.time.time;
    }
    MenuWorld m;
};

TEST_F(MenuBackButton, ATapOnTheButtonClicksAndLoadsItsSceneAfterAShortPause) {
    const double released = tapAndRelease("BackButton");
    EXPECT_EQ(clipsPlayed(m.world), (std::vector<std::string>{"menu_click"}));
    ASSERT_TRUE(m.runUntilSceneChange(1));
    EXPECT_EQ(m.sceneName(), "menu");
    EXPECT_NEAR(m.lastChangeTime(), released + 0.15, menuFrameSeconds / 2);
}

TEST_F(MenuBackButton, AFingerLiftingOnTheButtonCountsAsATap) {
    m.input.touchAt(m.screenPointOf("BackButton"));
    m.runFrames(2);
    EXPECT_TRUE(m.runUntilSceneChange(1));
    EXPECT_EQ(m.sceneName(), "menu");
}

TEST_F(MenuBackButton, TapsElsewhereChangeNothing) {
    tapAndRelease("Other");
    m.tapPoint({5, 5});  // a corner with nothing under it
    m.runFrames(2);
    EXPECT_FALSE(m.runUntilSceneChange(1));
    EXPECT_TRUE(clipsPlayed(m.world).empty());
}

TEST_F(MenuBackButton, TheBackKeyLoadsAtOnceWithoutSoundOrFade) {
    m.input.press(Key::Escape);
    ASSERT_TRUE(m.runUntilSceneChange(menuFrameSeconds));
    EXPECT_EQ(m.sceneName(), "menu");
    for (auto& c : clipsPlayed(m.world)) EXPECT_NE(c, "menu_click");
    EXPECT_FALSE(nowLoading::canFade);
    EXPECT_TRUE(m.adverts.empty());
}

struct HeldBackKeyCase {
    const char* scene;
    const char* opens;  // empty: the key does nothing there
    int advertsPerTick;
};

// Test names show the case, not the bytes of the struct.
void PrintTo(const HeldBackKeyCase& c, std::ostream* out) {
    *out << c.scene << " opens " << (*c.opens ? c.opens : "nothing");
}

class MenuHeldBackKey : public ::testing::TestWithParam<HeldBackKeyCase> {};

TEST_P(MenuHeldBackKey, OpensItsSceneHalfASecondAfterTheFirstTickOfTheHold) {
    const HeldBackKeyCase& c = GetParam();
    MenuWorld m;
    m.loadScene(c.scene);
    m.runFrames(3);
    m.input.hold(Key::Escape);
    m.runFrames(1);
    const double firstTick = m.world.time.time;
    m.runFrames(4);
    m.input.release();
    EXPECT_EQ(m.callsOf("ShowReelAd"), 5 * c.advertsPerTick);
    bool changed = m.runUntilSceneChange(2);
    if (!*c.opens) {
        EXPECT_FALSE(changed) << "the back key does nothing in " << c.scene;
        return;
    }
    ASSERT_TRUE(changed);
    EXPECT_EQ(m.sceneName(), c.opens);
    EXPECT_NEAR(m.lastChangeTime(), firstTick + 0.5, menuFrameSeconds / 2);
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuHeldBackKey,
                         ::testing::Values(HeldBackKeyCase{"menu", "quit", 0},
                                           HeldBackKeyCase{"onoffselect", "menu", 1}, HeldBackKeyCase{"quit", "", 0},
                                           HeldBackKeyCase{"levelselect", "menu", 0}));

}  // namespace
}  // namespace crown
