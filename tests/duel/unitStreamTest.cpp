// The soldier's state stream: what the master writes, in which order, the archer's extra value, and how the
// client's copy reads it, estimates the speed and moves between updates.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "duel/Unit.h"
#include "platform/anim/animator.h"
#include "platform/room/networkView.h"
#include "unitTestSupport.h"

namespace crown::test {
namespace {

using ::crown::test::PrintTo;

NetworkView& viewOf(Unit& u) {
    return *u.entity().get<NetworkView>();
}

// Values go in the order the stream uses for a soldier without arrows: health, position, rotation,
// attacking. An archer's update needs its force appended as a fifth value.
std::vector<CallValue> update(float health, Vec3 at, Quat turn, bool attacking) {
    return {health, at, turn, attacking};
}

std::vector<ValueKind> kindsOf(const std::vector<CallValue>& values) {
    std::vector<ValueKind> kinds;
    for (const CallValue& v : values) kinds.push_back(kindOf(v));
    return kinds;
}

struct LayoutCase {
    const char* name;
    const char* templateName;
    bool archer;
};

class DuelSoldierStream : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DuelSoldierStream, TheMasterWritesHealthPositionRotationAttackingAndOnlyArchersTheirForce) {
    const LayoutCase& c = GetParam();
    DuelDevice master(Role::master);
    Unit& u = master.soldier(c.templateName, {3, 0, -2});
    // The first tick runs before the values are set by hand, and no frame follows them, so the
    // soldier's own logic cannot change them before writeState reads them.
    master.runFrames(1);
    u.health = 42;
    u.arrowForce = {0, 120, 550};
    u.SetAnim(true);
    std::vector<CallValue> values;
    viewOf(u).writeState(values);

    std::vector<ValueKind> expected{ValueKind::Float, ValueKind::Vector, ValueKind::Rotation, ValueKind::Bool};
    if (c.archer) expected.push_back(ValueKind::Vector);
    // An ASSERT, because the std::get calls below would throw on a wrong kind and index past the
    // end of a short list.
    ASSERT_EQ(kindsOf(values), expected);
    EXPECT_EQ(std::get<float>(values[0]), 42);
    EXPECT_EQ(std::get<Vec3>(values[1]), u.entity().position());
    EXPECT_EQ(std::get<Quat>(values[2]), u.entity().rotation());
    EXPECT_TRUE(std::get<bool>(values[3]));
    if (c.archer) {
        EXPECT_EQ(std::get<Vec3>(values[4]), (Vec3{0, 120, 550}));
    }

    // The copy reads the same layout, even before its first tick.
    DuelDevice client(Role::client);
    // The copy gets no frame before it reads, so nothing it needs for reading may wait for its
    // first tick.
    Unit& copy = client.soldier(c.templateName, {});
    std::string reason;
    ASSERT_TRUE(viewOf(copy).readState(values, &reason)) << reason;
    EXPECT_EQ(copy.health, 42);
    // The streamed place lands in the copy's position and rotation fields. The entity itself is
    // moved towards them in later frames.
    EXPECT_EQ(copy.position, u.entity().position());
    EXPECT_EQ(copy.rotation, u.entity().rotation());
    EXPECT_TRUE(copy.isAttacking());
    for (auto& a : copy.anims) EXPECT_TRUE(a->getBool("Attacking")) << "every controller shows the attack";
    if (c.archer) {
        EXPECT_EQ(copy.arrowForce, (Vec3{0, 120, 550}));
    }
}

TEST_P(DuelSoldierStream, AnUpdateOfTheOtherLayoutIsRefused) {
    const LayoutCase& c = GetParam();
    DuelDevice client(Role::client);
    Unit& copy = client.soldier(c.templateName, {});
    std::vector<CallValue> values = update(10, {1, 0, 1}, {}, false);
    // Each kind gets the other layout: five values for a soldier without arrows, four for an
    // archer.
    if (!c.archer) values.push_back(Vec3{0, 1, 2});
    std::string reason;
    EXPECT_FALSE(viewOf(copy).readState(values, &reason));
    EXPECT_FALSE(reason.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, DuelSoldierStream,
                         ::testing::Values(LayoutCase{"Swordsman", "duel/swordsman", false},
                                           LayoutCase{"Archer", "duel/archer", true},
                                           LayoutCase{"Heavy", "duel/heavy", false},
                                           LayoutCase{"Wizard", "duel/wizard", false},
                                           LayoutCase{"Skeleton", "duel/skeleton", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives each test a client device with one swordsman copy and feeds it updates by hand, without a
// room. The device is declared first because the copy's initializer spawns through it.
class DuelClientCopy : public ::testing::Test {
protected:
    DuelDevice client{Role::client};
    Unit& copy = client.soldier("duel/swordsman", {});

    void receive(Vec3 at, Quat turn = {}, float health = 100) {
        std::string reason;
        // A failed ASSERT here leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(viewOf(copy).readState(update(health, at, turn, false), &reason)) << reason;
    }
};

TEST_F(DuelClientCopy, TheFirstUpdateSetsNoSpeedSoANewCopyStandsStill) {
    client.runFrames(1);
    // The copy was spawned at the origin, so a speed measured from its own place instead of from
    // an earlier update would not be 0.
    receive({5, 0, 0});
    EXPECT_EQ(copy.clientSpeed, 0);
    // 1.1 s takes the copy past its first second, after which it follows the stream.
    client.runSeconds(1.1f);
    ASSERT_TRUE(copy.clientStarted);
    const Vec3 standing = copy.entity().position();
    client.runSeconds(1);
    EXPECT_EQ(copy.entity().position(), standing);
}

TEST_F(DuelClientCopy, TheSpeedIsTheDistanceBetweenTheLastTwoUpdatesOverTheTimeBetweenThem) {
    client.runFrames(1);
    receive({0, 0, 0});
    // A frame lasts 1/60 s, so 20 frames are 1/3 s, and 2 m in that time make 6 m/s.
    client.runFrames(20);
    receive({2, 0, 0});
    EXPECT_NEAR(copy.clientSpeed, 6, 1e-3);
    // Twice the time and twice the way, 4 m in 2/3 s, give 6 m/s again. A speed that assumed a
    // fixed interval between updates would differ.
    client.runFrames(40);
    receive({2, 0, 4});
    EXPECT_NEAR(copy.clientSpeed, 6, 1e-3);
    EXPECT_EQ(copy.lastPosition, (Vec3{2, 0, 4}));
}

TEST_F(DuelClientCopy, AFollowingCopyMovesAtTheEstimatedSpeedWithoutOvershootingAndTurnsGradually) {
    client.runSeconds(1.1f);
    ASSERT_TRUE(copy.clientStarted);
    receive({0, 0, 0});
    client.runFrames(20);
    const Quat turned = Quat::euler(0, 90, 0);
    receive({2, 0, 0}, turned);
    ASSERT_NEAR(copy.clientSpeed, 6, 1e-3);

    const Vec3 before = copy.entity().position();
    client.runFrames(1);
    // One frame at 6 m/s is 0.1 m.
    EXPECT_NEAR(distance(before, copy.entity().position()), 6 * duelFrameSeconds, 1e-4);
    // The turn covers 4/60 of the way to the streamed rotation in this frame, so it eases in
    // instead of snapping.
    const Quat expected = lerp(Quat::identity(), turned, 4 * duelFrameSeconds);
    EXPECT_NEAR(copy.entity().rotation().y, expected.y, 1e-4);
    EXPECT_NEAR(copy.entity().rotation().w, expected.w, 1e-4);

    // The 2 m take 20 frames. With the one above, 31 frames would carry the copy 3.1 m if it did
    // not stop at the point.
    client.runFrames(30);
    EXPECT_EQ(copy.entity().position(), (Vec3{2, 0, 0})) << "it stops at the streamed point";
}

TEST_F(DuelClientCopy, TheStreamedHealthReplacesWhatTheCopyDealtItselfInItsFirstSecond) {
    client.runFrames(1);
    // Stands for damage the copy worked out itself while still running the soldier's logic; the
    // master's figure must win.
    copy.health = 37;
    receive({}, {}, 88);
    EXPECT_EQ(copy.health, 88);
}

}  // namespace
}  // namespace crown::test
