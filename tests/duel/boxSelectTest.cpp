// Selection mode in the duel: the rectangle that selects only this device's own soldiers and only adds to the
// selection, the keys that toggle and clear it, the reminder after a short tap, and move orders that take only the
// ground as a target, given directly on the master and sent as view ids from the client.
#include <gtest/gtest.h>

#include <algorithm>

#include "duel/BoxSelectUnits.h"
#include "duelTableSupport.h"
#include "platform/room/networkView.h"
#include "platform/ui/uiComponents.h"

namespace crown::test {
namespace {

using namespace std::chrono_literals;

// A drag over the screen from one point to another, held for a few frames, released at the end.
void drag(DuelTable& t, Vec2 from, Vec2 to) {
    t.input.press(from);
    for (int i = 1; i <= 4; ++i) t.input.hold(from + (to - from) * (static_cast<float>(i) / 4));
    t.input.release(to);
    t.runFrames(6);
}

// The screen rectangle around some world points, with a margin.
std::pair<Vec2, Vec2> around(DuelTable& t, std::initializer_list<Vec3> points, float margin = 25) {
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (Vec3 p : points) {
        const Vec2 s = t.screenPoint(p);
        lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
        hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
    }
    return {lo - Vec2{margin, margin}, hi + Vec2{margin, margin}};
}

Color buttonColour(DuelTable& t) {
    return t.ui().selectionButton->get<UiImage>()->color;
}

TEST(DuelSelection, TheRectangleSelectsOnlyOwnSoldiersAndASecondDragAddsToTheSelection) {
    DuelTable t;
    Unit& a = t.soldier({-10, 0.25f, -4}, true);
    Unit& b = t.soldier({-10, 0.25f, 4}, true);
    Unit& far = t.soldier({-18, 0.25f, 10}, true);
    Unit& enemy = t.soldier({-12, 0.25f, 0}, false);
    ASSERT_EQ(enemy.entity().tag(), "Client unit");
    BoxSelectUnits& box = *t.ownCastle->get<BoxSelectUnits>();
    EXPECT_FALSE(box.enabled());

    t.input.key(Key::Q);
    t.runFrames(1);
    ASSERT_TRUE(t.own().selectionMode);
    EXPECT_TRUE(box.enabled());
    EXPECT_EQ(box.targetTag, "Master unit");
    EXPECT_EQ(buttonColour(t), (Color{1, 0, 0, 1}));

    // While the drag goes on the box covers it, on this screen's pixels.
    auto [from, to] = around(t, {a.entity().position(), b.entity().position(), enemy.entity().position()});
    t.input.press(from);
    t.input.hold(to);
    t.runFrames(2);
    ASSERT_TRUE(isShown(t.ui().selectionBox));
    const ScreenRect shown = t.ui().selectionBox->get<UiRect>()->screenRect();
    EXPECT_NEAR(shown.x, from.x, 1);
    EXPECT_NEAR(shown.y, from.y, 1);
    EXPECT_NEAR(shown.width, to.x - from.x, 1);
    EXPECT_NEAR(shown.height, to.y - from.y, 1);
    t.input.release(to);
    t.runFrames(1);
    EXPECT_FALSE(isShown(t.ui().selectionBox));
    EXPECT_TRUE(a.selected);
    EXPECT_TRUE(b.selected);
    EXPECT_FALSE(enemy.selected) << "the other side's soldiers are never selected";
    EXPECT_FALSE(far.selected);

    // A second drag, around the third soldier only, keeps the first two.
    auto [from2, to2] = around(t, {far.entity().position()});
    drag(t, from2, to2);
    EXPECT_TRUE(a.selected);
    EXPECT_TRUE(b.selected);
    EXPECT_TRUE(far.selected);
    EXPECT_EQ(t.own().SelectedUnits().size(), 3u);

    // The clear key empties it, the toggle key leaves selection mode.
    t.input.key(Key::X);
    t.runFrames(1);
    EXPECT_TRUE(t.own().SelectedUnits().empty());
    drag(t, from, to);
    EXPECT_TRUE(a.selected);
    t.input.key(Key::Q);
    t.runFrames(1);
    EXPECT_FALSE(t.own().selectionMode);
    EXPECT_FALSE(box.enabled());
    EXPECT_EQ(buttonColour(t), Color::white());
    EXPECT_TRUE(t.own().SelectedUnits().empty()) << "leaving selection mode clears the selection";
    EXPECT_FALSE(isShown(t.ui().boxSelectTarget));
}

TEST(DuelSelection, InSelectionModeATapDeploysNothingAndAShortOneShowsTheReminder) {
    DuelTable t;
    t.own().gold = 1000;
    t.ui().selectionButton->get<UiButton>()->click();
    ASSERT_TRUE(t.own().selectionMode);
    t.tapAt({-12, 0, 0});
    EXPECT_TRUE(t.soldiers().empty());
    EXPECT_EQ(t.own().gold, 1000);
    EXPECT_TRUE(isShown(t.ui().selectionModeLabel));
    t.runSeconds(1.1f);
    EXPECT_FALSE(isShown(t.ui().selectionModeLabel));
    // A press held longer than a tap reminds of nothing.
    const Vec2 p = t.screenPoint({-12, 0, 0});
    t.input.press(p);
    for (int i = 0; i < 24; ++i) t.input.hold(p);
    t.input.release(p);
    t.runFrames(27);
    EXPECT_FALSE(isShown(t.ui().selectionModeLabel));
}

TEST(DuelSelection, AMoveOrderOnTheMasterTakesOnlyTheGroundAsItsTarget) {
    DuelTable t;
    Unit& a = t.soldier({-10, 0.25f, -4}, true);
    Unit& b = t.soldier({-10, 0.25f, 4}, true);
    Unit& enemy = t.soldier({-4, 0.25f, 0}, false);
    t.own().ChangeSelectionMode();
    a.selected = b.selected = true;

    // At a soldier: the marker shows, nobody moves.
    t.tapAt(enemy.entity().position() + Vec3{0, 1, 0}, mouseRight);
    EXPECT_TRUE(isShown(t.ui().boxSelectTarget));
    EXPECT_EQ(a.clickedPosition, Vec3{});
    // At a castle part: nobody moves either.
    const Vec3 gate = t.own().castleParts[0].castlePart->position();
    t.tapAt(gate + Vec3{0, 3, 0}, mouseRight);
    EXPECT_EQ(a.clickedPosition, Vec3{});

    // On the ground: both selected soldiers get the point, and the marker stands on it.
    const Vec3 target{-6, 0, 9};
    t.tapAt(target, mouseRight);
    for (Unit* u : {&a, &b}) {
        EXPECT_NEAR(u->clickedPosition.x, target.x, 0.05f);
        EXPECT_NEAR(u->clickedPosition.z, target.z, 0.05f);
    }
    EXPECT_EQ(enemy.clickedPosition, Vec3{});
    EXPECT_NEAR(t.ui().boxSelectTarget->position().x, target.x, 0.05f);
    EXPECT_NEAR(t.ui().boxSelectTarget->position().z, target.z, 0.05f);
}

TEST(DuelSelection, TheClientSendsItsMoveOrdersAsViewIdsEvenWhenNoneIsSelected) {
    DuelTable t(false);
    // Two soldiers of the client's side, spawned by the master and told their side.
    for (int32_t id : {100002, 100003}) {
        t.peer.send(room::Spawn{id, "duel/swordsman", {12, 0.25f, id == 100002 ? -4.0f : 4.0f}, Quat::identity(), 0});
        t.peerCall("SetLocalState", room::CallTarget::Others, {true}, id);
    }
    ASSERT_TRUE(t.runUntil([&] {
        auto s = t.soldiers();
        return s.size() == 2 && s[0]->entity().compareTag("Client unit") && s[1]->entity().compareTag("Client unit");
    }));
    t.own().ChangeSelectionMode();
    EXPECT_EQ(t.ownCastle->get<BoxSelectUnits>()->targetTag, "Client unit");

    const Vec3 target{8, 0, 6};
    t.tapAt(target, mouseRight);
    auto empty = t.peerReceives("MoveSelectedRPC");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->viewId, 200001);
    EXPECT_NEAR(std::get<Vec3>(empty->args.at(0)).x, target.x, 0.05f);
    EXPECT_TRUE(std::get<std::vector<int32_t>>(empty->args.at(1)).empty());

    auto [from, to] = around(t, {t.soldiers()[0]->entity().position()});
    drag(t, from, to);
    t.tapAt(target, mouseRight);
    auto one = t.peerReceives("MoveSelectedRPC");
    ASSERT_TRUE(one);
    EXPECT_EQ(std::get<std::vector<int32_t>>(one->args.at(1)), std::vector<int32_t>{100002});
    // The client gives no order itself: its copies only follow the master.
    EXPECT_EQ(t.soldiers()[0]->clickedPosition, Vec3{});
}

TEST(DuelSelection, TheMasterMovesTheClientsSoldiersItWasToldOfAndSkipsTheDead) {
    DuelTable t;
    Unit& a = t.soldier({10, 0.25f, -4}, false);
    Unit& b = t.soldier({10, 0.25f, 4}, false);
    const int32_t idA = a.entity().get<NetworkView>()->viewId;
    const int32_t idB = b.entity().get<NetworkView>()->viewId;
    t.peerCall("MoveSelectedRPC", room::CallTarget::Master, {Vec3{5, 0, 5}, std::vector<int32_t>{idA, 299999, idB}});
    ASSERT_TRUE(t.runUntil([&] { return a.clickedPosition != Vec3{}; }));
    EXPECT_EQ(a.clickedPosition, (Vec3{5, 0, 5}));
    EXPECT_EQ(b.clickedPosition, (Vec3{5, 0, 5}));
}

}  // namespace
}  // namespace crown::test
