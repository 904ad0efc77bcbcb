// The duel's bomb: a charge that shows red while it fills and cyan at exactly full, a marker light aimed straight
// down that follows the pointer, a drop that kills the dropping player's enemies within half the bomb's range and
// counts them, a press on the display that puts the bomb away, and the client's bomb sent to the master.
#include <gtest/gtest.h>

#include "duelTableSupport.h"
#include "platform/render/renderers.h"
#include "platform/ui/uiComponents.h"

namespace crown::test {
namespace {

using namespace std::chrono_literals;

const Color red{1, 0, 0, 1};
const Color cyan{0, 1, 1, 1};

UiImage& bar(DuelTable& t) {
    return *t.ui().bombLoadingBar->get<UiImage>();
}

int countNamed(World& w, std::string_view name) {
    int n = 0;
    for (auto& e : w.allEntities())
        if (!e->isDestroyed() && e->name() == name) ++n;
    return n;
}

TEST(DuelBomb, AChargePassingFullShowsRedForThatTickAndTurnsCyanAtExactlyFullOnTheNext) {
    DuelTable t({true, [](CastleMultiplayer& c) { c.bombLoadingSpeed = 6; }});
    t.runFrames(1);
    EXPECT_EQ(bar(t).color, red);
    EXPECT_NEAR(t.own().bombProgress, 0.1f, 1e-5);
    t.own().bombProgress = 0.95f;
    t.runFrames(1);
    EXPECT_NEAR(t.own().bombProgress, 1.05f, 1e-5);
    EXPECT_EQ(bar(t).color, red);
    t.runFrames(1);
    EXPECT_EQ(t.own().bombProgress, 1);
    EXPECT_EQ(bar(t).color, cyan);
    EXPECT_EQ(bar(t).fillAmount, 1);
    t.runFrames(3);
    EXPECT_EQ(t.own().bombProgress, 1);
}

TEST(DuelBomb, TheButtonArmsOnlyAFullChargeAndTheMarkerFollowsThePointerHighAboveTheField) {
    DuelTable t;
    UiButton& button = *t.ui().bombButton->get<UiButton>();
    t.own().bombProgress = 0.5f;
    button.click();
    EXPECT_FALSE(isShown(t.ui().bombRange));
    t.own().bombProgress = 1;
    button.click();
    ASSERT_TRUE(isShown(t.ui().bombRange));
    // The light cone is as many degrees wide as the bomb's range, and looks straight down.
    const SpotLight* light = t.ui().bombRange->getInChildren<SpotLight>(true);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->spotAngle, t.own().bombRange);
    const Vec3 down = light->entity().forward();
    EXPECT_NEAR(down.y, -1, 1e-4);

    t.input.move(t.screenPoint({-8, 0, 5}));
    t.runFrames(2);
    const Vec3 at = t.ui().bombRange->position();
    EXPECT_NEAR(at.x, -8, 0.05f);
    EXPECT_NEAR(at.y, 75, 1e-4);
    EXPECT_NEAR(at.z, 5, 0.05f);
    // A soldier is a fine place to aim at too; the marker does not follow the pointer off the field.
    t.input.move({-10, -10});
    t.runFrames(2);
    EXPECT_NEAR(t.ui().bombRange->position().x, -8, 0.05f);
}

TEST(DuelBomb, TheDropKillsTheEnemiesWithinHalfTheRangeAndCountsThem) {
    DuelTable t({true, [](CastleMultiplayer& c) { c.bombRange = 10; }});
    const Vec3 drop{6, 0, 0};
    // Beside the line of sight to the drop point, so that the ray meets the ground.
    // Held by weak references: the dead are gone from the world.
    Ref<Entity> near = &t.soldier(drop + Vec3{0, 0.25f, 4.9f}, false).entity();
    Ref<Entity> nearer = &t.soldier(drop + Vec3{0, 0.25f, -2}, false).entity();
    Ref<Entity> beyond = &t.soldier(drop + Vec3{0, 0.25f, -5.1f}, false).entity();
    Ref<Entity> own = &t.soldier(drop + Vec3{0, 0.25f, 1}, true).entity();
    t.own().bombProgress = 1;
    t.own().PlaceBomb();
    t.input.move(t.screenPoint(drop));
    t.runFrames(1);
    t.tapAt(drop);
    EXPECT_LT(t.own().bombProgress, 0.01f) << "charging again from nothing";
    EXPECT_FALSE(isShown(t.ui().bombRange));
    EXPECT_EQ(countNamed(t.world, "Bomb explosion"), 1);
    t.runFrames(1);
    EXPECT_FALSE(near);
    EXPECT_FALSE(nearer);
    EXPECT_TRUE(beyond);
    EXPECT_TRUE(own) << "the bomb spares the dropping player's own soldiers";
    EXPECT_EQ(t.own().masterKills, 2);
    EXPECT_EQ(t.ui().killList->childCount(), 2);
}

TEST(DuelBomb, APressOnTheDisplayPutsTheArmedBombAwayAndKeepsTheCharge) {
    DuelTable t;
    t.own().bombProgress = 1;
    t.own().PlaceBomb();
    t.runFrames(1);
    // The troop panel along the foot of the screen.
    const Vec2 onPanel{640, 20};
    t.input.press(onPanel);
    t.input.release(onPanel);
    t.runFrames(2);
    EXPECT_FALSE(isShown(t.ui().bombRange));
    EXPECT_EQ(t.own().bombProgress, 1);
    EXPECT_EQ(countNamed(t.world, "Bomb explosion"), 0);
}

TEST(DuelBomb, TheClientSendsItsDropToTheMaster) {
    DuelTable t(false);
    t.own().bombProgress = 1;
    t.own().PlaceBomb();
    t.runFrames(1);
    t.tapAt({10, 0, -3});
    EXPECT_LT(t.own().bombProgress, 0.01f) << "charging again from nothing";
    EXPECT_EQ(countNamed(t.world, "Bomb explosion"), 0) << "only the master spawns the explosion";
    auto call = t.peerReceives("BombRPC");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->viewId, 200001);
    const Vec3 at = std::get<Vec3>(call->args.at(0));
    EXPECT_NEAR(at.x, 10, 0.05f);
    EXPECT_NEAR(at.z, -3, 0.05f);
}

TEST(DuelBomb, TheClientsBombKillsTheMastersSoldiersAndCountsThemAsTheClientsKills) {
    DuelTable t({true, [](CastleMultiplayer& c) { c.bombLoadingSpeed = 10; }});
    Ref<Entity> mine = &t.soldier({-6, 0.25f, 0}, true).entity();
    Ref<Entity> theirs = &t.soldier({-6, 0.25f, 2}, false).entity();
    t.runSeconds(0.2f);
    t.peerCall("BombRPC", room::CallTarget::Master, {Vec3{-6, 0, 1}});
    ASSERT_TRUE(t.runUntil([&] { return !mine; }));
    EXPECT_TRUE(theirs);
    EXPECT_EQ(t.own().clientKills, 1);
    EXPECT_EQ(countNamed(t.world, "Bomb explosion"), 1);
    auto notice = t.peerReceives("ClientKillNotification");
    ASSERT_TRUE(notice);
    EXPECT_EQ(std::get<std::string>(notice->args.at(0)), "Swordsman");
}

}  // namespace
}  // namespace crown::test
