// The duel's phone panel: the camera buttons, when the panel shows, the deploy switch and the selection switch,
// and its insertion into the battlefield on touch screens only.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "battleground/CamController.h"
#include "battleground/Mobile.h"
#include "battleground/Settings.h"
#include "crownBuildPaths.h"
#include "duel/GameUI.h"
#include "duel/InitializeGame.h"
#include "duel/MobileMultiplayer.h"
#include "platform/render/camera.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiEventTrigger.h"
#include "unitTestSupport.h"

namespace crown::test {
namespace {

using ::crown::test::PrintTo;

// Builds the surroundings the panel reads: a start banner, a play panel, a settings menu and a
// camera, all plain entities the tests can switch. The device is declared first because the
// members after it create entities in its world.
class DuelPhonePanel : public ::testing::Test {
protected:
    DuelDevice d{Role::client};
    Entity& eye = d.camera({0, 30, -30}, {});
    Entity& banner = *d.world.createEntity("Start banner");
    Entity& gamePanel = *d.world.createEntity("Game panel");
    Entity& settingsMenu = *d.world.createEntity("Settings menu");
    MobileMultiplayer* mobile = nullptr;
    // The speed is static and shared by every test in the program, so it is saved here, before
    // SetUp changes it, and put back in TearDown.
    float savedSpeed = CamController::movespeed;

    void SetUp() override {
        CamController::movespeed = 12;
        ::Settings::settingsMenu = &settingsMenu;
        // An open settings menu hides the buttons, so it starts closed.
        settingsMenu.setActive(false);
        Entity* starter = d.world.createEntity("Game initializer");
        InitializeGame* init = starter->add<InitializeGame>();
        init->setEnabled(false);  // only its banner matters here
        init->startUI = &banner;
        d.world.createEntity("Game UI")->add<GameUI>()->gamePanel = &gamePanel;
        // Spawned last, when the banner, the play panel and the settings menu it depends on are in
        // place.
        Entity* panel = d.world.spawn("duel/ui/mobileMultiplayer", {}, Quat::identity());
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->name(), "Mobile multiplayer");
        mobile = panel->get<MobileMultiplayer>();
        ASSERT_NE(mobile, nullptr);
        d.runFrames(1);
    }
    void TearDown() override {
        CamController::movespeed = savedSpeed;
        ::Settings::settingsMenu = nullptr;
    }
    // The group is switched off while the panel is hidden, so the search has to include hidden
    // entities.
    Entity* buttons() const { return d.world.findEvenHidden("Buttons"); }
    UiImage* image(const char* name) const { return d.world.findEvenHidden(name)->get<UiImage>(); }
};

struct HoldCase {
    const char* name;
    std::vector<const char*> held;
    // Signed counts of full steps; two held directions are summed, not scaled down to one step's
    // length.
    float right, up;  // camera steps along its own axes per frame
};

class DuelPhoneCameraButtons : public DuelPhonePanel, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(DuelPhoneCameraButtons, HeldButtonsMoveTheCameraAlongItsOwnAxesAndAddUp) {
    const HoldCase& c = GetParam();
    for (const char* direction : c.held) mobile->MoveCameraButtonDown(direction);
    const Vec3 start = eye.position();
    // The axes are taken from the camera before the frame, because a tilted camera's up is not the
    // world's up.
    const Vec3 right = eye.right(), up = eye.up();
    d.runFrames(1);
    const float step = CamController::movespeed * duelFrameSeconds;
    // For left and up together the factors are -1 and 1: at speed 12 the camera goes 12 *
    // duelFrameSeconds against its right axis and the same distance along its up axis.
    const Vec3 expected = start + right * (c.right * step) + up * (c.up * step);
    EXPECT_NEAR(distance(eye.position(), expected), 0, 1e-4);
    for (const char* direction : c.held) mobile->MoveCameraButtonUp(direction);
    // Compared exactly, without a tolerance, after three more frames: even a small leftover drift
    // would fail.
    const Vec3 released = eye.position();
    d.runFrames(3);
    EXPECT_EQ(eye.position(), released) << "released buttons move nothing";
}

// Opposite buttons cancel to zero, and an unknown direction such as "sideways" is accepted but
// moves nothing.
INSTANTIATE_TEST_SUITE_P(Table, DuelPhoneCameraButtons,
                         ::testing::Values(HoldCase{"Right", {"right"}, 1, 0}, HoldCase{"Left", {"left"}, -1, 0},
                                           HoldCase{"Up", {"up"}, 0, 1}, HoldCase{"Down", {"down"}, 0, -1},
                                           HoldCase{"LeftAndRightCancel", {"left", "right"}, 0, 0},
                                           HoldCase{"LeftAndUpDiagonally", {"left", "up"}, -1, 1},
                                           HoldCase{"UnknownText", {"sideways"}, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DuelPhonePanel, ThePanelShowsOnlyWhileTheDuelIsPlayed) {
    struct Step {
        const char* what;
        bool bannerShown, playing, settingsShown, panelShown;
    };
    // The buttons show for one combination only: banner down, play panel up, settings closed. Each
    // other row breaks one of these. All three flags are set in every row, so no row depends on
    // the one before it.
    const Step steps[] = {
        {"start banner up", true, true, false, false},
        {"playing", false, true, false, true},
        {"settings menu open", false, true, true, false},
        {"results panel (play panel hidden)", false, false, false, false},
    };
    for (const Step& s : steps) {
        banner.setActive(s.bannerShown);
        gamePanel.setActive(s.playing);
        settingsMenu.setActive(s.settingsShown);
        d.runFrames(1);
        EXPECT_EQ(buttons()->activeSelf(), s.panelShown) << s.what;
    }
}

TEST_F(DuelPhonePanel, TheDeploySwitchFlipsDeployModeAndIsRedWhileItIsOn) {
    // The flag is static, so the test first makes sure it starts on. Two toggles cover both
    // colours and leave it on again for the tests that follow.
    ASSERT_TRUE(MobileMultiplayer::deployMode);
    mobile->ToggleDeployMode();
    EXPECT_FALSE(MobileMultiplayer::deployMode);
    EXPECT_EQ(image("Deploy units button")->color, Color::white());
    mobile->ToggleDeployMode();
    EXPECT_TRUE(MobileMultiplayer::deployMode);
    EXPECT_EQ(image("Deploy units button")->color, Color::red());
}

TEST_F(DuelPhonePanel, TheSelectionSwitchShowsWhatATapDoes) {
    // Also a static flag: it starts off, and the second switch returns it to off.
    ASSERT_FALSE(MobileMultiplayer::selectionModeMove);
    mobile->SwitchSelectionMode();
    EXPECT_TRUE(MobileMultiplayer::selectionModeMove);
    EXPECT_EQ(image("Switch selection mode button")->sprite, mobile->moveUnits);
    mobile->SwitchSelectionMode();
    EXPECT_FALSE(MobileMultiplayer::selectionModeMove);
    EXPECT_EQ(image("Switch selection mode button")->sprite, mobile->selectUnits);
    // If both sprites were the same, the two picture checks above would pass without showing any
    // change.
    EXPECT_NE(mobile->moveUnits, mobile->selectUnits);
}

TEST_F(DuelPhonePanel, EachCameraButtonHoldsItsDirectionFromPressToRelease) {
    const std::pair<const char*, const char*> buttonsAndDirections[] = {
        {"Up button", "up"}, {"Down button", "down"}, {"Left button", "left"}, {"Right button", "right"}};
    for (const auto& [name, direction] : buttonsAndDirections) {
        Entity* button = d.world.findEvenHidden(name);
        ASSERT_NE(button, nullptr) << name;
        const auto* trigger = button->get<UiEventTrigger>();
        ASSERT_NE(trigger, nullptr) << name;
        // Exactly one handler each, because only entry 0 is invoked below and a second would go
        // unnoticed.
        ASSERT_EQ(trigger->onPress.size(), 1u) << name;
        ASSERT_EQ(trigger->onRelease.size(), 1u) << name;
        // Calls the stored handler directly, without a pointer event, so this checks the wiring in
        // the spawned panel: which method each button calls and with which direction.
        trigger->onPress[0].invoke();
        EXPECT_TRUE(mobile->isHeld(direction)) << name;
        trigger->onRelease[0].invoke();
        EXPECT_FALSE(mobile->isHeld(direction)) << name;
    }
}

TEST(DuelPhoneCamera, TheDuelsCameraFlagDrivesTheCameraControllersWhileThePanelLivesAndNoLonger) {
    DuelDevice d(Role::client);
    // Set before the panel is spawned, since this is the value the panel must give back when it
    // goes.
    Mobile::camEnabled = true;
    Entity* panel = d.world.spawn("duel/ui/mobileMultiplayer", {}, Quat::identity());
    ASSERT_NE(panel, nullptr);
    MobileMultiplayer::camEnabled = false;  // selection mode on
    // The duel's flag reaches the battle ground's flag in a frame, so each change is followed by
    // one.
    d.runFrames(1);
    EXPECT_FALSE(Mobile::camEnabled);
    MobileMultiplayer::camEnabled = true;
    d.runFrames(1);
    EXPECT_TRUE(Mobile::camEnabled);
    MobileMultiplayer::camEnabled = false;
    // Leaves the battle ground's flag off just before the panel is destroyed, so the true seen
    // afterwards can only come from the restoring. No frame follows the destroy, so it has to
    // happen within that call.
    d.runFrames(1);
    d.world.destroy(panel);
    EXPECT_TRUE(Mobile::camEnabled) << "the battle ground gets its own flag back";
    // The duel's own flag is still false here and static, so it is reset for later tests.
    MobileMultiplayer::resetSharedFlags();
}

struct ScreenCase {
    const char* name;
    int width, height;
};

class DuelPhonePanelLayout : public ::testing::TestWithParam<ScreenCase> {};

bool overlap(const ScreenRect& a, const ScreenRect& b) {
    // The comparisons are strict, so rectangles that only touch do not overlap: with spans 0 to
    // 100 and 100 to 200, 100 < 100 is false.
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

TEST_P(DuelPhonePanelLayout, TheButtonsLieOnTheScreenClearOfEachOtherAndOfTheDuelDisplay) {
    const ScreenCase& c = GetParam();
    DuelDevice d(Role::client);
    // The size is set before anything is spawned, and the frame below lays the widgets out for it.
    d.world.screen = {c.width, c.height};
    ASSERT_NE(d.world.spawn("duel/ui/gameUI", {}, Quat::identity()), nullptr);
    ASSERT_NE(d.world.spawn("duel/ui/mobileMultiplayer", {}, Quat::identity()), nullptr);
    d.runFrames(1);
    ASSERT_TRUE(d.world.findEvenHidden("Buttons")->activeSelf()) << "the panel shows during play";
    const char* const ours[] = {"Up button",    "Down button",         "Left button",
                                "Right button", "Deploy units button", "Switch selection mode button"};
    const char* const display[] = {"Gold box",  "Selection button",     "Bomb button",          "Troop panel",
                                   "Kill list", "Left castle strength", "Right castle strength"};
    // Holds the buttons already checked. Each new one is compared with those before it, so the six
    // buttons give 15 pairs, each tested once, plus 42 comparisons with the seven display widgets.
    std::vector<std::pair<std::string, ScreenRect>> placed;
    for (const char* name : ours) {
        const ScreenRect r = d.world.findEvenHidden(name)->get<UiRect>()->screenRect();
        EXPECT_GT(r.width, 0) << name;
        EXPECT_GE(r.x, 0) << name;
        EXPECT_GE(r.y, 0) << name;
        EXPECT_LE(r.xMax(), c.width) << name;
        EXPECT_LE(r.yMax(), c.height) << name;
        for (const auto& [other, rect] : placed) EXPECT_FALSE(overlap(r, rect)) << name << " covers " << other;
        for (const char* widget : display) {
            const Entity* e = d.world.findEvenHidden(widget);
            ASSERT_NE(e, nullptr) << widget;
            EXPECT_FALSE(overlap(r, e->get<UiRect>()->screenRect())) << name << " covers " << widget;
        }
        placed.emplace_back(name, r);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, DuelPhonePanelLayout,
                         ::testing::Values(ScreenCase{"Desktop1280x720", 1280, 720},
                                           ScreenCase{"Phone2340x1080", 2340, 1080},
                                           ScreenCase{"Portrait1080x2340", 1080, 2340}),
                         [](const auto& info) { return std::string(info.param.name); });

struct InsertCase {
    const char* name;
    bool touch;
    // Null loads the fixture file by its path; any other value is loaded as a scene by name.
    const char* scene;  // null: a battlefield of the smallest kind
    bool panel;
};

class DuelPhonePanelInsertion : public ::testing::TestWithParam<InsertCase> {};

TEST_P(DuelPhonePanelInsertion, OnlyATouchScreensBattlefieldGetsThePanel) {
    const InsertCase& c = GetParam();
    DuelDevice d(Role::client);
    // Has to be set before the load, because the panel is inserted as part of it.
    d.world.input.touchScreen = c.touch;
    const std::string fixture =
        (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/duel/battlefield.json").string();
    std::string error;
    ASSERT_TRUE(c.scene ? d.world.loadSceneNow(c.scene, error) : d.world.loadSceneFileNow(fixture, error)) << error;
    int panels = 0;
    // Counts the entities instead of looking one up, so a panel inserted twice would show as 2. No
    // frame has run yet, so the insertion must be complete when the load returns.
    for (const auto& e : d.world.allEntities())
        if (!e->isDestroyed() && e->name() == "Mobile multiplayer") ++panels;
    EXPECT_EQ(panels, c.panel ? 1 : 0);
    EXPECT_EQ(d.world.find("Mobile"), nullptr) << "the battle ground's panel stays out of the duel";
}

// Touch alone is not enough: the menu and the waiting room get no panel even on a touch screen.
INSTANTIATE_TEST_SUITE_P(Table, DuelPhonePanelInsertion,
                         ::testing::Values(InsertCase{"TouchBattlefield", true, nullptr, true},
                                           InsertCase{"DesktopBattlefield", false, nullptr, false},
                                           InsertCase{"TouchDuelBattlefield", true, "Battlefield", true},
                                           InsertCase{"DesktopDuelBattlefield", false, "Battlefield", false},
                                           InsertCase{"TouchMenu", true, "menu", false},
                                           InsertCase{"TouchWaitingRoom", true, "Waiting Room", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace crown::test
