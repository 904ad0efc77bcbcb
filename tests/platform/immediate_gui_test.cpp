// The immediate-mode interface pass: once a frame after the late ticks (headless too), boxes drawn from the
// screen's top left with y down, and their place in the frame's draw list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/core/world.h"
#include "platform/scene/assets.h"
#include "platform/ui/immediateGui.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiSystem.h"

namespace crown {
namespace {

// A probe component notes which of its callbacks ran and draws one box from onGUI; the tests look
// at the order of the calls and at the items in the world's draw list. The notes are a single
// static list shared by all probes, so the fixture clears it before each test. Boxes land in the
// same list as the items of the canvases and are told apart by their source entity. A box counts y
// down from the top and a draw item counts it up from the bottom, so expected heights are turned
// over by the screen's height.
std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

class GuiProbe : public Component {
    CROWN_COMPONENT(GuiProbe)
public:
    bool drawBox = true;
    ScreenRect rect{10, 20, 100, 50};
    // Red edges three units wide and a clear fill. A clear fill adds no item, so this box gives
    // four items, and five once a test sets a fill.
    GuiStyle style{{1, 0, 0, 1}, 3, Color::clear()};

    void update() override { calls().push_back("update"); }
    void lateUpdate() override { calls().push_back("late"); }
    void onGUI() override {
        calls().push_back("gui");
        if (drawBox) gui::box(*this, rect, style);
    }
};

void GuiProbe::declare(ClassBuilder<GuiProbe>&) {}

class ImmediateGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { classOf<GuiProbe>(); }
    void SetUp() override { calls().clear(); }

    // Returns copies, so a result stays as it was when a later pass changes the draw list.
    std::vector<UiDrawItem> itemsOf(const Entity* source) {
        std::vector<UiDrawItem> out;
        for (const UiDrawItem& item : world.ui().drawList().items)
            if (item.source == source) out.push_back(item);
        return out;
    }
    // Whether any item of `source` covers the screen point (bottom left, y up).
    bool covered(const Entity* source, Vec2 p) {
        for (const UiDrawItem& item : itemsOf(source))
            if (item.rect.contains(p)) return true;
        return false;
    }

    Assets assets{(std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/engine").string()};
    World world{assets};
};

TEST_F(ImmediateGui, RunsOnceAFrameAfterTheLateTicksWithoutAWindow) {
    world.createEntity("Probe")->add<GuiProbe>();
    world.runFrame(1.0f / 60);
    world.runFrame(1.0f / 60);
    EXPECT_EQ(calls(), (std::vector<std::string>{"update", "late", "gui", "update", "late", "gui"}));
}

TEST_F(ImmediateGui, HiddenOrDisabledComponentsAreNotCalled) {
    Entity* e = world.createEntity("Probe");
    GuiProbe* p = e->add<GuiProbe>();
    // This frame draws a box, so the empty list at the end shows that it was taken away and not
    // that it never came.
    world.runFrame(1.0f / 60);
    calls().clear();
    p->setEnabled(false);
    world.runFrame(1.0f / 60);
    // Enabled again before the entity is hidden, so that each of the two frames has just one
    // reason to skip the component.
    p->setEnabled(true);
    e->setActive(false);
    world.runFrame(1.0f / 60);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(itemsOf(e).empty()) << "what the last pass drew goes";
}

TEST_F(ImmediateGui, ABoxIsMeasuredFromTheTopLeftAndDrawnAsItsEdges) {
    // Set before the frame, since the box's height above the bottom is worked out from the
    // screen's height.
    world.screen = {800, 600};
    Entity* e = world.createEntity("Probe");
    e->add<GuiProbe>();
    world.runFrame(1.0f / 60);
    const std::vector<UiDrawItem> items = itemsOf(e);
    ASSERT_EQ(items.size(), 4u);
    // (10, 20) 100 x 50 from the top left of a 600 pixel high screen: y from 530 to 580 counted from the bottom.
    float left = 1e9f, right = 0, bottom = 1e9f, top = 0;
    // Grows one rectangle around the four edges. It has to match the box itself, which shows that
    // the border lies inside the box and adds nothing to its size.
    for (const UiDrawItem& item : items) {
        left = std::min(left, item.rect.x), right = std::max(right, item.rect.xMax());
        bottom = std::min(bottom, item.rect.y), top = std::max(top, item.rect.yMax());
        EXPECT_EQ(item.color, Color(1, 0, 0, 1));
        EXPECT_EQ(item.kind, UiDrawKind::rect);
        EXPECT_FALSE(world.ui().drawList().layers[item.layer].worldSpace);
        EXPECT_TRUE(item.texture.empty());
    }
    EXPECT_FLOAT_EQ(left, 10);
    EXPECT_FLOAT_EQ(right, 110);
    EXPECT_FLOAT_EQ(bottom, 530);
    EXPECT_FLOAT_EQ(top, 580);
    struct Probe {
        Vec2 at;
        bool edge;
    };
    // The first four points lie within the edges: the right one runs from 107 to 110 and takes in
    // 108.5. The others lie in the middle, outside, or just past an edge: the left edge ends at
    // 13, before 14, and the bottom one at 533, before 534.
    const Probe probes[] = {{{11, 555}, true},  {{108.5f, 555}, true}, {{60, 531}, true},
                            {{60, 579}, true},  {{60, 555}, false},    {{14, 555}, false},
                            {{60, 534}, false}, {{5, 555}, false},     {{60, 585}, false}};
    for (const Probe& p : probes) EXPECT_EQ(covered(e, p.at), p.edge) << p.at.x << ", " << p.at.y;
}

TEST_F(ImmediateGui, AFilledStyleCoversTheInsideAndTheLayerLiesOverTheCanvases) {
    Entity* canvas = world.createEntity("Canvas");
    // An order well above zero, so the boxes have to lie over a canvas that was raised and not
    // just over one left as it was.
    canvas->add<Canvas>()->sortOrder = 50;
    Entity* panel = world.createEntity("Panel");
    panel->setParent(canvas, false);
    panel->add<UiImage>();
    Entity* e = world.createEntity("Probe");
    e->add<GuiProbe>()->style.fill = {0, 0, 1, 0.25f};
    world.runFrame(1.0f / 60);
    const UiDrawList& list = world.ui().drawList();
    const std::vector<UiDrawItem> items = itemsOf(e);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].color, Color(0, 0, 1, 0.25f)) << "the fill lies under the edges";
    EXPECT_TRUE(covered(e, {60, 695}));
    // A panel without an item leaves -1 here and fails the next check before the number is used as
    // an index.
    int panelLayer = -1;
    for (const UiDrawItem& item : list.items)
        if (item.source == panel) panelLayer = item.layer;
    ASSERT_GE(panelLayer, 0);
    EXPECT_GT(list.layers[items[0].layer].sortOrder, list.layers[static_cast<size_t>(panelLayer)].sortOrder);
    EXPECT_LT(list.layers[items[0].layer].sortOrder, UiDrawList::overlaySortOrder);
    // Drawn after the canvases in the back-to-front list.
    size_t lastPanelItem = 0, firstBoxItem = list.items.size();
    // Takes the last item of the panel and the first of the box. If these two are in order, no
    // item of one group lies among those of the other.
    for (size_t i = 0; i < list.items.size(); ++i) {
        if (list.items[i].source == panel) lastPanelItem = i;
        if (list.items[i].source == e) firstBoxItem = std::min(firstBoxItem, i);
    }
    EXPECT_LT(lastPanelItem, firstBoxItem);
}

TEST_F(ImmediateGui, AListAskedForBeforeThePassTakesTheBoxesInAndEmptyOrFlatBoxesDrawNothing) {
    Entity* e = world.createEntity("Probe");
    GuiProbe* p = e->add<GuiProbe>();
    p->drawBox = false;
    world.runFrame(1.0f / 60);
    EXPECT_TRUE(itemsOf(e).empty());
    // Built this frame before anything was drawn, then drawn into: the next look sees the box.
    (void)world.ui().drawList();
    gui::box(*p, {0, 0, 40, 40}, p->style);
    EXPECT_EQ(itemsOf(e).size(), 4u);
    struct Case {
        ScreenRect rect;
        float border;
        size_t items;
    };
    // No width, a negative height and no border each leave nothing to paint, since the fill is
    // clear. In the last row two strips already cover the height of 4, so the other two edges have
    // no room left.
    const Case cases[] = {{{0, 0, 0, 40}, 2, 0},
                          {{0, 0, 40, -5}, 2, 0},
                          {{0, 0, 40, 40}, 0, 0},
                          {{0, 0, 4, 4}, 10, 2}};  // a border wider than half the box fills it from two sides
    for (const Case& c : cases) {
        SCOPED_TRACE(c.border);
        // Starting a pass drops the boxes of the case before; without it the counts would add up.
        gui::beginPass(world);
        GuiStyle style{{1, 1, 1, 1}, c.border, Color::clear()};
        gui::box(*p, c.rect, style);
        EXPECT_EQ(itemsOf(e).size(), c.items);
    }
}

}  // namespace
}  // namespace crown
