// The three menus' buttons: the pressed-flat loads with their waits (2.5 s in the main menu and the mode
// selection, 0.5 s in the quit menu), the pages opened from the settings' addresses, sharing, quitting, what
// opening a menu switches on, and buttons whose scene is not in the build yet.
#include <gtest/gtest.h>

#include "menuTestSupport.h"
#include "navigation/nowLoading.h"
#include "platform/audio/audio.h"
#include "platform/core/entity.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/renderers.h"
#include "platform/settings/settings.h"

namespace crown {
namespace {

using test::menuFrameSeconds;
using test::MenuWorld;

// Plays a tap on the named button and returns the game time of its release, when the menu reads it.
double tapButton(MenuWorld& m, std::string_view name) {
    // The tap only queues a gesture: the first frame puts the mouse button down and the second
    // lets it up. After two frames the clock therefore stands at the release; after one the menu
    // would have seen a press alone.
    m.tap(name);
    m.runFrames(2);
    return m.world.time.time;
}

// `opens` is the scene expected after the tap, and `waitSeconds` is game time counted from the
// release, not from the press.
struct LoadCase {
    const char* menu;
    const char* button;
    const char* opens;
    double waitSeconds;
};

// Test names show the case, not the bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.menu << " " << c.button;
}

class MenuLoadButton : public ::testing::TestWithParam<LoadCase> {};

// The flat scale and the fade flag must be there on the release frame itself, before any of the
// wait has passed.
TEST_P(MenuLoadButton, PressesTheButtonFlatAndOpensItsSceneAfterTheWait) {
    const LoadCase& c = GetParam();
    MenuWorld m;
    m.loadScene(c.menu);
    m.runFrames(2);
    const double tapped = tapButton(m, c.button);
    EXPECT_EQ(m.entity(c.button).localScale(), (Vec3{6.8f, 0.001f, 2.2f}));
    // The world's constructor cleared this flag, so a true here can only have been set during this
    // test.
    EXPECT_TRUE(nowLoading::canFade);
    // The extra second lets a late load still happen, so that it fails below with its actual time
    // instead of here as no change at all.
    ASSERT_TRUE(m.runUntilSceneChange(c.waitSeconds + 1));
    EXPECT_EQ(m.sceneName(), c.opens);
    // Half a frame of tolerance pins the load to one frame: with a wait of 2.5 s it is due 150
    // frames after the release, and one frame more or less is off by about 0.0167 s against the
    // 0.0083 s allowed.
    EXPECT_NEAR(m.lastChangeTime(), tapped + c.waitSeconds, menuFrameSeconds / 2);
}

// These cases run on the repository's own assets, so each target scene has to be in its build
// list.
INSTANTIATE_TEST_SUITE_P(Menus, MenuLoadButton,
                         ::testing::Values(LoadCase{"menu", "MenuButton_01", "onoffselect", 2.5},
                                           LoadCase{"quit", "MenuButton_02", "menu", 0.5},
                                           LoadCase{"menu", "CampaignButton", "CampaignOne_Menu", 2.5},
                                           LoadCase{"onoffselect", "MenuButton_02", "levelselect", 2.5}));

// Holds the settings key and not the address, so a changed address needs no change here.
struct PageCase {
    const char* menu;
    const char* button;
    const char* settingsKey;
};

void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.menu << " " << c.button;
}

class MenuPageButton : public ::testing::TestWithParam<PageCase> {};

TEST_P(MenuPageButton, OpensItsAddressAtOnceAndTheMenuStays) {
    const PageCase& c = GetParam();
    MenuWorld m;
    m.loadScene(c.menu);
    m.runFrames(2);
    tapButton(m, c.button);
    // Read after the tap from the same global settings that the world's constructor loaded.
    const std::string address = Settings::global().getString(c.settingsKey);
    ASSERT_FALSE(address.empty()) << c.settingsKey << " is not in the settings";
    // Comparing the whole list also fails when the page is opened twice.
    EXPECT_EQ(m.os.openedAddresses, (std::vector<std::string>{address}));
    // The history may hold other clips, such as music, so the tap sound only has to be somewhere
    // in it. The cast to a reference throws if the world runs on another audio device.
    auto& played = dynamic_cast<SilentAudioDevice&>(m.world.audio()).history;
    EXPECT_TRUE(std::any_of(played.begin(), played.end(), [](auto& p) { return p.clip == "menu_tap"; }));
    // Three seconds outlast the longest wait of the load buttons, 2.5 s, so a delayed load would
    // be caught too.
    EXPECT_FALSE(m.runUntilSceneChange(3));
    EXPECT_FALSE(nowLoading::canFade);
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuPageButton,
                         ::testing::Values(PageCase{"menu", "MenuButton_02", "links.store"},
                                           PageCase{"menu", "MenuButton_03", "links.makerStore"},
                                           PageCase{"menu", "MenuButton_05", "links.privacyPolicy"},
                                           PageCase{"quit", "MenuButton_03", "links.store"},
                                           PageCase{"quit", "MenuButton_04", "links.otherProduct1"},
                                           PageCase{"quit", "MenuButton_05", "links.otherProduct2"},
                                           PageCase{"quit", "MenuButton_06", "links.makerRedirect"},
                                           PageCase{"quit", "MenuButton_07", "links.otherProduct3"}));

TEST(MenuShare, TheShareButtonOffersTheStoreAddressAtTheEndOfTheFrame) {
    MenuWorld m;
    m.loadScene("menu");
    m.runFrames(2);
    tapButton(m, "MenuButton_06");
    // The two frames of the tap are enough: the share is recorded by the end of the release frame.
    // The fatal check guards the indexing below.
    ASSERT_EQ(m.os.shares.size(), 1u);
    EXPECT_EQ(m.os.shares[0].subject, "Subject text");
    EXPECT_EQ(m.os.shares[0].text, Settings::global().getString("links.store"));
    EXPECT_EQ(m.os.shares[0].chooserTitle, "Share Via");
    EXPECT_FALSE(m.os.lastNotice().empty()) << "the player sees that something happened";
}

TEST(MenuQuit, TheQuitButtonAsksTheSystemToEndTheApp) {
    MenuWorld m;
    m.loadScene("quit");
    m.runFrames(2);
    tapButton(m, "MenuButton_01");
    // The recording OS services count the request, so the test process runs on and a repeated
    // request would show as 2.
    EXPECT_EQ(m.os.quitCount, 1);
    EXPECT_TRUE(m.os.quitRequested());
    EXPECT_TRUE(m.log.contains("Quit requested"));
}

class MenuOpening : public ::testing::TestWithParam<const char*> {};

TEST_P(MenuOpening, SwitchesTimeAndSoundBackOnAndKeepsTheScreenAwake) {
    MenuWorld m;
    // Each value is set to the opposite of what is expected, before the load, so the checks can't
    // pass on defaults.
    m.world.time.timeScale = 0;  // left paused by a level
    m.world.audio().setMasterVolume(0.2f);
    m.world.prefs().setInt("soundEnabled", 0);
    m.loadScene(GetParam());
    // No frame has run yet: these three must be restored by the load itself, while the screen
    // waits for the first tick.
    EXPECT_EQ(m.world.time.timeScale, 1);
    EXPECT_EQ(m.world.audio().masterVolume(), 1);
    EXPECT_EQ(m.world.prefs().getInt("soundEnabled"), 1);
    EXPECT_FALSE(m.os.screenAwake) << "the screen is held awake from the first tick";
    m.runFrames(1);
    EXPECT_TRUE(m.os.screenAwake);
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuOpening, ::testing::Values("menu", "onoffselect", "quit", "levelselect"));

TEST(MenuModeSelection, TheDuelButtonShowsAnAdvertAndHidesTheBannerBeforeItsLoad) {
    // Declared before the world so that it is destroyed after it; its destructor deletes the
    // folder the world's assets come from.
    const test::AssetsWithLaterScenes assets;
    MenuWorld m(assets.root);
    m.loadScene("onoffselect");
    m.runFrames(2);
    tapButton(m, "MenuButton_01");
    // Both calls are already recorded on the release frame, with the whole wait still ahead, and
    // their order matters.
    ASSERT_EQ(m.adverts.size(), 2u);
    EXPECT_EQ(m.adverts[0].operation, "ShowReelAd");
    EXPECT_EQ(m.adverts[1].operation, "BannerGizle");
    ASSERT_TRUE(m.runUntilSceneChange(2.5));
    EXPECT_EQ(m.sceneName(), "Start Menu");
}

// A scene missing from the build: its button gets the engine's one log line and the menu goes on working.
struct MissingCase {
    const char* button;
    const char* scene;
};

void PrintTo(const MissingCase& c, std::ostream* out) {
    *out << c.button << " " << c.scene;
}

class MenuMissingScene : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MenuMissingScene, GetsOneLogLineAndTheMenuGoesOn) {
    const MissingCase& c = GetParam();
    // Adds nothing and takes the one scene off the copied build list; the scene's own file stays
    // in the folder.
    const test::AssetsWithBuild without({}, {c.scene});
    MenuWorld m(without.root);
    m.loadScene("onoffselect");
    m.runFrames(2);
    Entity& button = m.entity(c.button);
    // Taken before the tap, which changes the scale, to have something to compare with once the
    // load is refused.
    const Vec3 authored = button.localScale();
    tapButton(m, c.button);
    // Runs out the button's full wait after the release, so the load has been tried and refused by
    // now.
    m.runSeconds(2.5);
    const std::string line = std::string("Scene \"") + c.scene + "\" is not in the build; staying in \"onoffselect\"";
    // A count of 1 also shows that the refused load is not tried again on each later frame.
    EXPECT_EQ(m.log.count(line), 1);
    EXPECT_EQ(m.sceneName(), "onoffselect");
    // The one change is the test's own load of the mode selection.
    EXPECT_EQ(m.world.sceneChanges().size(), 1u);
    EXPECT_TRUE(m.adverts.empty()) << "a refused load leaves the adverts as they were";
    // The button and the fade are checked one frame after the refusal, which gives the menu a tick
    // to restore them.
    m.runFrames(1);
    EXPECT_EQ(button.localScale(), authored) << "the button comes back up";
    Entity& fade = m.entityById("fade");
    EXPECT_EQ(fade.position(), (Vec3{0, -3, 0})) << "the screen is not left covered";
    EXPECT_EQ(fade.get<MeshRenderer>()->material.color.a, 0);

    // Leaving by the back key shows that the menu still reads input after the refusal and that a
    // later load is not blocked.
    m.input.hold(Key::Escape);
    ASSERT_TRUE(m.runUntilSceneChange(1));
    EXPECT_EQ(m.sceneName(), "menu");
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuMissingScene, ::testing::Values(MissingCase{"MenuButton_01", "Start Menu"}));

}  // namespace
}  // namespace crown
