// The duel's soldier on each device: sides and tags, move orders, the reach of a fight, the castle march, the
// health bar and the marker, and the client copy's first second.
#include <gtest/gtest.h>

#include <cmath>

#include "duel/Unit.h"
#include "platform/anim/animator.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/ui/uiComponents.h"
#include "unitTestSupport.h"

namespace crown::test {
namespace {

using ::crown::test::PrintTo;

// A target that stands still and strikes back with nothing: an entity carrying only a soldier component.
Unit& dummy(DuelDevice& d, Vec3 at, bool local) {
    // No template fills this soldier in, so the tag names that tell the sides apart are set by
    // hand before its first tick.
    Entity* e = d.world.createEntity("Dummy");
    e->setPosition(at);
    Unit* u = e->add<Unit>();
    u->clientUnit = clientUnitTag;
    u->masterClientUnit = masterUnitTag;
    u->clientCastle = clientCastleTag;
    u->masterClientCastle = masterCastleTag;
    // With no damage to deal, the dummy cannot change the health of the soldier under test.
    u->damage = 0;
    u->health = 100;
    u->local = local;
    return *u;
}

// One row for each pairing of master and local, with what must follow from it. Equal flags mean
// the master's side and differing flags the client's: master false and local false is the master's
// soldier seen on the client.
struct TagCase {
    const char* name;
    bool master;
    bool local;
    std::string tag, attackTag, castleAttackTag;
    bool masterColour;
};

class DuelSoldierSides : public ::testing::TestWithParam<TagCase> {};

TEST_P(DuelSoldierSides, TagsAndColourFollowTheSideMasterAndLocalTell) {
    const TagCase& c = GetParam();
    DuelDevice d(Role::client);
    Unit& u = d.soldier("duel/swordsman", {});
    // Both flags are overwritten and no frame runs afterwards, so one device can play all four
    // rows without a room.
    u.master = c.master;
    u.local = c.local;
    u.SetTags();
    u.SetUnitColor();
    EXPECT_EQ(u.entity().tag(), c.tag);
    EXPECT_EQ(u.attackTag, c.attackTag);
    EXPECT_EQ(u.castleAttackTag, c.castleAttackTag);
    const UiImage* bar = u.healthBar->get<UiImage>();
    ASSERT_NE(bar, nullptr);
    const Color side = c.masterColour ? u.masterClientColor : u.clientColor;
    EXPECT_EQ(bar->color, side);
    const auto* model = u.entity().findChild("Model")->get<SkinnedMeshRenderer>();
    EXPECT_EQ(model->material.color, side) << "the cloth shows the side too";
    // Guards the two colour checks above, which would pass for either side if the colours were
    // equal.
    EXPECT_NE(u.masterClientColor, u.clientColor) << "the two sides must not look alike";
}

INSTANTIATE_TEST_SUITE_P(
    Table, DuelSoldierSides,
    ::testing::Values(
        TagCase{"MastersOwnSoldierOnTheMaster", true, true, masterUnitTag, clientUnitTag, clientCastleTag, true},
        TagCase{"ClientsSoldierOnTheMaster", true, false, clientUnitTag, masterUnitTag, masterCastleTag, false},
        TagCase{"ClientsOwnSoldierOnTheClient", false, true, clientUnitTag, masterUnitTag, masterCastleTag, false},
        TagCase{"MastersSoldierOnTheClient", false, false, masterUnitTag, clientUnitTag, clientCastleTag, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DuelSoldier, TheMasterTellsTheSideAtTheFirstTickAndIgnoresATellingFromElsewhere) {
    DuelDevice d(Role::master);
    Unit& u = d.soldier("duel/swordsman", {}, false);
    // Nothing is told at spawning; this first tick sets master and gives the soldier its tag.
    d.runFrames(1);
    EXPECT_TRUE(u.master);
    EXPECT_EQ(u.entity().tag(), clientUnitTag);
    // Called directly on the master's device, this must leave both local and the tag alone. On a
    // client device the same call does give a copy its side.
    u.SetLocalState(true);
    EXPECT_FALSE(u.local) << "only the master tells sides";
    EXPECT_EQ(u.entity().tag(), clientUnitTag);
}

TEST(DuelSoldier, AMoveOrderToTheOriginIsNoOrderAndTheSoldierFights) {
    DuelDevice d(Role::master);
    Unit& u = d.soldier("duel/swordsman", {});
    Unit& enemy = dummy(d, {1, 0, 0}, false);
    // A zero clickedPosition means that no order is pending, so an order to exactly that point
    // cannot be told from none.
    u.MoveToClick(Vec3::zero());
    d.runSeconds(0.5f);
    EXPECT_LT(enemy.health, 100);
    EXPECT_TRUE(u.isAttacking());
}

TEST(DuelSoldier, UnderAMoveOrderASoldierWalksPastEnemiesAndFightsAgainOnArrival) {
    DuelDevice d(Role::master);
    Unit& u = d.soldier("duel/swordsman", {});
    // Half a metre beside the path and well inside the 14 m attack reach, so without the order the
    // soldier would turn on it.
    Unit& enemy = dummy(d, {8, 0, 0.5f}, false);
    // The default stopping distance is read only after the first tick, before the order replaces
    // it.
    d.runFrames(1);
    const float defaultStopping = u.defaultStoppingDistance;
    // If the two distances were equal, the checks on switching and restoring them would prove
    // nothing.
    ASSERT_NE(defaultStopping, Unit::orderStoppingDistance);
    const Vec3 target{18, 0, 0};
    u.MoveToClick(target);
    bool passed = false;
    // At most 1200 frames, 20 s of game time, so a soldier that gets stuck fails the arrival check
    // below instead of hanging the test.
    for (int i = 0; i < 60 * 20 && u.clickedPosition != Vec3::zero(); ++i) {
        d.runFrames(1);
        // On the frame of arrival the order is cleared and the default stopping distance comes
        // back, so the checks for a marching soldier no longer apply.
        if (u.clickedPosition == Vec3::zero()) break;
        EXPECT_EQ(u.agent->stoppingDistance, Unit::orderStoppingDistance);
        EXPECT_FALSE(u.isAttacking());
        passed = passed || u.entity().position().x > enemy.entity().position().x;
    }
    EXPECT_TRUE(passed) << "the soldier never walked past the enemy";
    EXPECT_EQ(enemy.health, 100) << "no fighting under a move order";
    ASSERT_EQ(u.clickedPosition, Vec3::zero()) << "never arrived";
    EXPECT_LT(distance(u.entity().position(), target), Unit::orderStoppingDistance + Unit::arrivalMargin);
    EXPECT_EQ(u.agent->stoppingDistance, defaultStopping);
    // Back to fighting: the enemy, about 10 m back, is within reach.
    d.runSeconds(5);
    EXPECT_LT(enemy.health, 100);
}

// An enemy distance and whether the soldier should fight there. The rows lie around the 14 m
// reach, which itself still counts as within: 14 fights, 14.01 does not.
struct ReachCase {
    const char* name;
    float enemyDistance;
    bool fights;
};

class DuelSoldierReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(DuelSoldierReach, AnEnemyAtTheReachIsFoughtAndOneBeyondIsLeftForTheCastle) {
    const ReachCase& c = GetParam();
    DuelDevice d(Role::master);
    Unit& u = d.soldier("duel/swordsman", {});
    // The table's distances mean something only while the template keeps this reach.
    ASSERT_EQ(u.minAttackDistance, 14);
    dummy(d, {c.enemyDistance, 0, 0}, false);
    // The castle part lies on the opposite side from the enemy, so the sign of the destination's x
    // tells which target was chosen.
    Entity& part = d.castlePart(clientCastleTag, {-30, 0, 0});
    d.runFrames(2);
    if (c.fights) {
        EXPECT_FALSE(u.enemyCastle);
        EXPECT_GT(u.agent->destination().x, 10) << "it heads for the enemy";
    } else {
        EXPECT_EQ(u.enemyCastle.get(), &part);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DuelSoldierReach,
                         ::testing::Values(ReachCase{"Within", 13, true}, ReachCase{"ExactlyAtTheReach", 14, true},
                                           ReachCase{"JustBeyond", 14.01f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DuelSoldier, AChosenCastlePartStaysTheTargetUntilItIsGone) {
    DuelDevice d(Role::master);
    Unit& u = d.soldier("duel/swordsman", {});
    Entity& far = d.castlePart(clientCastleTag, {20, 0, 0});
    d.runFrames(2);
    ASSERT_EQ(u.enemyCastle.get(), &far);
    // Much nearer than the first part, 6 m against 20, but added after the choice was made. A
    // soldier that searched anew each tick would turn round.
    Entity& near = d.castlePart(clientCastleTag, {-6, 0, 0});
    d.runSeconds(0.5f);
    EXPECT_EQ(u.enemyCastle.get(), &far);
    EXPECT_GT(u.entity().position().x, 0.5f) << "it keeps walking to the part it chose";
    // castlePart returns the child, so its parent is destroyed to remove the whole castle. The
    // reference far must not be used after this.
    d.world.destroy(far.parent());
    d.runFrames(2);
    EXPECT_EQ(u.enemyCastle.get(), &near);
}

TEST(DuelSoldier, WithinCastleReachTheSoldierStopsAndAttacks) {
    DuelDevice d(Role::master);
    Unit& u = d.soldier("duel/swordsman", {});
    // Placed from the soldier's own castle reach, half a metre inside it, so the test holds if the
    // template's reach changes.
    d.castlePart(clientCastleTag, {u.castleStoppingDistance - 0.5f, 0, 0});
    d.runFrames(3);
    EXPECT_TRUE(u.isAttacking());
    EXPECT_TRUE(u.agent->isStopped());
}

TEST(DuelSoldier, TheHealthBarFillsWithWhatIsLeftAndItsHolderFacesTheCamera) {
    DuelDevice d(Role::master);
    Entity& eye = d.camera({0, 20, -20}, {});
    Unit& u = d.soldier("duel/swordsman", {4, 0, 3});
    d.runFrames(1);
    // Health is set as a share of startHealth because the bar shows that ratio. The next frame
    // carries both this and the selection to the display.
    u.health = u.startHealth * 0.25f;
    u.selected = true;
    d.runFrames(1);
    EXPECT_FLOAT_EQ(u.healthBar->get<UiImage>()->fillAmount, 0.25f);
    Entity* holder = u.healthBar->parent()->parent()->parent();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->name(), "Health");
    // It looks at the soldier's mirror of the camera, so it faces the way the camera looks at the soldier.
    const Vec3 mirror = u.entity().position() * 2 - eye.position();
    // Two unit vectors have a dot product of 1 only when they point the same way. With the soldier
    // at (4, 0, 3) and the camera at (0, 20, -20), the mirror point is (8, -20, 26).
    EXPECT_NEAR(dot(holder->forward(), (mirror - holder->position()).normalized()), 1, 1e-3);
    EXPECT_TRUE(u.selectedObject->activeSelf());
    u.selected = false;
    d.runFrames(1);
    EXPECT_FALSE(u.selectedObject->activeSelf());
}

struct ArrowCase {
    const char* name;
    Vec3 target;
    Vec3 force;
};

class DuelArrowAim : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(DuelArrowAim, TheForceGrowsWithTheDistanceAndTheClimb) {
    const ArrowCase& c = GetParam();
    DuelDevice d(Role::client);
    Unit& u = d.soldier("duel/archer", {});
    u.UpdateArrowForce(c.target);
    EXPECT_NEAR(u.arrowForce.x, c.force.x, 1e-3);
    EXPECT_NEAR(u.arrowForce.y, c.force.y, 1e-3);
    EXPECT_NEAR(u.arrowForce.z, c.force.z, 1e-3);
}

// All four targets are 10 m away, so z stays at 550 while y follows the climb: 120 on the level,
// plus 45 for each metre up. 8 m up gives 120 + 360 = 480, and 8 m down gives 120 - 360 = -240.
// Aiming aside leaves x at 0, so the force does not carry the direction.
INSTANTIATE_TEST_SUITE_P(Table, DuelArrowAim,
                         ::testing::Values(ArrowCase{"TenMetresAhead", {0, 0, 10}, {0, 120, 550}},
                                           ArrowCase{"TenMetresAside", {10, 0, 0}, {0, 120, 550}},
                                           ArrowCase{"UpHill", {6, 8, 0}, {0, 480, 550}},
                                           ArrowCase{"DownHill", {6, -8, 0}, {0, -240, 550}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DuelSoldierOnTheClient, ForItsFirstSecondTheCopyFightsThenFollowsTheStreamWithoutItsAgent) {
    DuelDevice d(Role::client);
    Unit& u = d.soldier("duel/swordsman", {});
    Unit& enemy = dummy(d, {1, 0, 0}, false);
    // A client device has no room here to tell the sides, so the test does it. Local on a client
    // means the client's side, and the dummy becomes the master's, which makes them enemies.
    u.SetLocalState(true);
    enemy.SetLocalState(false);
    d.runSeconds(0.5f);
    EXPECT_FALSE(u.clientStarted);
    EXPECT_LT(enemy.health, 100) << "the copy runs the soldier's logic in its first second";
    // 1.1 s in all. No update arrives in this test, so the change to following comes from time
    // alone.
    d.runSeconds(0.6f);
    EXPECT_TRUE(u.clientStarted);
    EXPECT_FALSE(u.agent->enabled());
    // Taken after the change, so blows from the first second do not count against the copy.
    const float afterFirstSecond = enemy.health;
    d.runSeconds(0.5f);
    EXPECT_EQ(enemy.health, afterFirstSecond) << "a copy that follows the stream fights no more";
}

TEST(DuelSoldierOnTheClient, ACopyWithoutItsSideAttacksNothing) {
    DuelDevice d(Role::client);
    // The spawning helper only writes the local field. Without SetLocalState the copy has no
    // attack tag, so it finds no enemy even 1 m away.
    Unit& u = d.soldier("duel/swordsman", {});
    Unit& enemy = dummy(d, {1, 0, 0}, false);
    enemy.SetLocalState(false);
    d.runSeconds(0.5f);
    EXPECT_EQ(enemy.health, 100);
    EXPECT_TRUE(u.attackTag.empty());
}

}  // namespace
}  // namespace crown::test
