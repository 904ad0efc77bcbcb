// The phone controls and the camera of the battle ground: the direction buttons and the two mode switches of
// the phone panel, the box the camera stays in, draggable windows, the panel a touch screen adds to every level,
// and the camera's gestures on a phone and its keys, wheel and mouse look at a desk.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "battleground/CamController.h"
#include "battleground/CameraBorderRestrict.h"
#include "battleground/Character.h"
#include "battleground/CharacterManager.h"
#include "battleground/Manager.h"
#include "battleground/Mobile.h"
#include "battleground/Settings.h"
#include "battleground/battlegroundBot.h"
#include "battleground/dragUI.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiSystem.h"
#include "soldierTestSupport.h"

namespace crown {
namespace {

using test::BattleWorld;
using test::PrintTo;

constexpr float near = 1e-3f;

void expectNear(Vec3 got, Vec3 want, float tolerance, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Input written frame by frame: each step fills one frame's snapshot.
class FrameScript final : public InputSource {
public:
    using Step = std::function<void(InputState&)>;
    void then(Step step) { steps.push_back(std::move(step)); }
    bool done() const { return steps.empty(); }
    void fill(InputState& s, World&) override {
        if (steps.empty()) return;
        Step step = std::move(steps.front());
        steps.pop_front();
        step(s);
    }

    // One finger from `from` to `to` in `moves` even steps, then lifted; the first finger is also the mouse's
    // left button, as on a phone.
    void fingerDrag(Vec2 from, Vec2 to, int moves) {
        then([from](InputState& s) {
            s.touches = {{0, from, {}, TouchPhase::Began}};
            s.mousePosition = from;
            s.mouseDown[mouseLeft] = s.mouseHeld[mouseLeft] = true;
        });
        for (int i = 1; i <= moves; ++i) {
            const Vec2 was = from + (to - from) * (static_cast<float>(i - 1) / static_cast<float>(moves));
            const Vec2 now = from + (to - from) * (static_cast<float>(i) / static_cast<float>(moves));
            then([was, now](InputState& s) {
                s.touches = {{0, now, now - was, TouchPhase::Moved}};
                s.mousePosition = now;
            });
        }
        then([to](InputState& s) {
            s.touches = {{0, to, {}, TouchPhase::Ended}};
            s.mouseHeld[mouseLeft] = false;
            s.mouseUp[mouseLeft] = true;
        });
    }

    // Two fingers either side of `centre`, from `fromGap` to `toGap` pixels apart.
    void pinch(Vec2 centre, float fromGap, float toGap, int moves) {
        auto at = [centre](float gap, float side) { return centre + Vec2{side * gap / 2, 0}; };
        then([=](InputState& s) {
            s.touches = {{0, at(fromGap, -1), {}, TouchPhase::Began}, {1, at(fromGap, 1), {}, TouchPhase::Began}};
        });
        for (int i = 1; i <= moves; ++i) {
            const float was = fromGap + (toGap - fromGap) * (static_cast<float>(i - 1) / static_cast<float>(moves));
            const float now = fromGap + (toGap - fromGap) * (static_cast<float>(i) / static_cast<float>(moves));
            then([=](InputState& s) {
                s.touches = {{0, at(now, -1), at(now, -1) - at(was, -1), TouchPhase::Moved},
                             {1, at(now, 1), at(now, 1) - at(was, 1), TouchPhase::Moved}};
            });
        }
        then([=](InputState& s) {
            s.touches = {{0, at(toGap, -1), {}, TouchPhase::Ended}, {1, at(toGap, 1), {}, TouchPhase::Ended}};
        });
    }

    void holdKey(Key key, int frames) {
        for (int i = 0; i < frames; ++i)
            then([key, first = i == 0](InputState& s) {
                s.keysHeld.set(static_cast<size_t>(key));
                if (first) s.keysDown.set(static_cast<size_t>(key));
            });
        then([key](InputState& s) {
            s.keysHeld.reset(static_cast<size_t>(key));
            s.keysUp.set(static_cast<size_t>(key));
        });
    }

    void mouseDrag(int button, Vec2 from, Vec2 to, int moves) {
        then([=](InputState& s) {
            s.mousePosition = from;
            s.mouseDown[button] = s.mouseHeld[button] = true;
        });
        for (int i = 1; i <= moves; ++i)
            then([=](InputState& s) {
                s.mousePosition = from + (to - from) * (static_cast<float>(i) / static_cast<float>(moves));
            });
        then([=](InputState& s) {
            s.mouseHeld[button] = false;
            s.mouseUp[button] = true;
        });
    }

    void wheel(float notches) {
        then([notches](InputState& s) { s.mouseScrollDelta = {0, notches}; });
    }

private:
    std::deque<Step> steps;
};

// The shared values as a fresh game has them, and the camera's speeds as the settings menu would set them.
// Round speeds the expectations below are worked out with.
void setTestSpeeds() {
    CamController::movespeed = 10;
    CamController::zoomSpeed = 2;
    CamController::mouseSensitivity = 0.2f;
    CamController::clampAngle = 30;
}

void resetShared() {
    Manager::StartMenu = nullptr;
    Manager::victory = false;
    Manager::gameOver = false;
    Mobile::camEnabled = true;
    Mobile::deployMode = true;
    Mobile::selectionModeMove = false;
    CharacterManager::selectionMode = false;
    setTestSpeeds();
}

// ---- The phone panel ------------------------------------------------------------------------------------

// The phone panel from its template over a camera, with the player's side on "Manager".
class PhonePanel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerGameComponents(); }

    void SetUp() override {
        resetShared();
        World& w = b.world;
        w.setInputSource(&script);
        eye = &b.camera({0, 40, -30}, {0, 0, 0});
        Entity* m = w.createEntity("Manager");
        characters = m->add<CharacterManager>();
        panel = w.spawn("battleground/ui/mobile", {}, Quat::identity());
        ASSERT_NE(panel, nullptr);
        mobile = panel->get<Mobile>();
        ASSERT_NE(mobile, nullptr);
        b.runFrames(1);
    }

    UiImage* imageOf(std::string_view name) const {
        Entity* e = b.world.findEvenHidden(name);
        return e ? e->get<UiImage>() : nullptr;
    }

    BattleWorld b;
    FrameScript script;
    Entity* eye = nullptr;
    Entity* panel = nullptr;
    Mobile* mobile = nullptr;
    CharacterManager* characters = nullptr;
};

struct HeldButtons {
    const char* name;
    std::vector<std::string> held;
    Vec3 along;  // in the camera's own axes: x right, y up
};

class DirectionButtons : public PhonePanel, public ::testing::WithParamInterface<HeldButtons> {};

TEST_P(DirectionButtons, MoveTheCameraAlongItsOwnAxesAtTheMoveSpeedAndOppositesCancel) {
    const HeldButtons& c = GetParam();
    const Vec3 start = eye->position();
    const Vec3 right = eye->right(), up = eye->up();
    for (const std::string& d : c.held) mobile->moveCameraButtonDown(d);
    b.runSeconds(0.5f);
    const Vec3 want = start + (right * c.along.x + up * c.along.y) * (0.5f * CamController::movespeed);
    expectNear(eye->position(), want, 0.05f, c.name);
    // Released, the camera stays where it is.
    for (const std::string& d : c.held) mobile->moveCameraButtonUp(d);
    const Vec3 stopped = eye->position();
    b.runSeconds(0.25f);
    expectNear(eye->position(), stopped, near, std::string(c.name) + " after release");
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectionButtons,
                         ::testing::Values(HeldButtons{"right", {"right"}, {1, 0, 0}},
                                           HeldButtons{"left", {"left"}, {-1, 0, 0}},
                                           HeldButtons{"up", {"up"}, {0, 1, 0}},
                                           HeldButtons{"down", {"down"}, {0, -1, 0}},
                                           HeldButtons{"left_and_right_cancel", {"left", "right"}, {0, 0, 0}},
                                           HeldButtons{"up_and_down_cancel", {"up", "down"}, {0, 0, 0}},
                                           HeldButtons{"all_four_cancel", {"up", "down", "left", "right"}, {}},
                                           HeldButtons{"left_and_up", {"left", "up"}, {-1, 1, 0}},
                                           HeldButtons{"unknown_direction", {"sideways"}, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhonePanel, AFingerHeldOnTheRightButtonMovesTheCameraUntilItLifts) {
    Entity* rightButton = b.world.findEvenHidden("Right button");
    ASSERT_NE(rightButton, nullptr);
    ASSERT_TRUE(rightButton->activeInHierarchy()) << "no start panel, no result: the controls are shown";
    const ScreenRect r = b.world.ui().screenRectOf(*rightButton);
    const Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    const Vec3 start = eye->position();
    script.then([&](InputState& s) { s.touches = {{0, centre, {}, TouchPhase::Began}}; });
    for (int i = 0; i < 30; ++i) script.then([&](InputState&) {});
    script.then([&](InputState& s) { s.touches = {{0, centre, {}, TouchPhase::Ended}}; });
    b.runFrames(32);
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(mobile->moveRight) << "the release reaches the button";
    const float moved = (eye->position() - start).length();
    EXPECT_NEAR(moved, 30 * test::battleFrameSeconds * CamController::movespeed, 0.2f);
    EXPECT_GT(dot(eye->position() - start, eye->right()), 0) << "to the right";
}

TEST_F(PhonePanel, ButtonsHideOverTheStartPanelTheResultsAndTheSettingsMenu) {
    Entity* buttons = b.world.findEvenHidden("Buttons");
    ASSERT_NE(buttons, nullptr);
    struct Step {
        const char* what;
        std::function<void()> set;
        bool shown;
    };
    Entity* start = b.world.createEntity("Start panel");
    Entity* settings = b.world.createEntity("Settings menu content");
    settings->setActive(false);
    ::Settings::settingsMenu = settings;
    const Step steps[] = {
        {"start panel up", [&] { Manager::StartMenu = start; }, false},
        {"match under way", [&] { start->setActive(false); }, true},
        {"settings menu open", [&] { settings->setActive(true); }, false},
        {"settings menu closed", [&] { settings->setActive(false); }, true},
        {"victory", [&] { Manager::victory = true; }, false},
        {"defeat", [&] { Manager::victory = false, Manager::gameOver = true; }, false},
        {"next match", [&] { Manager::gameOver = false; }, true},
    };
    for (const Step& s : steps) {
        s.set();
        b.runFrames(1);
        EXPECT_EQ(buttons->activeSelf(), s.shown) << s.what;
    }
    Manager::StartMenu = nullptr;
    ::Settings::settingsMenu = nullptr;
}

TEST_F(PhonePanel, SelectionOnTurnsDeployOffAndDeployOnEndsSelectionAndFreesTheCamera) {
    UiImage* deploy = imageOf("Deploy units button");
    ASSERT_NE(deploy, nullptr);
    EXPECT_EQ(deploy->color, Color::red()) << "deploy mode starts on";

    characters->selectCharacters();  // the selection button
    EXPECT_TRUE(CharacterManager::selectionMode);
    EXPECT_FALSE(Mobile::deployMode) << "selection on turns deploy off";
    EXPECT_FALSE(Mobile::camEnabled) << "the finger draws the rectangle, not the camera";
    EXPECT_EQ(deploy->color, Color::white());

    mobile->toggleDeployMode();  // the deploy switch
    EXPECT_TRUE(Mobile::deployMode);
    EXPECT_FALSE(CharacterManager::selectionMode) << "deploy on ends selection";
    EXPECT_TRUE(Mobile::camEnabled) << "and gives the camera back its gestures";
    EXPECT_EQ(deploy->color, Color::red());

    Mobile::camEnabled = false;
    mobile->toggleDeployMode();
    EXPECT_FALSE(Mobile::deployMode);
    EXPECT_TRUE(Mobile::camEnabled) << "deploy off frees the camera too";
    EXPECT_FALSE(CharacterManager::selectionMode);
}

TEST_F(PhonePanel, TheSelectionSwitchShowsWhatATapDoes) {
    UiImage* image = imageOf("Switch selection mode button");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->sprite, mobile->selectUnits);
    const bool expected[] = {true, false, true};
    for (bool move : expected) {
        mobile->switchSelectionMode();
        EXPECT_EQ(Mobile::selectionModeMove, move);
        EXPECT_EQ(image->sprite, move ? mobile->moveUnits : mobile->selectUnits);
    }
    EXPECT_FALSE(mobile->moveUnits.empty());
    EXPECT_NE(mobile->moveUnits, mobile->selectUnits);
}

TEST_F(PhonePanel, ANewPanelShowsTheModesTheLevelBeforeLeft) {
    Mobile::deployMode = false;
    Mobile::selectionModeMove = true;
    Entity* next = b.world.spawn("battleground/ui/mobile", {}, Quat::identity());
    ASSERT_NE(next, nullptr);
    Mobile* second = next->get<Mobile>();
    EXPECT_EQ(second->switchSelectionModeButton->get<UiImage>()->sprite, second->moveUnits);
}

// ---- The camera's box -----------------------------------------------------------------------------------

struct BorderCase {
    const char* name;
    Vec3 from;
    Vec3 to;
};

class CameraBorder : public ::testing::TestWithParam<BorderCase> {
protected:
    static void SetUpTestSuite() { registerGameComponents(); }
    BattleWorld b;
};

TEST_P(CameraBorder, HoldsXAndZInsideTheBoxAndKeepsTheHeight) {
    const BorderCase& c = GetParam();
    World& w = b.world;
    Entity& eye = b.camera(c.from, c.from + Vec3{0, -1, 1});
    auto* border = eye.add<CameraBorderRestrict>();
    auto mark = [&](const char* name, Vec3 at) {
        Entity* e = w.createEntity(name);
        e->setPosition(at);
        return e;
    };
    // The markers stand at any height: only their x or z counts.
    border->X1 = mark("X1", {-40, 5, 99});
    border->X2 = mark("X2", {40, -3, -99});
    border->Z1 = mark("Z1", {77, 0, -90});
    border->Z2 = mark("Z2", {-77, 20, -30});
    b.runFrames(1);
    expectNear(eye.position(), c.to, near, c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraBorder,
                         ::testing::Values(BorderCase{"inside", {10, 56, -50}, {10, 56, -50}},
                                           BorderCase{"left_of_x1", {-60, 56, -50}, {-40, 56, -50}},
                                           BorderCase{"right_of_x2", {70, 56, -50}, {40, 56, -50}},
                                           BorderCase{"behind_z1", {0, 56, -120}, {0, 56, -90}},
                                           BorderCase{"beyond_z2", {0, 56, 10}, {0, 56, -30}},
                                           BorderCase{"corner_low", {-99, 3, -99}, {-40, 3, -90}},
                                           BorderCase{"corner_high", {99, 140, 99}, {40, 140, -30}},
                                           BorderCase{"on_the_edge", {40, 56, -90}, {40, 56, -90}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraBorderMissing, ASideWithoutItsMarkerIsOpen) {
    registerGameComponents();
    BattleWorld b;
    Entity& eye = b.camera({-200, 30, 500}, {0, 0, 0});
    auto* border = eye.add<CameraBorderRestrict>();
    Entity* x2 = b.world.createEntity("X2");
    x2->setPosition({-250, 0, 0});
    border->X2 = x2;
    b.runFrames(1);
    expectNear(eye.position(), {-250, 30, 500}, near, "only x2 holds");
}

// ---- Draggable windows ----------------------------------------------------------------------------------

struct DragCase {
    DragObject which;
    const char* chosen;  // the entity whose rect the drag moves
    bool moves;          // a screen canvas at the root always covers the screen: its rect moves nothing
};

void PrintTo(const DragCase& c, std::ostream* out) {
    *out << "drag " << static_cast<int>(c.which) << " moves " << c.chosen;
}

class DraggableWindow : public ::testing::TestWithParam<DragCase> {
protected:
    static void SetUpTestSuite() { registerGameComponents(); }
};

TEST_P(DraggableWindow, DraggingMovesTheChosenElementByThePointersMovement) {
    const DragCase& c = GetParam();
    BattleWorld b;
    World& w = b.world;
    FrameScript script;
    w.setInputSource(&script);
    // Canvas > Window > Title (dragged) > Grip; the canvas is the root of the hierarchy.
    Entity* root = w.createEntity("Canvas");
    root->add<Canvas>()->matchWidthOrHeight = 1;
    auto widget = [&](const char* name, Entity* parent, Vec2 at, Vec2 size) {
        Entity* e = w.createEntity(name);
        e->setParent(parent, false);
        auto* r = e->add<UiRect>();
        r->anchoredPosition = at;
        r->sizeDelta = size;
        e->add<UiImage>();
        return e;
    };
    Entity* window = widget("Window", root, {0, 0}, {400, 300});
    Entity* title = widget("Title", window, {0, 120}, {400, 60});
    widget("Grip", title, {0, 0}, {40, 40});
    // The root gets a rect of its own, so that it too can be moved.
    root->add<UiRect>()->sizeDelta = {1280, 720};
    title->addComponent(classOf<dragUI>(), false);
    auto* drag = title->get<dragUI>();
    drag->dragObject = c.which;
    w.wakeComponent(drag);
    b.runFrames(1);
    ASSERT_NE(drag->dragged(), nullptr);
    EXPECT_EQ(&drag->dragged()->entity(), w.findEvenHidden(c.chosen));

    std::vector<std::pair<Entity*, ScreenRect>> before;
    for (Entity* e : {root, window, title, w.find("Grip")}) before.emplace_back(e, w.ui().screenRectOf(*e));
    const ScreenRect t = w.ui().screenRectOf(*title);
    // Pressed off the grip, in the title's left part, and dragged 150 px right and 60 down.
    const Vec2 from{t.x + 20, t.y + t.height / 2};
    const Vec2 by{150, -60};
    script.mouseDrag(mouseLeft, from, from + by, 6);
    b.runFrames(8);
    for (auto& [e, was] : before) {
        const ScreenRect now = w.ui().screenRectOf(*e);
        // Whatever lies inside the moved element moves with it.
        bool inside = false;
        for (Entity* p = e; p && c.moves; p = p->parent())
            if (p->name() == c.chosen) inside = true;
        const Vec2 want = inside ? by : Vec2{};
        EXPECT_NEAR(now.x - was.x, want.x, 0.5f) << e->name();
        EXPECT_NEAR(now.y - was.y, want.y, 0.5f) << e->name();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DraggableWindow,
                         ::testing::Values(DragCase{DragObject::thisObject, "Title", true},
                                           DragCase{DragObject::parentObject, "Window", true},
                                           DragCase{DragObject::childObject, "Grip", true},
                                           DragCase{DragObject::rootObject, "Canvas", false}),
                         [](const auto& info) { return std::string(info.param.chosen); });

// ---- A level on a touch screen and at a desk ------------------------------------------------------------

// A level of the game loaded and its match started, as the start button does.
struct LevelRun {
    explicit LevelRun(const char* scene, bool touch) {
        resetShared();
        World& w = b.world;
        w.setInputSource(&script);
        w.input.touchScreen = touch;
        std::string error;
        loaded = w.loadSceneNow(scene, error);
        EXPECT_TRUE(loaded) << error;
        Entity* manager = w.find("Manager");
        eye = w.mainCamera() ? &w.mainCamera()->entity() : nullptr;
        cam = eye ? eye->get<CamController>() : nullptr;
        loaded = loaded && manager && cam;
        EXPECT_TRUE(loaded) << scene << ": a match manager and a camera with its controller";
        if (!loaded) return;
        b.runFrames(1);   // the first tick puts up the start panel
        setTestSpeeds();  // over the ones the level's settings menu loaded on that tick
        manager->get<Manager>()->startGame();
        b.runSeconds(2);  // the start panel fades away
    }
    ~LevelRun() { Manager::StartMenu = nullptr; }

    // The point of the field (y = 0) under a screen point.
    Vec3 fieldUnder(Vec2 screenPoint) const {
        const Ray ray = b.world.mainCamera()->screenPointToRay(screenPoint);
        return ray.point(-ray.origin.y / ray.direction.y);
    }

    // Plays the script out, at most `frames` frames, and one frame more.
    void play(int frames) {
        for (int i = 0; i < frames && !script.done(); ++i) b.runFrames(1);
        b.runFrames(1);
    }

    BattleWorld b;
    FrameScript script;
    bool loaded = false;
    Entity* eye = nullptr;
    CamController* cam = nullptr;
};

class LevelCamera : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerGameComponents(); }
};

TEST_F(LevelCamera, ATouchScreenAddsThePhonePanelBeforeTheLevelIsCreatedAndADeskDoesNot) {
    struct Case {
        bool touch;
        bool panel;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        BattleWorld world;
        world.world.input.touchScreen = c.touch;
        std::string error;
        ASSERT_TRUE(world.world.loadSceneNow("scene3", error)) << error;
        std::vector<Entity*> panels;
        for (const auto& e : world.world.allEntities())
            if (!e->isDestroyed() && e->name() == "Mobile") panels.push_back(e.get());
        ASSERT_EQ(panels.size(), c.panel ? 1u : 0u) << "touch " << c.touch;
        if (c.panel) {
            EXPECT_NE(panels[0]->get<Mobile>(), nullptr);
        }
        // The camera carries its controller and its box either way, from the same level file.
        Entity* eye = &world.world.mainCamera()->entity();
        EXPECT_NE(eye->get<CamController>(), nullptr);
        auto* border = eye->get<CameraBorderRestrict>();
        ASSERT_NE(border, nullptr);
        for (auto [ref, name] :
             {std::pair{&border->X1, "Camera border X1"}, std::pair{&border->X2, "Camera border X2"},
              std::pair{&border->Z1, "Camera border Z1"}, std::pair{&border->Z2, "Camera border Z2"}})
            EXPECT_EQ(ref->get(), world.world.findEvenHidden(name)) << name;
    }
}

TEST_F(LevelCamera, TheLevelsDeploymentSeesThePanelWhenItIsCreated) {
    // A level whose units are dragged onto the field keeps that on a phone only: the deployment decides when
    // it is created, so the panel must be there by then.
    for (bool touch : {true, false}) {
        BattleWorld world;
        world.world.input.touchScreen = touch;
        std::string error;
        const std::string level =
            (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/phone/dragDeployLevel.json")
                .string();
        ASSERT_TRUE(world.world.loadSceneFileNow(level, error)) << error;
        Entity* manager = world.world.find("Manager");
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->get<CharacterManager>()->mobileDragInput, touch) << "touch " << touch;
    }
}

TEST_F(LevelCamera, OneFingerDragsTheFieldUnderItAndATapLeavesTheCameraAlone) {
    LevelRun t("scene1", true);
    ASSERT_TRUE(t.loaded);
    Mobile::deployMode = false;  // nothing is deployed under the finger
    const Vec3 start = t.eye->position();
    // A tap that wobbles a few pixels does not move the camera.
    t.script.fingerDrag({640, 400}, {645, 403}, 3);
    t.play(10);
    expectNear(t.eye->position(), start, near, "a tap");
    // The field point under the finger where it landed is under it where it lifts.
    const Vec2 from{640, 420}, to{560, 330};
    const Vec3 held = t.fieldUnder(from);
    t.script.fingerDrag(from, to, 12);
    t.play(20);
    const Vec3 now = t.fieldUnder(to);
    EXPECT_NEAR(now.x, held.x, 0.05f);
    EXPECT_NEAR(now.z, held.z, 0.05f);
    EXPECT_NEAR(t.eye->position().y, start.y, near) << "a drag keeps the height";
    EXPECT_GT((t.eye->position() - start).length(), 5) << "the drag moved the camera";
}

TEST_F(LevelCamera, FingerGesturesStandAsideForSelectionForControlsAndAtADesk) {
    struct Case {
        const char* name;
        bool touch;
        std::function<void(LevelRun&)> before;
        Vec2 from;
    };
    const Case cases[] = {
        {"selection mode",
         true,
         [](LevelRun& t) { t.b.world.find("Manager")->get<CharacterManager>()->selectCharacters(); },
         {640, 420}},
        {"camera gestures off", true, [](LevelRun&) { Mobile::camEnabled = false; }, {640, 420}},
        // The unit panel along the foot of the screen takes the finger that lands on it.
        {"landing on the unit panel", true, [](LevelRun&) {}, {640, 40}},
        {"desk", false, [](LevelRun&) {}, {640, 420}},
    };
    for (const Case& c : cases) {
        LevelRun t("scene1", c.touch);
        ASSERT_TRUE(t.loaded);
        Mobile::deployMode = false;
        c.before(t);
        const Vec3 start = t.eye->position();
        t.script.fingerDrag(c.from, c.from + Vec2{-80, 200}, 12);
        t.play(20);
        expectNear(t.eye->position(), start, near, c.name);
    }
}

TEST_F(LevelCamera, TwoFingersPinchToZoomAlongTheViewWithinTheHeights) {
    LevelRun t("scene1", true);
    ASSERT_TRUE(t.loaded);
    Entity* eye = t.eye;
    FrameScript& script = t.script;
    const Vec3 start = eye->position();
    const Vec3 forward = eye->forward();
    // 180 pixels wider at a notch of 36 pixels (a twentieth of 720): five notches at zoom speed 2.
    script.pinch({640, 400}, 200, 380, 9);
    t.play(15);
    expectNear(eye->position(), start + forward * 10.0f, 0.05f, "spread: nearer");
    script.pinch({640, 400}, 380, 200, 9);
    t.play(15);
    expectNear(eye->position(), start, 0.05f, "pinched back");
    // However far the fingers spread, the camera stops at its lowest height.
    script.pinch({640, 360}, 40, 1600, 20);
    t.play(30);
    EXPECT_NEAR(eye->position().y, t.cam->lowestHeight, 0.05f);
}

TEST_F(LevelCamera, TheBoxHoldsADragAndTheButtonsOnAPhone) {
    LevelRun t("scene1", true);
    ASSERT_TRUE(t.loaded);
    Mobile::deployMode = false;
    const CameraBorderRestrict* border = t.eye->get<CameraBorderRestrict>();
    const float x2 = border->X2->position().x;
    // The field dragged far to the left: the camera goes right until the box stops it.
    for (int i = 0; i < 6; ++i) t.script.fingerDrag({1000, 400}, {200, 400}, 8);
    t.play(80);
    EXPECT_NEAR(t.eye->position().x, x2, near);
    Mobile* mobile = t.b.world.find("Mobile")->get<Mobile>();
    mobile->moveCameraButtonDown("right");
    t.b.runSeconds(1);
    EXPECT_NEAR(t.eye->position().x, x2, near) << "the right button, held at the edge";
}

TEST_F(LevelCamera, AtADeskKeysMoveOverTheFieldTheWheelZoomsAndTheMouseLooksWithinItsLimit) {
    LevelRun t("scene1", false);
    ASSERT_TRUE(t.loaded);
    Entity* eye = t.eye;
    const CamController* cam = t.cam;
    FrameScript& script = t.script;
    auto play = [&t](int frames) { t.play(frames); };
    const Vec3 start = eye->position();
    // W for half a second at 10 units a second: 5 units ahead over the field, the height kept.
    script.holdKey(Key::W, 30);
    play(40);
    expectNear(eye->position(), start + Vec3{0, 0, 5}, 0.05f, "W");
    script.holdKey(Key::A, 30);
    play(40);
    expectNear(eye->position(), start + Vec3{-5, 0, 5}, 0.05f, "A");
    const Vec3 beforeWheel = eye->position();
    script.wheel(3);
    play(2);
    expectNear(eye->position(), beforeWheel + eye->forward() * 6.0f, 0.05f, "three notches at zoom speed 2");

    const Vec3 startAngles = eye->localEulerAngles();
    // 50 pixels right at 0.2 degrees a pixel: 10 degrees of yaw; the middle button does the same.
    script.mouseDrag(mouseRight, {600, 300}, {650, 300}, 5);
    play(8);
    EXPECT_NEAR(cam->lookOffset().y, 10, 0.01f);
    EXPECT_NEAR(eye->localEulerAngles().y, std::fmod(startAngles.y + 10, 360.0f), 0.05f);
    // Far to the right and up: held at the limit of 30 degrees either way.
    script.mouseDrag(mouseMiddle, {600, 300}, {1200, 700}, 10);
    play(14);
    EXPECT_NEAR(cam->lookOffset().y, 30, 0.01f);
    EXPECT_NEAR(cam->lookOffset().x, -30, 0.01f);
    EXPECT_NEAR(eye->localEulerAngles().x, cam->rotationX - 30, 0.05f);
    // A drag with the left button is the game's, not the look's.
    script.mouseDrag(mouseLeft, {600, 300}, {300, 300}, 5);
    play(8);
    EXPECT_NEAR(cam->lookOffset().y, 30, 0.01f);
}

TEST_F(LevelCamera, TheKeysStopAtTheBoxAtADesk) {
    LevelRun t("scene1", false);
    ASSERT_TRUE(t.loaded);
    const CameraBorderRestrict* border = t.eye->get<CameraBorderRestrict>();
    const float height = t.eye->position().y;
    t.script.holdKey(Key::S, 600);  // ten seconds back at 10 units a second: far past the box
    t.play(610);
    EXPECT_NEAR(t.eye->position().z, border->Z1->position().z, near);
    EXPECT_NEAR(t.eye->position().y, height, near) << "the height stays";
}

TEST_F(LevelCamera, TheBotPlaysAPhoneLevelWithAFingerAndItsSoldiersTakeItsMoveOrders) {
    resetShared();
    BattleWorld b;
    World& w = b.world;
    w.input.touchScreen = true;
    std::string error;
    ASSERT_TRUE(w.loadSceneNow("scene5", error)) << error;
    BattlegroundBot bot(w);
    w.setInputSource(&bot);
    const Vec3 start = w.mainCamera()->entity().position();
    int mostGoing = 0;
    std::vector<Entity*> knights;
    // A minute of the match: long enough for the bot to deploy, select and send soldiers back to its line.
    for (int frame = 0; frame < 60 * 70 && bot.matchResult() == "undecided"; ++frame) {
        b.runFrames(1);
        w.findAllWithTag("Knight", knights);
        int going = 0;
        for (Entity* k : knights)
            if (const Character* c = k->get<Character>(); c && c->goingToClickedPos) ++going;
        mostGoing = std::max(mostGoing, going);
    }
    const BattlegroundBot::Counts& counts = bot.counts();
    EXPECT_GT(counts.unitsDeployed, 0);
    EXPECT_GT(counts.moveOrders, 0);
    EXPECT_GT(mostGoing, 0) << "the taps after the move switch are move orders";
    EXPECT_FALSE(Mobile::selectionModeMove) << "the switch is left on drawing selections";
    expectNear(w.mainCamera()->entity().position(), start, near, "the bot's taps never drag the field");
}

}  // namespace
}  // namespace crown
