// The battle-ground bot: its hand plays gestures into the input snapshot frame by frame, it finds where on the
// screen a widget, a 3D thing and the ground can be tapped (and where they cannot), it is the bot chosen for
// battle levels and the level selection, and on a small match screen it presses start, picks units by their
// buttons, deploys them with taps that the level itself sees, and leaves the victory panel.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "battleground/CharacterManager.h"
#include "battleground/battlegroundBot.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/world.h"
#include "platform/input/tapFinder.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/render/camera.h"
#include "platform/run/bots.h"
#include "platform/scene/assets.h"
#include "platform/scene/sceneLoader.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiSystem.h"

namespace crown {

// Stands in for the match: its buttons' bindings land here, and a left press on the ground that is not over
// the interface deploys the chosen unit under "Characters", as the level's deployment does.
class BotProbe : public Component {
    CROWN_COMPONENT(BotProbe)
public:
    int32_t starts = 0;
    int32_t leaves = 0;
    int32_t victoryAfter = 0;  // deployments after which the victory panel shows; 0 never
    // The last entry is the current choice, and the list is never cleared, so it also serves as
    // the record of button presses. While it is empty, presses on the ground deploy nothing.
    std::vector<int32_t> selected;
    std::vector<Vec3> deployedAt;
    std::vector<std::string> tapped;  // the entities this frame's tap ray hit, frame after frame

    // Time stands still until startGame() runs, so a bot that never presses the start button
    // leaves the match frozen. The 500 gold replaces the zero set by the fixture.
    void start() override {
        world().time.timeScale = 0;
        CharacterManager::gold = 500;
    }
    // The panel is optional, so scenes without one can use this component as well.
    void startGame() {
        ++starts;
        world().time.timeScale = 1;
        if (Entity* panel = world().find("Start panel")) panel->setActive(false);
    }
    // The panel stays up after the press, so a second press would be counted too. A test that
    // expects exactly one leave also holds the bot to pressing once.
    void endGame() { ++leaves; }
    void selectUnit(int32_t unit) { selected.push_back(unit); }
    void update() override {
        Ray ray;
        RaycastHit hit;
        // Recorded before the checks below, so a tap on a 3D thing is noted even when no unit is
        // chosen. The level selection test relies on this.
        if (Entity* e = tappedEntity(world(), ray, hit)) tapped.push_back(e->name());
        const InputState& input = world().input;
        // A press on a unit button must not also deploy on the ground behind it, hence the
        // interface check. The empty check also guards the selected.back() calls further down.
        if (!input.getMouseButtonDown(mouseLeft) || input.pointerOverInterface || selected.empty()) return;
        Camera* camera = world().mainCamera();
        if (!camera || !world().raycast(camera->screenPointToRay(input.mousePosition), 1000, hit)) return;
        // The ray stops at the first thing it meets, so a press on a wall or a unit in front of
        // the ground deploys nothing.
        if (!hit.entity->compareTag("Battle ground")) return;
        // These prices have to agree with the labels that matchScreen() puts on the buttons: 100
        // for unit 0 and 250 for unit 1.
        const int price = selected.back() == 0 ? 100 : 250;
        // Checked before anything is created, so a deployment that cannot be paid for leaves gold,
        // entities and records as they were. With 500 gold, two units at 250 pass and a third is
        // refused.
        if (CharacterManager::gold < price) return;
        CharacterManager::gold -= price;
        // The name matters to the test: it expects the bot's tally by kind to use "Champion" as
        // its key.
        Entity* unit = world().createEntity(selected.back() == 0 ? "Footman" : "Champion");
        unit->setParent(world().find("Characters"), false);
        unit->setPosition(hit.point);
        deployedAt.push_back(hit.point);
        // Freezes time again and shows the panel in the same frame as the deciding deployment.
        // Zero switches this off.
        if (victoryAfter > 0 && static_cast<int>(deployedAt.size()) >= victoryAfter) {
            world().time.timeScale = 0;
            if (Entity* panel = world().findByFileId("Victory panel")) panel->setActive(true);
        }
    }
};

// The strings are the names that the buttons' onClick bindings use, so they must match the method
// names passed to button(). The data members are not declared here; the tests read and set them
// directly in C++.
void BotProbe::declare(ClassBuilder<BotProbe>& b) {
    b.method("startGame", &BotProbe::startGame)
        .method("endGame", &BotProbe::endGame)
        .method("selectUnit", &BotProbe::selectUnit);
}

namespace {

// A fixed step makes a run independent of the machine's speed: 600 frames are 10 seconds of frame
// time, 60 frames are one.
constexpr float frameSeconds = 1.0f / 60;

// Writes the pair as a JSON array. std::to_string prints six decimals, so 0.08 becomes 0.080000.
std::string vec2(Vec2 v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + "]";
}

// A widget anchored at a point of its parent (fractions), its pivot in its middle, `size` canvas units.
std::string widget(const std::string& name, Vec2 anchor, Vec2 size, const std::string& components,
                   const std::string& children = "", bool active = true) {
    // Both anchors are the same point, so the widget does not stretch with its parent and
    // sizeDelta is its whole size. The id equals the name, which lets the tests fetch it with
    // entity(name).
    return R"({"id": ")" + name + R"(", "name": ")" + name + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "components": [{"type": "UiRect", "fields": {"anchorMin": )" + vec2(anchor) + R"(, "anchorMax": )" +
           vec2(anchor) + R"(, "sizeDelta": )" + vec2(size) + "}}" + (components.empty() ? "" : ", " + components) +
           "]" + (children.empty() ? "" : R"(, "children": [)" + children + "]") + "}";
}

// Anchors at opposite corners with a zero sizeDelta make the panel fill its parent at any screen
// size. Names double as ids here too, so they must be unique within a scene.
std::string panel(const std::string& name, const std::string& children, bool active = true) {
    return R"({"id": ")" + name + R"(", "name": ")" + name + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "components": [{"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}])" +
           (children.empty() ? "" : R"(, "children": [)" + children + "]") + "}";
}

// The binding points at the id "manager", so a scene with such a button also needs an entity with
// that id that carries the bound method.
std::string button(const std::string& name, Vec2 anchor, Vec2 size, const std::string& method,
                   const std::string& argument = "", const std::string& label = "") {
    // The argument is written as a JSON string even for selectUnit, which takes a number. It is
    // left out altogether for methods without a parameter.
    const std::string binding = R"({"target": "manager", "method": ")" + method + R"(")" +
                                (argument.empty() ? "" : R"(, "argument": ")" + argument + R"(")") + "}";
    // The label is a child with its own id derived from the button's, so several labelled buttons
    // can share a scene although each label is named "Text".
    const std::string text =
        label.empty() ? ""
                      : R"({"id": ")" + name +
                            R"(-label", "name": "Text", "components": [{"type": "UiText", "fields": {"text": ")" +
                            label + R"("}}]})";
    return widget(name, anchor, size,
                  R"({"type": "UiImage"}, {"type": "UiButton", "fields": {"onClick": [)" + binding + "]}}", text);
}

// From 20 up and 20 back, a downward tilt of 45 degrees points straight at the origin. The world
// point (0, 0, 0) therefore shows in the middle of the screen, which several expectations below
// depend on.
const std::string camera =
    R"({"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [0, 20, -20], "rotation": [45, 0, 0],
        "components": [{"type": "Camera", "fields": {"fieldOfView": 60}}]})";
const std::string ground =
    R"({"id": "ground", "name": "Ground", "tag": "Battle ground",
        "components": [{"type": "PlaneCollider", "fields": {"size": [200, 200]}}]})";

// The id is made from the sort order, so two canvases in one scene need different orders to keep
// their ids apart.
std::string canvas(const std::string& children, int sortOrder = 0) {
    return R"({"id": "canvas)" + std::to_string(sortOrder) +
           R"(", "name": "Canvas", "components": [{"type": "Canvas", "fields": {"sortOrder": )" +
           std::to_string(sortOrder) + "}}], \"children\": [" + children + "]}";
}

// The smallest match screen: a start panel with the mission and its button, two unit buttons at the bottom,
// and a hidden victory panel with its leave button.
std::string matchScreen() {
    // The unit buttons are a sibling of this panel and not its children, so they stay when
    // startGame() hides it.
    const std::string start =
        panel("Start panel", widget("Mission text", {0.5f, 0.7f}, {400, 40},
                                    R"({"type": "UiText", "fields": {"text": "Kill 5 enemies."}})") +
                                 ", " + button("Start", {0.5f, 0.4f}, {200, 60}, "startGame", "", "Start"));
    // Inside the 400 wide strip the buttons are centred at 100 and 300. At 150 wide they cover 25
    // to 175 and 225 to 375, so they do not overlap. The \n in the raw string stays as two
    // characters here, and the JSON reader turns it into a line break.
    const std::string units = widget(
        "Character buttons", {0.5f, 0.08f}, {400, 80}, "",
        button("0", {0.25f, 0.5f}, {150, 70}, "selectUnit", "0", R"(Price: 100\n Damage: 10\n Lives: 100)") + ", " +
            button("1", {0.75f, 0.5f}, {150, 70}, "selectUnit", "1", R"(Price: 250\n Damage: 30\n Lives: 300)"));
    // Loaded inactive; BotProbe::update() shows it once victoryAfter deployments are reached.
    const std::string victory =
        panel("Victory panel", button("Leave", {0.5f, 0.3f}, {200, 60}, "endGame", "", "Levels"), false);
    return canvas(start + ", " + units + ", " + victory);
}

// The world is built from the assets, so assets must stay declared before world: members are
// initialised in the order of their declaration.
class BotScene : public testing::Test {
protected:
    BotScene() : assets(CROWN_SOURCE_ASSETS), world(assets) {
        registerGameComponents();
        // BotProbe exists only in this test, so registerGameComponents() does not cover it.
        // Without this line the scenes could not name it as a type.
        classOf<BotProbe>();
        // Preferences held in memory keep saved progress on the machine from changing what the bot
        // does.
        world.setPreferenceStore(&prefs);
        // Expected positions such as (640, 360) are computed from this size. WidgetTapPoint
        // replaces it before loading.
        world.screen = {1280, 720};
        // The gold is static and outlives each world, so a value left by one test would otherwise
        // reach the next.
        CharacterManager::gold = 0;
    }

    // Any issue fails the load, even if the loader itself returns true. The frame at the end lets
    // components start and the interface settle before a test looks for tap points. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void load(const std::string& entities) {
        std::vector<LoadIssue> issues;
        const bool ok = loadSceneText(world, R"({"entities": [)" + entities + "]}", "inline", issues);
        std::string text;
        for (const LoadIssue& i : issues) text += i.text() + "\n";
        ASSERT_TRUE(ok && issues.empty()) << text;
        world.runFrame(frameSeconds);
    }
    void runFrames(int n) {
        for (int i = 0; i < n; ++i) world.runFrame(frameSeconds);
    }
    // Returns a reference, so a wrong id throws instead of giving null. The test framework reports
    // the exception as a failure with the id in its text.
    Entity& entity(const std::string& id) {
        Entity* e = world.findByFileId(id);
        if (!e) throw std::runtime_error("no entity " + id);
        return *e;
    }

    Assets assets;
    World world;
    MemoryPreferenceStore prefs;
};

// ---- The hand -------------------------------------------------------------------------------------------

// What one frame of the hand leaves in the snapshot.
struct FrameSeen {
    // The tables fill this by position, so the order of the members is part of the cases. Members
    // left out keep their defaults, and {} is a frame in which nothing happens.
    Vec2 mouse;
    // The order is down, up, held, so {p, true, false, true} is a press at p that is also held.
    // PrintTo shows held before up.
    bool leftDown = false, leftUp = false, leftHeld = false;
    bool rightDown = false, rightUp = false;
    bool spaceDown = false, spaceUp = false;
    int touches = 0;
    TouchPhase phase = TouchPhase::Began;
};

// The phase means something only while a finger is down, so it is ignored when there are no
// touches.
bool operator==(const FrameSeen& a, const FrameSeen& b) {
    return a.mouse == b.mouse && a.leftDown == b.leftDown && a.leftUp == b.leftUp && a.leftHeld == b.leftHeld &&
           a.rightDown == b.rightDown && a.rightUp == b.rightUp && a.spaceDown == b.spaceDown &&
           a.spaceUp == b.spaceUp && a.touches == b.touches && (a.touches == 0 || a.phase == b.phase);
}

// The test framework finds this by argument lookup and prints frames through it when a comparison
// fails. It must stay in the same namespace as FrameSeen.
void PrintTo(const FrameSeen& f, std::ostream* os) {
    *os << "mouse (" << f.mouse.x << ", " << f.mouse.y << ") left " << f.leftDown << f.leftHeld << f.leftUp << " right "
        << f.rightDown << f.rightUp << " space " << f.spaceDown << f.spaceUp << " touches " << f.touches << " phase "
        << static_cast<int>(f.phase);
}

struct HandCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture. They can still use p
    // and q, because those are constants at namespace scope.
    void (*queue)(BotHand&);
    std::vector<FrameSeen> frames;
};

void PrintTo(const HandCase& c, std::ostream* os) {
    *os << c.name;
}

class HandGestures : public testing::TestWithParam<HandCase> {};

TEST_P(HandGestures, LeaveTheirEdgesInTheSnapshotFrameByFrame) {
    BotHand hand;
    GetParam().queue(hand);
    InputState state;
    std::vector<FrameSeen> seen;
    // Runs exactly as many frames as the case lists. A gesture that lasts longer is caught by the
    // busy() check after the loop, which expects the queue to be used up.
    for (size_t i = 0; i < GetParam().frames.size(); ++i) {
        // Must come before the hand fills the state, so that a press or release of the last frame
        // is not seen again in this one.
        state.beginNextFrame();
        hand.fill(state);
        // The touch is read only when there is one; otherwise the phase takes a default that the
        // comparison ignores.
        FrameSeen f{state.mousePosition,          state.mouseDown[mouseLeft],
                    state.mouseUp[mouseLeft],     state.mouseHeld[mouseLeft],
                    state.mouseDown[mouseRight],  state.mouseUp[mouseRight],
                    state.getKeyDown(Key::Space), state.getKeyUp(Key::Space),
                    state.touchCount(),           state.touchCount() ? state.touch(0).phase : TouchPhase::Began};
        seen.push_back(f);
    }
    EXPECT_EQ(seen, GetParam().frames);
    EXPECT_FALSE(hand.busy());
}

// The middle between p and q is (200, 300), the point that a drag in two steps must pass through.
const Vec2 p{100, 200};
const Vec2 q{300, 400};

// A drag of n steps takes n + 3 frames: the press, the n moves, one still frame at the end and the
// release. With n = 2 that is p, (200, 300), q, q and the release at q. The touch drag has n = 1
// and so four frames, one for each phase from Began to Ended, with the left button following
// along.
INSTANTIATE_TEST_SUITE_P(
    Table, HandGestures,
    testing::Values(
        HandCase{"TapIsDownThenUp", [](BotHand& h) { h.tap(p); }, {{p, true, false, true}, {p, false, true, false}}},
        HandCase{"TwoTapsComeAFrameApartAtTheEarliest",
                 [](BotHand& h) {
                     h.tap(p);
                     h.tap(q);
                 },
                 {{p, true, false, true}, {p, false, true, false}, {q, true, false, true}, {q, false, true, false}}},
        HandCase{"RightClickLeavesTheLeftButtonAlone",
                 [](BotHand& h) { h.rightClick(q); },
                 {{q, false, false, false, true, false}, {q, false, false, false, false, true}}},
        HandCase{"DragMovesEvenlyHoldsAtItsEndAndComesUpThere",
                 [](BotHand& h) { h.drag(p, q, 2); },
                 {{p, true, false, true},
                  {{200, 300}, false, false, true},
                  {q, false, false, true},
                  {q, false, false, true},
                  {q, false, true, false}}},
        HandCase{"KeyGoesDownAndComesUp",
                 [](BotHand& h) { h.pressKey(Key::Space); },
                 {{{}, false, false, false, false, false, true, false},
                  {{}, false, false, false, false, false, false, true}}},
        HandCase{"WaitLeavesFramesEmpty",
                 [](BotHand& h) {
                     h.wait(2);
                     h.tap(p);
                 },
                 {{}, {}, {p, true, false, true}, {p, false, true, false}}},
        HandCase{"TouchDragIsAFingerAndTheLeftButton",
                 [](BotHand& h) { h.drag(p, q, 1, BotHand::Pointer::touch); },
                 {{p, true, false, true, false, false, false, false, 1, TouchPhase::Began},
                  {q, false, false, true, false, false, false, false, 1, TouchPhase::Moved},
                  {q, false, false, true, false, false, false, false, 1, TouchPhase::Stationary},
                  {q, false, true, false, false, false, false, false, 1, TouchPhase::Ended}}}));

// ---- Where to tap -------------------------------------------------------------------------------------

struct ScreenCase {
    const char* name;
    Screen screen;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the scene fixture with a parameter, so the same check runs for each screen size in the
// table below.
class WidgetTapPoint : public BotScene, public testing::WithParamInterface<ScreenCase> {};

TEST_P(WidgetTapPoint, IsTheMiddleOfTheWidgetAndTheInterfaceHitsItThere) {
    // Set before load(), whose first frame already lays out the interface for this size.
    world.screen = GetParam().screen;
    load(R"({"id": "manager", "name": "Manager", "components": [{"type": "BotProbe"}]}, )" +
         canvas(button("Centre", {0.5f, 0.5f}, {100, 50}, "startGame") + ", " +
                button("Corner", {1, 1}, {100, 50}, "startGame")));
    const float w = static_cast<float>(GetParam().screen.width), h = static_cast<float>(GetParam().screen.height);
    std::optional<Vec2> centre = tapPointOfWidget(world, entity("Centre"));
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, w / 2, 0.5f);
    EXPECT_NEAR(centre->y, h / 2, 0.5f);
    // The corner button's middle lies on the screen's top right corner: only its lower left quarter shows.
    std::optional<Vec2> corner = tapPointOfWidget(world, entity("Corner"));
    // Anchored at (1, 1), the button has its middle on the corner itself. At one pixel per canvas
    // unit on 1280 x 720, its visible quarter spans x 1230 to 1280 and y 695 to 720, well beyond
    // the limits of 1152 and 648.
    ASSERT_TRUE(corner);
    EXPECT_LE(corner->x, w);
    EXPECT_LE(corner->y, h);
    EXPECT_GT(corner->x, w * 0.9f);
    EXPECT_GT(corner->y, h * 0.9f);
}

// The two sizes differ in shape as well as in resolution, 16:9 against 13:6, so a mistake that
// mixes up width and height scaling shows.
INSTANTIATE_TEST_SUITE_P(Screens, WidgetTapPoint,
                         testing::Values(ScreenCase{"Desktop1280x720", {1280, 720}},
                                         ScreenCase{"Phone2340x1080", {2340, 1080}}));

TEST_F(BotScene, AWidgetUnderAnotherCanvasOrHiddenHasNoTapPoint) {
    // The second canvas has sort order 1 and lies above the first. Its 300 x 200 sheet covers the
    // whole of "Covered", while the 30 wide strip hides only the middle of the 100 wide
    // "HalfCovered". "Hidden" is at x 256, clear of both, so being inactive is the one reason it
    // has no tap point.
    load(R"({"id": "manager", "name": "Manager", "components": [{"type": "BotProbe"}]}, )" +
         canvas(button("Covered", {0.5f, 0.5f}, {100, 50}, "startGame") + ", " +
                button("Hidden", {0.2f, 0.2f}, {100, 50}, "startGame") + ", " +
                button("HalfCovered", {0.8f, 0.5f}, {100, 50}, "startGame")) +
         ", " +
         canvas(widget("Sheet", {0.5f, 0.5f}, {300, 200}, R"({"type": "UiImage"})") + ", " +
                    widget("Strip", {0.8f, 0.5f}, {30, 50}, R"({"type": "UiImage"})"),
                1));
    entity("Hidden").setActive(false);
    EXPECT_FALSE(tapPointOfWidget(world, entity("Covered")));
    EXPECT_FALSE(tapPointOfWidget(world, entity("Hidden")));
    // A strip over its middle leaves the button's sides to tap.
    std::optional<Vec2> side = tapPointOfWidget(world, entity("HalfCovered"));
    ASSERT_TRUE(side);
    // The button's middle is at x 1024 and the strip reaches 15 to either side, so a usable point
    // must be more than 10 away.
    EXPECT_GT(std::abs(side->x - 0.8f * 1280), 10.0f);
}

TEST_F(BotScene, AThingIsTappedWhereTheCameraShowsItUnlessSomethingIsInFront) {
    // The wall at (6, 10, -10) is exactly halfway between the camera at (0, 20, -20) and "Far" at
    // (12, 0, 0), so it blocks the line to that box. "Behind" lies 20 units back from the camera,
    // against its view direction, where a projection without a depth check could still give a
    // screen point.
    load(camera + R"(, {"id": "box", "name": "Box", "position": [0, 0, 0], "scale": [2, 2, 2],
          "components": [{"type": "BoxCollider", "fields": {"size": [1, 1, 1]}}]},
        {"id": "far", "name": "Far", "position": [12, 0, 0], "scale": [2, 2, 2],
          "components": [{"type": "BoxCollider", "fields": {"size": [1, 1, 1]}}]},
        {"id": "wall", "name": "Wall", "position": [6, 10, -10], "scale": [4, 4, 1],
          "components": [{"type": "BoxCollider", "fields": {"size": [1, 1, 1]}}]},
        {"id": "behind", "name": "Behind", "position": [0, 20, -40],
          "components": [{"type": "BoxCollider", "fields": {"size": [1, 1, 1]}}]})");
    std::optional<Vec2> box = tapPointOfThing(world, entity("box"));
    ASSERT_TRUE(box);
    // The camera looks straight at the box: its middle is the screen's.
    EXPECT_NEAR(box->x, 640, 1);
    EXPECT_NEAR(box->y, 360, 1);
    Ray ray;
    RaycastHit hit;
    // Goes the other way, from the screen point back to the world, to show that a tap there really
    // lands on the box.
    EXPECT_EQ(entityAtScreenPoint(world, *box, ray, hit), &entity("box"));
    EXPECT_FALSE(tapPointOfThing(world, entity("far"))) << "the wall takes the ray";
    EXPECT_FALSE(tapPointOfThing(world, entity("behind"))) << "behind the camera";
}

TEST_F(BotScene, AGroundPointUnderAPanelIsTappedBesideThePanelOnTheGround) {
    // The origin shows in the middle of the screen, just where the panel sits, so the direct tap
    // point is taken and the bot has to look for another one nearby.
    load(camera + ", " + ground + ", " + canvas(widget("Panel", {0.5f, 0.5f}, {120, 120}, R"({"type": "UiImage"})")));
    std::optional<Vec2> point = tapPointOfGround(world, {0, 0, 0});
    ASSERT_TRUE(point);
    EXPECT_FALSE(world.ui().isOverInterface(*point));
    Ray ray;
    RaycastHit hit;
    Entity* e = entityAtScreenPoint(world, *point, ray, hit);
    // The entity is dereferenced on the next line, so a miss has to end the test here.
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->compareTag("Battle ground"));
    // Beside the panel, not across the field.
    EXPECT_LT(std::abs(hit.point.x) + std::abs(hit.point.z), 8.0f);
}

// ---- Playing ----------------------------------------------------------------------------------------------

struct ChoiceCase {
    const char* name;
    std::string entities;
    // False covers both outcomes, no bot at all and a bot with another name.
    bool chosen;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class BotChoice : public BotScene, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(BotChoice, IsTheBotOfBattleLevelsOnly) {
    load(GetParam().entities);
    const Bot* bot = findBot(world);
    // A null bot counts as not chosen, and the && keeps its name from being read.
    EXPECT_EQ(bot && bot->name == "battleground", GetParam().chosen);
}

// The last case contains the same Manager entity as the first, so the added sceneGraph must be
// what turns the battle bot away.
INSTANTIATE_TEST_SUITE_P(
    Table, BotChoice,
    testing::Values(ChoiceCase{"ALevelHasTheMatchManagerOnManager",
                               R"({"id": "manager", "name": "Manager", "components": [{"type": "Manager"}]})", true},
                    ChoiceCase{"AnEntityNamedManagerAloneIsNoLevel", R"({"id": "manager", "name": "Manager"})", false},
                    ChoiceCase{"ACampaignLevelIsTheCampaignBots",
                               R"({"id": "graph", "name": "___SceneGraph", "components": [{"type": "sceneGraph"}]},
                      {"id": "manager", "name": "Manager", "components": [{"type": "Manager"}]})",
                               false}));

// By the measure used below, damage times lives over the square of the price, the dearer unit
// scores 9000 / 62500 = 0.144 and the cheaper one 1000 / 10000 = 0.1. The bot plays through the
// input snapshot alone, so the probe's records show what a real level would have seen.
TEST_F(BotScene, PressesStartPicksTheStrongerUnitByItsButtonAndDeploysWhereTheLevelSeesTheTap) {
    load(camera + ", " + ground + R"(, {"id": "manager", "name": "Manager", "components": [{"type": "BotProbe"}]},
         {"id": "characters", "name": "Characters"}, )" +
         matchScreen());
    BattlegroundBot bot(world);
    world.setInputSource(&bot);
    runFrames(600);
    // The bot is a local of the test and is destroyed before the fixture's world, so the world
    // must let go of it first.
    world.setInputSource(nullptr);
    BotProbe& probe = *entity("manager").get<BotProbe>();
    EXPECT_EQ(probe.starts, 1);
    // 250 gold buys 30 x 300, which beats 100 gold's 10 x 100 (by the square of the price); 500 buys two.
    ASSERT_EQ(probe.deployedAt.size(), 2u);
    // Two entries mean that the bot pressed the unit's button again for the second deployment,
    // although the probe would have kept the first choice.
    EXPECT_EQ(probe.selected, (std::vector<int32_t>{1, 1}));
    for (Vec3 at : probe.deployedAt) EXPECT_LT(std::abs(at.x) + std::abs(at.z), 6.0f) << at.x << ", " << at.z;
    // The bot keeps its own tally. These lines hold it against what the probe recorded and the
    // gold that is left: 2 x 250 = 500.
    EXPECT_EQ(bot.counts().unitsDeployed, 2);
    EXPECT_EQ(bot.counts().goldSpent, 500);
    EXPECT_EQ(bot.counts().deployedByKind, (std::map<std::string, int64_t>{{"Champion", 2}}));
    EXPECT_EQ(CharacterManager::gold, 0);
}

TEST_F(BotScene, LeavesTheVictoryPanelByItsButton) {
    load(camera + ", " + ground + R"(, {"id": "manager", "name": "Manager", "components": [{"type": "BotProbe"}]},
         {"id": "characters", "name": "Characters"}, )" +
         matchScreen());
    // Set after loading, since scenes cannot set it, and before the bot plays its first frame.
    entity("manager").get<BotProbe>()->victoryAfter = 1;
    BattlegroundBot bot(world);
    world.setInputSource(&bot);
    runFrames(600);
    world.setInputSource(nullptr);
    BotProbe& probe = *entity("manager").get<BotProbe>();
    // 250 gold is left, enough for a second unit, so a count of one shows that the bot stops
    // deploying once the panel is up.
    EXPECT_EQ(probe.deployedAt.size(), 1u);
    EXPECT_EQ(probe.leaves, 1);
}

TEST_F(BotScene, OnTheLevelSelectionTapsTheFirstLevelNotWonAndNotACover) {
    // The cover sits one unit above the second button and is larger, 3.5 x 2.5 against 3 x 2, so
    // it takes the rays meant for that button. The first button, on the other side at x -4, stays
    // clear. The entity has the id "manager" but another name and no Manager component, so this is
    // not a battle level.
    const std::string scene =
        camera + R"(, {"id": "manager", "name": "Selection", "components": [{"type": "BotProbe"}]},
        {"id": "b1", "name": "MenuButton_01", "position": [-4, 0, 0], "components": [{"type": "BoxCollider", "fields": {"size": [3, 1, 2]}}]},
        {"id": "b2", "name": "MenuButton_02", "position": [4, 0, 0], "components": [{"type": "BoxCollider", "fields": {"size": [3, 1, 2]}}]},
        {"id": "lock", "name": "Lock 2", "position": [4, 1, -0.5], "components": [{"type": "BoxCollider", "fields": {"size": [3.5, 1, 2.5]}}]})";
    struct Case {
        int savedLevels;
        bool coverShown;
        // The exact list of things hit, so a second tap within the run would fail the case as
        // well.
        std::vector<std::string> tapped;
    };
    const std::vector<Case> cases{
        {0, true, {"MenuButton_01"}},
        {1, false, {"MenuButton_02"}},
        // The wanted level is still covered: a tap would only hit the cover, so the bot makes none.
        {1, true, {}},
    };
    for (const Case& c : cases) {
        // Each case gets its own world and store, so neither a saved level nor a cover state
        // carries over to the next case.
        World fresh(assets);
        MemoryPreferenceStore store;
        fresh.setPreferenceStore(&store);
        fresh.screen = {1280, 720};
        // Marks the first level as won, which should move the bot on to the second button.
        if (c.savedLevels >= 1) store.setInt("SavedLevel1", 1);
        std::vector<LoadIssue> issues;
        ASSERT_TRUE(loadSceneText(fresh, R"({"entities": [)" + scene + "]}", "inline", issues));
        // Done before the first frame runs, so the bot never sees the cover in the wrong state.
        fresh.findByFileId("lock")->setActive(c.coverShown);
        BattlegroundBot bot(fresh);
        fresh.setInputSource(&bot);
        for (int i = 0; i < 60; ++i) fresh.runFrame(frameSeconds);
        // The bot goes out of scope before the world does, at the end of each pass through the
        // loop, so it is detached first.
        fresh.setInputSource(nullptr);
        // In the covered case the list must be empty and not hold "Lock 2": the bot has to notice
        // the cover before tapping.
        EXPECT_EQ(fresh.findByFileId("manager")->get<BotProbe>()->tapped, c.tapped)
            << "saved " << c.savedLevels << ", cover " << c.coverShown;
    }
}

}  // namespace
}  // namespace crown
