// The duel's display on the screens it is made for, a desktop window and a phone held either way: with the troop
// buttons built, every warning, the reminder and a few kill notices shown, every widget lies on the screen, the
// blocks of the display do not cover one another, and the results panel fits as well.
#include <gtest/gtest.h>

#include "duelTableSupport.h"
#include "platform/ui/uiComponents.h"

namespace crown::test {
namespace {

struct ScreenCase {
    const char* name;
    int width, height;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

class DuelDisplayLayout : public ::testing::TestWithParam<ScreenCase> {};

std::string describe(const ScreenRect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
           std::to_string(r.height) + ")";
}

// Every shown widget under `root`, with its place on the screen; how many there were.
int expectOnScreen(Entity* root, const Screen& screen) {
    constexpr float slack = 0.5f;
    int checked = 0;
    std::function<void(Entity*)> visit = [&](Entity* e) {
        if (!e->activeInHierarchy()) return;
        if (const UiRect* rect = e->get<UiRect>()) {
            const ScreenRect r = rect->screenRect();
            ++checked;
            EXPECT_GE(r.x, -slack) << e->name() << " " << describe(r);
            EXPECT_GE(r.y, -slack) << e->name() << " " << describe(r);
            EXPECT_LE(r.xMax(), screen.width + slack) << e->name() << " " << describe(r);
            EXPECT_LE(r.yMax(), screen.height + slack) << e->name() << " " << describe(r);
        }
        for (Entity* child : e->children()) visit(child);
    };
    visit(root);
    return checked;
}

bool overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

TEST_P(DuelDisplayLayout, EveryWidgetLiesOnTheScreenAndTheBlocksLeaveEachOtherFree) {
    const ScreenCase& c = GetParam();
    DuelTable t;
    t.world.screen = {c.width, c.height};
    GameUI& ui = t.ui();
    for (const char* type : {"Swordsman", "Archer", "Heavy"}) t.own().KillNotification(type);
    for (const Ref<Entity>* shown : {&ui.goldWarning, &ui.selectionModeLabel, &ui.wrongSideWarnings[0]})
        (*shown)->setActive(true);
    t.runFrames(2);
    Entity* canvas = ui.selectionCanvas.get();
    ASSERT_NE(canvas, nullptr);
    EXPECT_GT(expectOnScreen(canvas, t.world.screen), 40);

    // The blocks of the display, each apart from the others (the two wrong-side warnings share one place).
    std::vector<Entity*> blocks;
    for (Entity* e : ui.gamePanel->children())
        if (e->activeSelf() && e->name() != "Wrong side warning left" && e->name() != "Kill list") blocks.push_back(e);
    for (Entity* notice : ui.killList->children()) blocks.push_back(notice);
    for (const Troop& troop : t.own().troops) blocks.push_back(troop.button.get());
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t j = i + 1; j < blocks.size(); ++j) {
            // A troop button lies on the troop panel.
            const bool onPanel = blocks[i]->name() == "Troop panel" || blocks[j]->name() == "Troop panel";
            if (onPanel &&
                (blocks[i]->parent() == ui.characterList.get() || blocks[j]->parent() == ui.characterList.get()))
                continue;
            const ScreenRect a = blocks[i]->get<UiRect>()->screenRect();
            const ScreenRect b = blocks[j]->get<UiRect>()->screenRect();
            EXPECT_FALSE(overlap(a, b)) << blocks[i]->name() << " " << describe(a) << " covers " << blocks[j]->name()
                                        << " " << describe(b);
        }
    // The troop buttons' stats stay inside the troop panel.
    const ScreenRect panel = ui.characterList->parent()->get<UiRect>()->screenRect();
    for (const Troop& troop : t.own().troops)
        for (Entity* part : troop.button->children()) {
            const ScreenRect r = part->get<UiRect>()->screenRect();
            EXPECT_LE(r.yMax(), panel.yMax() + 0.5f) << part->name();
        }

    // The end: the results panel covers the screen and its board fits on it.
    t.own().EndBattleLocally(9.5f, true, 3, 1);
    t.runFrames(1);
    EXPECT_GT(expectOnScreen(ui.battleResultPanel.get(), t.world.screen), 10);
    const ScreenRect whole = ui.battleResultPanel->get<UiRect>()->screenRect();
    EXPECT_NEAR(whole.width, c.width, 1);
    EXPECT_NEAR(whole.height, c.height, 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, DuelDisplayLayout,
                         ::testing::Values(ScreenCase{"Desktop1280x720", 1280, 720},
                                           ScreenCase{"PhoneLandscape2340x1080", 2340, 1080},
                                           ScreenCase{"PhonePortrait1080x2340", 1080, 2340}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace crown::test
