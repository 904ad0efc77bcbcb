// Castle parts: a part stands while it has lives; when they are gone it breaks into its fracture (upright
// for the gate and the part named "1"), leaves the navigation mesh at once and drops out of its side's strength.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battleground/Castle.h"
#include "battleground/Manager.h"
#include "managerTestSupport.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "soldierTestSupport.h"

namespace crown {
namespace {

using test::BattleWorld;
using test::PrintTo;

// The template put on a part and the name its spawned entity carries differ, so the tests set the
// first and search the world for the second.
constexpr const char* fractureTemplate = "battleground/deathBurst";
constexpr const char* fractureName = "Death burst";

// For unit quaternions the dot product is the cosine of half the angle between the rotations. The
// limit of 1e-4 therefore lets through about 1.6 degrees, since cos(0.81 degrees) is 0.9999.
bool sameRotation(Quat a, Quat b) {
    // q and -q are one rotation.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    return std::abs(std::abs(dot) - 1) < 1e-4f;
}

struct FallCase {
    const char* name;
    const char* partName;
    Vec3 partEuler;
    Vec3 fractureEuler;
};

class CastleFall : public ::testing::TestWithParam<FallCase> {};

TEST_P(CastleFall, SpawnsTheFractureWhereThePartStoodTurnedByItsYawOnly) {
    const FallCase& c = GetParam();
    BattleWorld w;
    Entity& part = w.castlePart(c.partName, "Enemy Castle", {4, 1.5f, 20}, 30, 2);
    part.setEulerAngles(c.partEuler);
    part.get<Castle>()->fracture.name = fractureTemplate;
    w.runFrames(1);
    ASSERT_EQ(w.world.find(fractureName), nullptr);
    // The part is gone after the next frame, so a Ref is kept, which then reads as false; the
    // plain reference must not be used from there on.
    Ref<Entity> standing = &part;
    part.get<Castle>()->lives = 0;
    w.runFrames(1);
    EXPECT_FALSE(standing) << "the part is destroyed";
    Entity* fracture = w.world.find(fractureName);
    ASSERT_NE(fracture, nullptr);
    EXPECT_NEAR(distance(fracture->position(), Vec3{4, 1.5f, 20}), 0, 1e-4f);
    EXPECT_TRUE(sameRotation(fracture->rotation(), Quat::euler(c.fractureEuler)))
        << "got " << fracture->eulerAngles().x << ", " << fracture->eulerAngles().y << ", "
        << fracture->eulerAngles().z;
}

// The tower tilted {15, 135, 20} leaves {0, 135, 0}. The gate and the part "1" lose their yaw of
// 90 and 200 as well, while "11" keeps its 45: the name "1" must match as a whole, not by its
// first character.
INSTANTIATE_TEST_SUITE_P(Castle, CastleFall,
                         ::testing::Values(FallCase{"WallKeepsItsYaw", "Wall", {0, 90, 0}, {0, 90, 0}},
                                           FallCase{"TiltIsDropped", "Tower", {15, 135, 20}, {0, 135, 0}},
                                           FallCase{"GateFallsUnrotated", "Castle gate", {0, 90, 0}, {0, 0, 0}},
                                           FallCase{"PartOneFallsUnrotated", "1", {10, 200, 0}, {0, 0, 0}},
                                           FallCase{"OnlyTheExactNameOne", "11", {0, 45, 0}, {0, 45, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LivesCase {
    const char* name;
    float lives;
    bool falls;
};

class CastleLives : public ::testing::TestWithParam<LivesCase> {};

TEST_P(CastleLives, APartFallsOnlyWithNoLivesLeftAndEndsAtZero) {
    const LivesCase& c = GetParam();
    BattleWorld w;
    Entity& part = w.castlePart("Wall", "Player Castle", {0, 0, -20}, 100, 2);
    w.runFrames(1);
    Castle& castle = *part.get<Castle>();
    castle.lives = c.lives;
    // Its own tick, called here so that the part's memory is still there to read.
    castle.update();
    EXPECT_EQ(part.isDestroyed(), c.falls);
    // A part that falls at -12.5 is set back to 0, so no negative remainder is left to read; one
    // at 0.01 still stands and keeps its value.
    EXPECT_EQ(castle.lives, c.falls ? 0 : c.lives);
    EXPECT_EQ(w.world.find(fractureName), nullptr) << "no fracture without a template";
}

INSTANTIATE_TEST_SUITE_P(Castle, CastleLives,
                         ::testing::Values(LivesCase{"StandsWithLives", 0.01f, false},
                                           LivesCase{"FallsAtZero", 0, true},
                                           LivesCase{"FallsBelowZero", -12.5f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CastleNavigation, AFallenPartLeavesTheNavigationMeshOnItsOwnTick) {
    BattleWorld w;
    Entity& falling = w.castlePart("Wall", "Enemy Castle", {0, 1, 10}, 50, 2);
    falling.add<BoxCollider>()->size = {4, 2, 1};
    Entity& standing = w.castlePart("Tower", "Enemy Castle", {10, 1, 10}, 50, 2);
    standing.add<BoxCollider>()->size = {2, 2, 2};
    w.ground(60, {}, true);
    ASSERT_TRUE(w.world.navigation().hasMesh());
    ASSERT_EQ(w.world.navigation().obstacleCount(), 2);
    // How far, across the ground, the walkable mesh lies from the wall's foot.
    auto gapAtTheWall = [&w] {
        // Only x and z count, so the height of the mesh does not disturb the result. With no mesh
        // within 3 of the wall's foot, 99 stands for far away, which passes the first check below
        // and fails the second.
        Vec3 onMesh;
        if (!w.world.navigation().nearestPoint({0, 0, 10}, onMesh, 3)) return 99.0f;
        return std::hypot(onMesh.x, onMesh.z - 10);
    };
    // The wall's box is 1 deep, so its edge lies 0.5 from its centre at z = 10; the nearest
    // walkable point has to be farther out than that.
    EXPECT_GT(gapAtTheWall(), 0.5f) << "the wall's ground is carved out";
    w.runFrames(1);
    Castle& castle = *falling.get<Castle>();
    castle.lives = 0;
    castle.update();
    // Before the end of the frame, where destroyed colliders are dropped anyway.
    EXPECT_EQ(w.world.navigation().obstacleCount(), 1);
    EXPECT_LT(gapAtTheWall(), 0.1f) << "the wall's ground is open";
}

// The enemy's side starts as the castle's 60 and the tower's 40, which makes 100. With the castle
// at -3 the sum must be 40 and not 37, and the bar shows 40 of the starting 100. The tower still
// stands, so the match is not won.
TEST(CastleStrength, AFallenPartDropsOutOfItsSidesStrength) {
    test::MatchScreen m(100, 60);
    m.w.castlePart("Tower", "Enemy Castle", {10, 0, 30}, 40, 2);
    m.openMatch({.destroyCastle = true});
    m.pressStart();
    EXPECT_FLOAT_EQ(m.manager->enemyCastleStrength, 100);
    m.enemyCastle->get<Castle>()->lives = -3;
    m.runFrames(2);
    EXPECT_FLOAT_EQ(m.manager->enemyCastleStrength, 40);
    EXPECT_EQ(m.enemyStrengthText->text, "40");
    EXPECT_FLOAT_EQ(m.enemyStrengthBar->fillAmount, 0.4f);
    EXPECT_FALSE(Manager::victory);
}

}  // namespace
}  // namespace crown
