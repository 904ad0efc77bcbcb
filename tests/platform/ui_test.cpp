// Interface widgets: layout, hit order, pointer events, the controls and the draw list they produce.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/core/world.h"
#include "platform/scene/assets.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiSystem.h"

namespace crown {
namespace {

// One simulated frame at 60 frames per second; every helper below advances the world by this much.
constexpr float frameTime = 1.0f / 60;
// Measured in screen pixels. The phone rectangles in the layout table are rounded to three
// decimals, so this has to stay well above 0.0005.
constexpr float pixelTolerance = 0.01f;

// Takes the parent of the assets directory and goes down into the test fixtures from there.
// CROWN_SOURCE_ASSETS must not end in a separator, because parent_path would then only strip the
// separator and the result would lie inside the assets directory.
std::string fixtureRoot() {
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/engine").string();
}

// Receives the bindings of the widgets.
class UiProbe : public Component {
    CROWN_COMPONENT(UiProbe)
public:
    int clicks = 0;
    // Values are appended rather than overwritten, so a test can check both the order of the calls
    // and that no extra call was made.
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<std::string> texts;

    void hit() { ++clicks; }
    void takeInt(int v) { ints.push_back(v); }
    void takeFloat(float v) { floats.push_back(v); }
    void takeText(std::string v) { texts.push_back(std::move(v)); }
};

void UiProbe::declare(ClassBuilder<UiProbe>& b) {
    // The scene text and the bindings built in code refer to these methods by string, so a name
    // changed here must also change in every "method" entry that uses it.
    b.method("hit", &UiProbe::hit)
        .method("takeInt", &UiProbe::takeInt)
        .method("takeFloat", &UiProbe::takeFloat)
        .method("takeText", &UiProbe::takeText);
}

// A game component that also takes pointer events, as a draggable window or a button's statistics do.
class PointerProbe : public Component, public PointerHandler {
    CROWN_COMPONENT(PointerProbe)
public:
    // The mask of events this probe asks for. Scene text can set it per entity, which lets one
    // test give a window and its button different interests.
    int32_t handled = allPointerEvents;
    std::vector<std::string> events;
    // Sum of the deltas of all drag events, so it gives the total travel however many frames the
    // drag took.
    Vec2 dragged{0, 0};

    // The field is stored signed while the interface wants unsigned bits, hence the cast.
    uint32_t handledPointerEvents() const override { return static_cast<uint32_t>(handled); }
    void onPointerEnter(const PointerEvent&) override { events.push_back("enter"); }
    void onPointerExit(const PointerEvent&) override { events.push_back("exit"); }
    void onPointerDown(const PointerEvent&) override { events.push_back("down"); }
    void onPointerUp(const PointerEvent&) override { events.push_back("up"); }
    void onPointerClick(const PointerEvent&) override { events.push_back("click"); }
    void onPointerDrag(const PointerEvent& e) override {
        events.push_back("drag");
        dragged = dragged + e.delta;
    }
};

void PointerProbe::declare(ClassBuilder<PointerProbe>& b) {
    // Only the mask is declared as a field. The recorded events and the drag total are plain
    // members that tests read directly.
    b.field("handled", &PointerProbe::handled);
}

// Input the test sets before each frame: edges last one frame, positions stay.
class TestInput final : public InputSource {
public:
    // Empty until a test first moves the mouse. While it is empty, fill leaves the position in the
    // input state alone.
    std::optional<Vec2> mouse;
    bool down = false, up = false;
    std::string typed;
    std::vector<Key> keys;
    std::vector<Touch> touches;

    // Merges what the test queued into the input state, then empties the queue. The mouse position
    // is kept, so a frame run without new input repeats the last position but no press, key or
    // text.
    void fill(InputState& s, World&) override {
        if (mouse) s.mousePosition = *mouse;
        // The edge and the held flag are raised together. The held flag is lowered only by a
        // release, so frames between press and release count as dragging.
        if (down) s.mouseDown[mouseLeft] = s.mouseHeld[mouseLeft] = true;
        // Handled after the press: if both are queued for one frame, both edges are set and the
        // button ends up not held.
        if (up) {
            s.mouseUp[mouseLeft] = true;
            s.mouseHeld[mouseLeft] = false;
        }
        s.typedText = typed;
        for (Key k : keys) s.keysDown.set(static_cast<size_t>(k));
        for (const Touch& t : touches) {
            // Fingers are matched by id, so a later phase of the same finger updates its existing
            // entry instead of adding a second one.
            auto it = std::find_if(s.touches.begin(), s.touches.end(),
                                   [&](const Touch& o) { return o.fingerId == t.fingerId; });
            if (it == s.touches.end()) {
                s.touches.push_back(t);
                continue;
            }
            // The delta has to be computed before the position is overwritten, or it would come
            // out as zero. A finger moving from (150, 150) to (600, 400) gets (450, 250).
            it->deltaPosition = t.position - it->position;
            it->position = t.position;
            it->phase = t.phase;
        }
        // Clearing here makes each queued press, key, text and touch last for a single call. A
        // test that wants a second press has to queue it again.
        down = up = false;
        typed.clear();
        keys.clear();
        touches.clear();
    }
};

// Writes six decimals, so 0.25 becomes 0.250000, which is a valid JSON number. Anything smaller
// than a millionth is lost.
std::string num(float v) {
    return std::to_string(v);
}
std::string vec(Vec2 v) {
    return "[" + num(v.x) + ", " + num(v.y) + "]";
}

// One component of a scene entity: its type and what goes inside its fields object.
std::string component(const std::string& type, const std::string& fields = "") {
    // The fields are raw JSON members without the surrounding braces, for example "alpha": 0.5. An
    // empty string gives an empty fields object.
    return R"({"type": ")" + type + R"(", "fields": {)" + fields + "}}";
}

// A rect placed from the bottom left of its parent, in canvas units.
std::string at(float x, float y, float w, float h) {
    // With both anchors and the pivot at zero, the anchored position is the bottom left corner and
    // sizeDelta is the full size. At 1280x720 these tests expect one canvas unit per pixel, so
    // at(100, 100, 200, 100) under an unscaled canvas covers x 100 to 300 and y 100 to 200.
    return component("UiRect", R"("anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": )" +
                                   vec({x, y}) + R"(, "sizeDelta": )" + vec({w, h}));
}

std::string entity(const std::string& id, const std::string& components, const std::string& children = "",
                   const std::string& extra = "") {
    // The id doubles as the name. Components and children are raw JSON lists whose items the
    // caller separates with commas, while extra is pasted after the closing bracket and so must
    // bring its own leading comma.
    return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "components": [)" + components + "]" +
           (children.empty() ? "" : R"(, "children": [)" + children + "]") + extra + "}";
}

// The canvas entity carries no rect of its own; its children are placed against the whole canvas.
// Sort order decides which of several canvases is on top.
std::string canvas(const std::string& id, const std::string& children, int sortOrder = 0) {
    return entity(id, R"({"type": "Canvas", "fields": {"sortOrder": )" + std::to_string(sortOrder) + "}}", children);
}

const std::string image = R"({"type": "UiImage"})";
// Target of the bindings that button() writes. A scene with such a button has to include this
// entity too, or the target id has nothing to refer to.
const std::string probe = entity("probe", R"({"type": "UiProbe"})");

// An image with a button on the same entity, bound to the hit method of the probe. Extra fields go
// after the binding, so they are passed without a leading comma.
std::string button(const std::string& id, float x, float y, float w, float h, const std::string& fields = "") {
    return entity(id, at(x, y, w, h) + ", " + image +
                          R"(, {"type": "UiButton", "fields": {"onClick": [{"target": "probe", "method": "hit"}])" +
                          (fields.empty() ? "" : ", " + fields) + "}}");
}

class UiTest : public ::testing::Test {
protected:
    // Both probe classes are touched before a test loads a scene that names them. The screen is
    // set to 1280x720 so that expected rectangles can be written in canvas units; a test for the
    // phone overrides it after loading.
    void SetUp() override {
        classOf<UiProbe>();
        classOf<PointerProbe>();
        world.setInputSource(&input);
        world.screen = {1280, 720};
    }

    // Fails on any reported issue, even if the scene loaded, so a mistyped field in the scene text
    // shows up here and not as a puzzling layout. The assertion leaves only this helper; the
    // calling test carries on after it.
    void load(const std::string& entities) {
        std::vector<LoadIssue> issues;
        bool ok = loadSceneText(world, R"({"entities": [)" + entities + "]}", "inline", issues);
        std::string text;
        for (auto& i : issues) text += i.text() + "\n";
        ASSERT_TRUE(ok && issues.empty()) << text;
    }

    // The id must belong to a loaded entity. The expectation prints the id before the pointer is
    // used, which tells a typo in a test from a fault elsewhere.
    Entity& find(const std::string& id) {
        Entity* e = world.findByFileId(id);
        EXPECT_NE(e, nullptr) << id;
        return *e;
    }
    template <class T>
    T& get(const std::string& id) {
        T* c = find(id).get<T>();
        EXPECT_NE(c, nullptr) << id;
        return *c;
    }

    // Input, layout and drawing results are read after this call. A change made directly to a
    // component usually needs another frame before the draw list shows it.
    void frame() { world.runFrame(frameTime); }
    // Moves and presses within the same frame, so no hover frame comes before the press.
    void mouseDown(Vec2 p) {
        input.mouse = p;
        input.down = true;
        frame();
    }
    void mouseMove(Vec2 p) {
        input.mouse = p;
        frame();
    }
    void mouseUp(Vec2 p) {
        input.mouse = p;
        input.up = true;
        frame();
    }
    // Takes two frames, with the press and the release each seen on its own.
    void tap(Vec2 p) {
        mouseDown(p);
        mouseUp(p);
    }
    // Runs a frame for every phase. The delta is left at zero because TestInput works it out for a
    // finger it already knows.
    void touch(int finger, Vec2 p, TouchPhase phase) {
        input.touches.push_back({finger, p, {}, phase});
        frame();
    }

    // The draw items an entity produced this frame, back to front.
    std::vector<UiDrawItem> itemsOf(const std::string& id) {
        // Items are matched by the address of their source entity, so the children of the entity
        // are not included. The list order is kept, which lets tests rely on index 0 being the
        // furthest back.
        const Entity* e = &find(id);
        std::vector<UiDrawItem> out;
        for (const UiDrawItem& it : world.ui().drawList().items)
            if (it.source == e) out.push_back(it);
        return out;
    }
    UiProbe& probed() { return get<UiProbe>("probe"); }

    // Has to be declared before world: members are built in declaration order and world is
    // constructed from it.
    Assets assets{fixtureRoot()};
    World world{assets};
    TestInput input;
};

void expectRect(const ScreenRect& actual, const ScreenRect& expected, float tolerance = pixelTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

void expectColor(const Color& actual, const Color& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-4f);
    EXPECT_NEAR(actual.g, expected.g, 1e-4f);
    EXPECT_NEAR(actual.b, expected.b, 1e-4f);
    EXPECT_NEAR(actual.a, expected.a, 1e-4f);
}

// ---- Layout ---------------------------------------------------------------------------------------------

TEST_F(UiTest, UiLayoutPlacesRectsByAnchorsAndPivotOnDesktopAndPhone) {
    // Expected rectangles are in screen pixels with y growing upwards: the top right case has its
    // lower edge at 720 - 10 - 40 = 670. In the stretched case a sizeDelta of -40 narrows the full
    // width by 40, and the centred pivot splits that into 20 on each side.
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, position, size;
        ScreenRect desktop, phone;
    };
    // The phone (2340x1080) scales a 1280x720 layout by the blend of 1.828 and 1.5: 1.65596.
    // clang-format off
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100},
         {540, 310, 200, 100}, {1004.404f, 457.202f, 331.191f, 165.596f}},
        {"bottom left", {0, 0}, {0, 0}, {0, 0}, {20, 30}, {100, 50},
         {20, 30, 100, 50}, {33.119f, 49.679f, 165.596f, 82.798f}},
        {"top right", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {120, 40},
         {1150, 670, 120, 40}, {2124.726f, 997.202f, 198.715f, 66.238f}},
        {"stretched along the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-40, 60},
         {20, 660, 1240, 60}, {33.119f, 980.643f, 2273.762f, 99.357f}},
    };
    // clang-format on
    std::string children;
    // The index becomes the entity id, w0, w1 and so on, and the checks below look the widgets up
    // the same way. The image gives each widget one draw item to compare with its rect.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        children += (i ? ", " : "") +
                    entity("w" + std::to_string(i),
                           R"({"type": "UiRect", "fields": {"anchorMin": )" + vec(c.anchorMin) + R"(, "anchorMax": )" +
                               vec(c.anchorMax) + R"(, "pivot": )" + vec(c.pivot) + R"(, "anchoredPosition": )" +
                               vec(c.position) + R"(, "sizeDelta": )" + vec(c.size) + "}}, " + image);
    }
    load(canvas("canvas", children));

    // The scene is loaded once and laid out for both screens, so this also covers a screen that
    // changes size under a living interface. For the centred case on the phone, half the width is
    // 100 * 1.65596, giving x = 1170 - 165.596 = 1004.404.
    for (bool phone : {false, true}) {
        world.screen = phone ? Screen{2340, 1080} : Screen{1280, 720};
        frame();
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(cases[i].name) + (phone ? " on the phone" : " on the desktop"));
            std::string id = "w" + std::to_string(i);
            const ScreenRect& want = phone ? cases[i].phone : cases[i].desktop;
            expectRect(get<UiRect>(id).screenRect(), want);
            auto items = itemsOf(id);
            ASSERT_EQ(items.size(), 1u);
            // The drawn rectangle is checked apart from the layout rectangle, since the two can
            // differ, as they do for a pressed button.
            expectRect(items[0].rect, want);
        }
    }
}

TEST_F(UiTest, UiLayoutScalesAChildWithItsParentAboutTheParentsPivot) {
    // The parent is halved about its bottom left corner; its child sits in its top right corner.
    load(canvas(
        "canvas",
        entity("parent", at(100, 100, 400, 200),
               entity("child", component("UiRect", R"("anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], )"
                                                   R"("sizeDelta": [100, 50])")),
               R"(, "scale": [0.5, 0.5, 1])")));
    frame();
    expectRect(get<UiRect>("parent").screenRect(), {100, 100, 200, 100});
    // The halved parent spans 100 to 300 across and 100 to 200 up. The child shrinks with it to 50
    // by 25, and its top right corner meets (300, 200), so it starts at (250, 175).
    expectRect(get<UiRect>("child").screenRect(), {250, 175, 50, 25});
}

TEST_F(UiTest, UiRectScreenPlacementPutsThePivotOnAPointOfThePhoneScreen) {
    load(canvas("canvas", entity("panel", at(200, 100, 600, 400), entity("preview", R"({"type": "UiRect"})"))));
    world.screen = {2340, 1080};
    frame();
    UiRect& preview = get<UiRect>("preview");
    // Position and size are given in screen pixels although the rect sits in an offset panel on a
    // scaled canvas. The results are read back without another frame, so the setters must take
    // effect at once.
    preview.setScreenPosition({1000, 500});
    preview.setScreenSize({90, 60});
    ScreenRect r = preview.screenRect();
    EXPECT_NEAR(r.center().x, 1000, pixelTolerance);
    EXPECT_NEAR(r.center().y, 500, pixelTolerance);
    EXPECT_NEAR(r.width, 90, pixelTolerance);
    EXPECT_NEAR(r.height, 60, pixelTolerance);
    // This offset is relative and also in screen pixels: (1000, 500) becomes (960, 525).
    preview.moveByScreenPixels({-40, 25});
    EXPECT_NEAR(preview.screenRect().center().x, 960, pixelTolerance);
    EXPECT_NEAR(preview.screenRect().center().y, 525, pixelTolerance);
}

// ---- Hits and the pointer flag ------------------------------------------------------------------------

TEST_F(UiTest, UiHitTestTakesTheTopMostWidgetThatBlocks) {
    // The canvas with the highest order comes first in the text and the one with the lowest comes
    // last, so neither file order nor its reverse would explain the popup winning over the image
    // below it.
    load(canvas("top", entity("popup", at(600, 100, 100, 100) + ", " + image), 5) + ", " +
         canvas("main",
                entity("back", at(0, 0, 400, 400) + ", " + image) + ", " +
                    entity("front", at(100, 100, 200, 200) + ", " + image) + ", " +
                    entity("ghost", R"({"type": "UiCanvasGroup", "fields": {"blocksRaycasts": false}})",
                           entity("ghostImage", at(300, 300, 200, 200) + ", " + image)) +
                    ", " +
                    entity("label", at(700, 500, 300, 100) + R"(, {"type": "UiText", "fields": {"text": "Gold"}})") +
                    ", " + entity("hidden", at(0, 0, 1280, 720) + ", " + image, "", R"(, "active": false)")) +
         ", " + canvas("under", entity("below", at(600, 100, 100, 100) + ", " + image), -1));
    frame();
    struct Case {
        Vec2 point;
        const char* expected;  // null: nothing
    };
    const Case cases[] = {
        {{50, 50}, "back"},      // only the back image
        {{150, 150}, "front"},   // the later sibling is on top
        {{350, 350}, "back"},    // the group lets the pointer through its image to the one below
        {{450, 450}, nullptr},   // ... and to nothing
        {{650, 150}, "popup"},   // the canvas with the higher order wins, wherever it is in the file
        {{800, 550}, nullptr},   // labels do not take the pointer
        {{1000, 650}, nullptr},  // an inactive cover is ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + ", " + std::to_string(c.point.y));
        // The hit is compared by entity address. The second query has to agree with it: a point is
        // over the interface exactly when something is hit there.
        Entity* hit = world.ui().hitTest(c.point);
        if (c.expected)
            EXPECT_EQ(hit, &find(c.expected));
        else
            EXPECT_EQ(hit, nullptr);
        EXPECT_EQ(world.ui().isOverInterface(c.point), c.expected != nullptr);
    }
}

TEST_F(UiTest, UiPointerOverInterfaceOnlyOverWidgets) {
    // The panel covers 100 to 300 on both axes, so (150, 150) and (120, 280) are inside and (900,
    // 500) is outside.
    load(canvas("canvas", entity("panel", at(100, 100, 200, 200) + ", " + image)));
    mouseMove({150, 150});
    EXPECT_TRUE(world.input.pointerOverInterface);
    EXPECT_TRUE(world.ui().isPointerOverInterface(UiSystem::mousePointerId));
    mouseMove({900, 500});
    EXPECT_FALSE(world.input.pointerOverInterface);

    // While a finger is down the touches decide, wherever the mouse was left.
    mouseMove({150, 150});
    touch(3, {900, 500}, TouchPhase::Began);
    EXPECT_FALSE(world.input.pointerOverInterface);
    EXPECT_FALSE(world.ui().isPointerOverInterface(3));
    // The first finger is lifted in a frame of its own before another id begins, so the next check
    // is about finger 4 alone.
    touch(3, {900, 500}, TouchPhase::Ended);
    touch(4, {120, 280}, TouchPhase::Began);
    EXPECT_TRUE(world.input.pointerOverInterface);
    EXPECT_TRUE(world.ui().isPointerOverInterface(4));
    touch(4, {120, 280}, TouchPhase::Ended);
    // The ended touch still answers in the frame it lifts, when the game reads it.
    EXPECT_TRUE(world.ui().isPointerOverInterface(4));
    // One more frame without touches retires the ended finger. The flag then follows the mouse,
    // which was left at (150, 150) over the panel.
    frame();
    EXPECT_FALSE(world.ui().isPointerOverInterface(4));
    EXPECT_TRUE(world.input.pointerOverInterface);  // the mouse again
}

// ---- Buttons --------------------------------------------------------------------------------------------

TEST_F(UiTest, UiButtonClicksOnlyOnAPressAndReleaseInside) {
    load(probe + ", " + canvas("canvas", button("button", 100, 100, 200, 100)));
    // A path needs at least two points. The first is always the press and the last the release, so
    // a single point would be pressed and never let go.
    struct Gesture {
        const char* name;
        bool touch;
        std::vector<Vec2> path;  // press, moves, release
        int clicks;
    };
    const Vec2 inside{150, 150}, alsoInside{280, 190}, outside{600, 400};
    const Gesture gestures[] = {
        {"mouse tap", false, {inside, inside}, 1},
        {"mouse press and move within", false, {inside, alsoInside}, 1},
        {"mouse dragged out", false, {inside, outside, outside}, 0},
        {"mouse pressed outside, released inside", false, {outside, inside}, 0},
        {"mouse out and back in", false, {inside, outside, inside}, 1},
        {"touch tap", true, {inside, inside}, 1},
        {"touch dragged out", true, {inside, outside, outside}, 0},
        {"touch pressed outside, released inside", true, {outside, inside}, 0},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        // The widgets and the probe are shared by all gestures, so the counter starts again for
        // each.
        probed().clicks = 0;
        for (size_t i = 0; i < g.path.size(); ++i) {
            bool first = i == 0, last = i + 1 == g.path.size();
            if (g.touch)
                touch(1, g.path[i], first ? TouchPhase::Began : last ? TouchPhase::Ended : TouchPhase::Moved);
            else if (first)
                mouseDown(g.path[i]);
            else if (last)
                mouseUp(g.path[i]);
            else
                mouseMove(g.path[i]);
        }
        // An idle frame lets an ended touch go away before the next gesture uses finger 1 again.
        frame();
        EXPECT_EQ(probed().clicks, g.clicks);
    }
}

TEST_F(UiTest, UiOnATouchScreenAFingerThatIsAlsoTheMouseClicksOnce) {
    load(probe + ", " + canvas("canvas", button("button", 100, 100, 200, 100)));
    world.input.touchScreen = true;
    const Vec2 inside{150, 150};
    // The touch is queued directly because the touch helper would run a frame of its own. Here the
    // finger and the mouse press must arrive in the same frame, as must the two releases, to show
    // that the pair counts as one click.
    input.touches.push_back({0, inside, {}, TouchPhase::Began});
    mouseDown(inside);
    input.touches.push_back({0, inside, {}, TouchPhase::Ended});
    mouseUp(inside);
    frame();
    EXPECT_EQ(probed().clicks, 1);
}

TEST_F(UiTest, UiButtonShowsItsPressAndLocksWhenItsGroupSaysSo) {
    load(probe + ", " +
         canvas("canvas", entity("group", R"({"type": "UiCanvasGroup"})", button("button", 100, 100, 200, 100))));
    UiButton& b = get<UiButton>("button");
    // The mouse only hovers here, so the button shows its highlighted colour before any press.
    mouseMove({150, 150});
    expectColor(itemsOf("button")[0].color, b.highlightedColor);

    mouseDown({150, 150});
    auto held = itemsOf("button");
    ASSERT_EQ(held.size(), 1u);
    expectColor(held[0].color, b.pressedColor);
    // Shrunk about its centre (200, 150), while it is still hit where it was.
    expectRect(held[0].rect, {200 - 94, 150 - 47, 188, 94});
    // The point (101, 101) is outside the shrunken drawing, which starts at (106, 103), but inside
    // the layout rect. If hits followed the drawing, a press near the edge could lose its button.
    EXPECT_EQ(world.ui().hitTest({101, 101}), &find("button"));

    mouseUp({150, 150});
    expectRect(itemsOf("button")[0].rect, {100, 100, 200, 100});
    EXPECT_EQ(probed().clicks, 1);

    // The flag is set on the group and not on the button, so this checks that a parent can lock
    // it. The click count stays at 1 from the earlier tap.
    get<UiCanvasGroup>("group").interactable = false;
    tap({150, 150});
    EXPECT_EQ(probed().clicks, 1);
    expectColor(itemsOf("button")[0].color, b.disabledColor);
}

TEST_F(UiTest, UiDragOnAParentWindowTakesThePressFromItsButton) {
    load(probe + ", " +
         canvas(
             "canvas",
             entity(
                 "window", at(100, 100, 400, 300) + R"(, {"type": "PointerProbe", "fields": {"handled": 35}})",
                 entity(
                     "button",
                     at(50, 50, 200, 100) + ", " + image + R"(, {"type": "PointerProbe", "fields": {"handled": 31}})" +
                         R"(, {"type": "UiButton", "fields": {"onClick": [{"target": "probe", "method": "hit"}]}})"))));
    PointerProbe& window = get<PointerProbe>("window");
    PointerProbe& onButton = get<PointerProbe>("button");

    // Without movement the button keeps its press and gets the click. The window hears only the
    // enter, since its mask does not bring it the press events.
    tap({200, 200});
    EXPECT_EQ(onButton.events, (std::vector<std::string>{"enter", "down", "up", "click"}));
    EXPECT_EQ(window.events, (std::vector<std::string>{"enter"}));
    EXPECT_EQ(probed().clicks, 1);

    onButton.events.clear();
    mouseDown({200, 200});
    // The button covers x 150 to 350 and y 150 to 250 on screen, so the pointer never leaves it
    // during the drag. The click is lost because the window takes the drag, not because the
    // release is outside.
    mouseMove({220, 200});
    mouseMove({250, 210});
    mouseUp({250, 210});
    EXPECT_EQ(onButton.events, (std::vector<std::string>{"down", "up"}));
    // The window's events were not cleared, so the enter is still the one from the first tap. The
    // pointer stayed inside, so no second enter appears.
    EXPECT_EQ(window.events, (std::vector<std::string>{"enter", "drag", "drag"}));
    // The two moves add up: (20, 0) and then (30, 10) make (50, 10). The release happens at the
    // last point and adds nothing.
    EXPECT_NEAR(window.dragged.x, 50, pixelTolerance);
    EXPECT_NEAR(window.dragged.y, 10, pixelTolerance);
    EXPECT_EQ(probed().clicks, 1);

    mouseMove({900, 600});
    EXPECT_EQ(onButton.events.back(), "exit");
    EXPECT_EQ(window.events.back(), "exit");
}

// ---- Slider, dropdown, input field ---------------------------------------------------------------------

TEST_F(UiTest, UiSliderDragMapsThePointerToWholeValues) {
    load(probe + ", " +
         canvas(
             "canvas",
             entity("slider",
                    at(100, 100, 200, 20) +
                        R"(, {"type": "UiSlider", "fields": {"minValue": 0, "maxValue": 10, "wholeNumbers": true}})")));
    UiSlider& slider = get<UiSlider>("slider");
    // The same changes are heard in two ways, by a listener added in code and by a binding to the
    // probe, and both must get the same values.
    std::vector<float> heard;
    slider.addValueListener([&](float v) { heard.push_back(v); });
    // A binding with no argument of its own gets the value.
    slider.onValueChanged.push_back({Ref<Entity>(&find("probe")), "UiProbe", "takeFloat", ""});

    mouseDown({152, 110});  // 2.6 of 10
    EXPECT_EQ(slider.value, 3);
    mouseMove({248, 105});  // 7.4
    EXPECT_EQ(slider.value, 7);
    mouseMove({400, 110});  // past the end
    mouseUp({400, 110});
    EXPECT_EQ(slider.value, 10);
    // The press itself already sets a value. The release at (400, 110) repeats 10 and is not
    // reported again, so only changes are heard.
    EXPECT_EQ(heard, (std::vector<float>{3, 7, 10}));
    EXPECT_EQ(probed().floats, (std::vector<float>{3, 7, 10}));

    // The fill and the handle follow the value.
    slider.setValueWithoutNotify(3);
    frame();
    auto items = itemsOf("slider");
    ASSERT_EQ(items.size(), 3u);  // track, fill, handle
    // A value of 3 out of 10 fills 0.3 * 200 = 60 pixels from the left edge, and the handle is
    // centred at the end of the fill, at x = 160.
    expectRect(items[1].rect, {100, 100, 60, 20});
    EXPECT_NEAR(items[2].rect.center().x, 160, pixelTolerance);

    // Without rounding, 50 of the 200 pixels give exactly 2.5, which whole numbers could not hold.
    slider.wholeNumbers = false;
    mouseDown({150, 110});
    mouseUp({150, 110});
    EXPECT_FLOAT_EQ(slider.value, 2.5f);
}

TEST_F(UiTest, UiDropdownOpensItsListAndChoosesTheTappedOption) {
    load(probe + ", " +
         canvas("canvas", entity("dropdown",
                                 at(100, 400, 200, 40) + ", " + image +
                                     R"(, {"type": "UiDropdown", "fields": {"options": ["Low", "Medium", "High"]}})") +
                              ", " + button("beneath", 100, 290, 200, 40)));
    UiDropdown& dropdown = get<UiDropdown>("dropdown");
    std::vector<int> heard;
    dropdown.addValueListener([&](int v) { heard.push_back(v); });
    dropdown.onValueChanged.push_back({Ref<Entity>(&find("probe")), "UiProbe", "takeInt", ""});

    tap({200, 420});
    ASSERT_TRUE(dropdown.isExpanded());
    // The list hangs under the box, one box height per option, over everything else.
    std::vector<std::string> listed;
    // Only text in the overlay layer is collected, which leaves out the caption of the box because
    // it is drawn with the ordinary canvas.
    for (const UiDrawItem& it : world.ui().drawList().items)
        if (it.kind == UiDrawKind::text &&
            world.ui().drawList().layers[it.layer].sortOrder == UiDrawList::overlaySortOrder)
            listed.emplace_back(it.text);
    EXPECT_EQ(listed, (std::vector<std::string>{"Low", "Medium", "High"}));
    // This point is far from both the box and the list. It counts as interface while the list is
    // open, so a tap there cannot reach the game.
    EXPECT_TRUE(world.ui().isOverInterface({1000, 650}));

    // The box starts at y = 400 and each row is 40 high, so the rows cover 360 to 400, 320 to 360
    // and 280 to 320. The tap at 300 falls in the third, which is index 2.
    tap({150, 300});  // the third row, over the button beneath
    EXPECT_FALSE(dropdown.isExpanded());
    EXPECT_EQ(dropdown.value, 2);
    EXPECT_EQ(heard, (std::vector<int>{2}));
    EXPECT_EQ(probed().ints, (std::vector<int>{2}));
    // The button spans y 290 to 330 and so lies under the tapped row. Its count stays at zero
    // because the list takes the whole tap.
    EXPECT_EQ(probed().clicks, 0);
    auto caption = itemsOf("dropdown");
    ASSERT_FALSE(caption.empty());
    EXPECT_TRUE(std::any_of(caption.begin(), caption.end(),
                            [](const UiDrawItem& it) { return it.kind == UiDrawKind::text && it.text == "High"; }));

    // A tap beside the open list only closes it.
    tap({200, 420});
    ASSERT_TRUE(dropdown.isExpanded());
    // At y = 100 the tap misses the list, the box and the button. The choice stays as it was and
    // the listener is not called again.
    tap({150, 300 - 200});
    EXPECT_FALSE(dropdown.isExpanded());
    tap({150, 300});  // now the button beneath gets it
    EXPECT_EQ(probed().clicks, 1);
    EXPECT_EQ(dropdown.value, 2);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(UiTest, UiInputFieldTakesTypingUpToItsLimitAndReportsTheEdit) {
    load(probe + ", " +
         canvas("canvas",
                entity("field", at(100, 100, 300, 40) + ", " + image +
                                    R"(, {"type": "UiInputField", "fields": {"characterLimit": 5, "placeholder": "Name",
                                                   "onEndEdit": [{"target": "probe", "method": "takeText"}]}})")));
    UiInputField& field = get<UiInputField>("field");
    // Nothing has focus yet, so the text is dropped. TestInput also clears it after the frame, so
    // it cannot turn up once the field is focused.
    input.typed = "ignored";
    frame();
    EXPECT_EQ(field.text, "");

    tap({200, 120});
    ASSERT_TRUE(field.isFocused());
    EXPECT_TRUE(world.ui().wantsTextInput());
    // The limit counts characters, not bytes: a limit of five bytes would keep one letter less.
    // When changing such literals, note that a hex escape swallows any hex digits that follow it,
    // so the next character must not be one.
    input.typed = "H\xC3\xA9llo w\xC3\xB6rld";  // "Héllo wörld": five characters, six bytes
    frame();
    EXPECT_EQ(field.text, "H\xC3\xA9llo");
    input.keys = {Key::Backspace};
    frame();
    EXPECT_EQ(field.text, "H\xC3\xA9ll");
    // Backspace and a tab arrive in the same frame. One letter goes and the tab is not added,
    // leaving three characters with the two-byte one still whole.
    input.keys = {Key::Backspace};
    input.typed = "\t";  // control characters are not text
    frame();
    EXPECT_EQ(field.text, "H\xC3\xA9l");
    input.keys = {Key::Return};
    frame();
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(probed().texts, (std::vector<std::string>{"H\xC3\xA9l"}));

    // A press anywhere else ends the edit too.
    tap({200, 120});
    input.typed = "!";
    frame();
    // The press lands on empty space and still ends the edit. The text of the first edit was kept,
    // so the second report is the old text with the new mark appended.
    tap({900, 600});
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(probed().texts, (std::vector<std::string>{"H\xC3\xA9l", "H\xC3\xA9l!"}));
}

// ---- The draw list --------------------------------------------------------------------------------------

TEST_F(UiTest, UiCanvasGroupAlphaMultipliesIntoEverythingBelowIt) {
    load(canvas("canvas",
                entity("outer",
                       component("UiCanvasGroup", R"("alpha": 0.5)") + ", " +
                           component("UiImage", R"("color": [1, 1, 1, 0.8])"),
                       entity("inner",
                              component("UiCanvasGroup", R"("alpha": 0.5)") + ", " +
                                  component("UiImage", R"("color": [1, 0, 0, 0.8])"),
                              entity("label", component("UiText", R"("text": "Victory", "color": [0, 0, 1, 1])"))))));
    frame();
    auto outer = itemsOf("outer"), inner = itemsOf("inner"), label = itemsOf("label");
    ASSERT_EQ(outer.size(), 1u);
    ASSERT_EQ(inner.size(), 1u);
    ASSERT_EQ(label.size(), 1u);
    // A group also fades the graphics on its own entity: 0.5 * 0.8 = 0.4 for the outer image. The
    // inner one gets both groups, 0.5 * 0.5 * 0.8 = 0.2, and the opaque label gets 0.25.
    EXPECT_NEAR(outer[0].color.a, 0.4f, 1e-5f);
    EXPECT_NEAR(inner[0].color.a, 0.2f, 1e-5f);
    expectColor(label[0].color, {0, 0, 1, 0.25f});
    EXPECT_EQ(label[0].text, "Victory");

    // With the outer group opaque, only the inner factor of 0.5 is left for the label. This shows
    // that the product is worked out afresh for the new frame.
    get<UiCanvasGroup>("outer").alpha = 1;
    frame();
    EXPECT_NEAR(itemsOf("label")[0].color.a, 0.5f, 1e-5f);
}

TEST_F(UiTest, UiImageFillCutsTheDrawnRectAndItsTexture) {
    struct Case {
        const char* method;
        int origin;
        float amount;
        bool drawn;
        ScreenRect rect;
        Vec2 uvMin, uvMax;
        float radial;
    };
    // Each image is 200 by 100 at (100, 100). A quarter filled horizontally is 50 wide; from
    // origin 1 it starts at x = 250 and uses the texture from 0.75 to 1. A radial fill keeps the
    // full rect and passes its amount on in radialFill, and the method none ignores the amount.
    const Case cases[] = {
        {"horizontal", 0, 0.25f, true, {100, 100, 50, 100}, {0, 0}, {0.25f, 1}, 1},
        {"horizontal", 1, 0.25f, true, {250, 100, 50, 100}, {0.75f, 0}, {1, 1}, 1},
        {"vertical", 0, 0.5f, true, {100, 100, 200, 50}, {0, 0}, {1, 0.5f}, 1},
        {"vertical", 1, 0.5f, true, {100, 150, 200, 50}, {0, 0.5f}, {1, 1}, 1},
        {"radial", 2, 0.3f, true, {100, 100, 200, 100}, {0, 0}, {1, 1}, 0.3f},
        {"none", 0, 0.3f, true, {100, 100, 200, 100}, {0, 0}, {1, 1}, 1},
        {"horizontal", 0, 0, false, {}, {}, {}, 1},
    };
    std::string children;
    for (size_t i = 0; i < std::size(cases); ++i)
        children +=
            (i ? ", " : "") +
            entity("bar" + std::to_string(i),
                   at(100, 100, 200, 100) + R"(, {"type": "UiImage", "fields": {"sprite": "bar", "fillMethod": ")" +
                       cases[i].method + R"(", "fillOrigin": )" + std::to_string(cases[i].origin) +
                       R"(, "fillAmount": )" + num(cases[i].amount) + "}}");
    load(canvas("canvas", children));
    frame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.method) + " from " + std::to_string(c.origin) + " at " + num(c.amount));
        auto items = itemsOf("bar" + std::to_string(i));
        // An amount of zero produces no item at all rather than one of zero width, so there is
        // nothing further to compare for that row.
        ASSERT_EQ(items.size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        expectRect(items[0].rect, c.rect);
        EXPECT_NEAR(items[0].uvMin.x, c.uvMin.x, 1e-5f);
        EXPECT_NEAR(items[0].uvMin.y, c.uvMin.y, 1e-5f);
        EXPECT_NEAR(items[0].uvMax.x, c.uvMax.x, 1e-5f);
        EXPECT_NEAR(items[0].uvMax.y, c.uvMax.y, 1e-5f);
        EXPECT_NEAR(items[0].radialFill, c.radial, 1e-5f);
        EXPECT_EQ(items[0].texture, "bar");
    }
    // The id bar4 is the radial row of the table, whose fillOrigin is 2. It depends on the row's
    // position, so inserting a case before it means changing this index.
    EXPECT_EQ(itemsOf("bar4")[0].radialOrigin, UiRadialOrigin::top);
}

TEST_F(UiTest, UiOutlineDrawsFourShiftedCopiesUnderItsGraphic) {
    load(canvas(
        "canvas",
        entity("badge", at(100, 100, 50, 50) + ", " + component("UiImage", R"("color": [1, 1, 0, 1])") + ", " +
                            component("UiOutline", R"("effectColor": [0, 0, 0, 0.5], "effectDistance": [2, -2])"))));
    frame();
    auto items = itemsOf("badge");
    // Four copies and the graphic itself. The graphic is expected last, because later items are
    // drawn over earlier ones.
    ASSERT_EQ(items.size(), 5u);
    std::vector<std::pair<float, float>> offsets;
    for (size_t i = 0; i < 4; ++i) {
        expectColor(items[i].color, {0, 0, 0, 0.5f});
        offsets.emplace_back(items[i].rect.x - 100, items[i].rect.y - 100);
    }
    // Sorted so that the test fixes which four corners are used but not the order in which the
    // copies are drawn.
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(offsets, (std::vector<std::pair<float, float>>{{-2, -2}, {-2, 2}, {2, -2}, {2, 2}}));
    expectColor(items[4].color, {1, 1, 0, 1});
    expectRect(items[4].rect, {100, 100, 50, 50});

    // A disabled outline takes its copies away and leaves the graphic alone.
    get<UiOutline>("badge").setEnabled(false);
    frame();
    EXPECT_EQ(itemsOf("badge").size(), 1u);
}

TEST_F(UiTest, UiWorldCanvasDrawsInItsOwnLayerAndTakesNoPointer) {
    load(entity(
        "health",
        component("Canvas", R"("renderMode": "worldSpace")") + ", " + component("UiRect", R"("sizeDelta": [100, 10])"),
        entity("bar",
               component("UiRect", R"("anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0])") + ", " +
                   component("UiSlider", R"("maxValue": 4, "value": 1, "showHandle": false, "interactable": false)")),
        R"(, "position": [3, 2, 1], "scale": [0.01, 0.01, 0.01])"));
    frame();
    auto items = itemsOf("bar");
    ASSERT_EQ(items.size(), 2u);  // track and fill
    // A world canvas keeps its rects in canvas units and carries the way into the world on its
    // layer, so item and layer have to be read together.
    const UiDrawLayer& layer = world.ui().drawList().layers[items[0].layer];
    EXPECT_TRUE(layer.worldSpace);
    // The canvas is 100 by 10 units at scale 0.01, so 1 by 0.1 in the world, centred on (3, 2).
    // Its lower left corner is therefore at (2.5, 1.95).
    Vec3 corner = layer.toWorld.transformPoint({items[0].rect.x, items[0].rect.y, 0});
    EXPECT_NEAR(corner.x, 3 - 0.5f, 1e-4f);
    EXPECT_NEAR(corner.y, 2 - 0.05f, 1e-4f);
    // Canvas units are measured from the centre, so the left edge is at -50. A value of 1 with a
    // maximum of 4 fills a quarter of the width, 25 units.
    expectRect(items[1].rect, {-50, -5, 25, 10});
    EXPECT_EQ(world.ui().hitTest({640, 360}), nullptr);
}

TEST_F(UiTest, UiChecksNameTheBadField) {
    // Uses the loader directly because the load helper treats any issue as a failure, while this
    // test needs them. Each entity holds one bad value, so each entry in the result points to one
    // rule.
    std::vector<LoadIssue> issues;
    ASSERT_TRUE(loadSceneText(world, R"({"entities": [
        {"id": "a", "components": [{"type": "UiImage", "fields": {"fillAmount": 1.5}}]},
        {"id": "b", "components": [{"type": "UiSlider", "fields": {"minValue": 0, "maxValue": 1, "value": 3}}]},
        {"id": "c", "components": [{"type": "UiDropdown", "fields": {"options": ["One"], "value": 1}}]},
        {"id": "d", "components": [{"type": "UiInputField", "fields": {"characterLimit": -1}}]},
        {"id": "e", "components": [{"type": "Canvas", "fields": {"referenceResolution": [0, 720]}}]}
    ]})",
                              "menu.json", issues, {.wake = false}));
    // Appends to the same list the loader wrote to, so anything the loader reported itself would
    // also show up in the comparison.
    runComponentChecks(world, "menu.json", issues);
    std::vector<std::string> fields;
    for (const LoadIssue& i : issues) fields.push_back(i.component + "." + i.field);
    // The order follows the entities in the scene text. The dropdown entry shows that value is an
    // index from zero: with a single option, 1 is already out of range.
    EXPECT_EQ(fields, (std::vector<std::string>{"UiImage.fillAmount", "UiSlider.value", "UiDropdown.value",
                                                "UiInputField.characterLimit", "Canvas.referenceResolution"}));
}

}  // namespace
}  // namespace crown
