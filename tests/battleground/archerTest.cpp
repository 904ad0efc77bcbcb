// Archers and arrows: the shot at the end of each swing, the arrow drawn on the bow, the push in the archer's
// own frame, and where an arrow sticks, passes or vanishes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battleground/Arrow.h"
#include "battleground/Character.h"
#include "battleground/archer.h"
#include "platform/anim/animator.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/physics/physics.h"
#include "soldierTestSupport.h"

namespace crown {
namespace {

using test::BattleWorld;
using test::PrintTo;

constexpr const char* arrowTemplate = "battleground/arrow";

// The animator's normalized time goes on counting past each loop, so 2.97 means 0.97 of the third
// swing.
float fraction(float t) {
    return t - std::floor(t);
}

// Destroyed entities can still be in the world's list, so they are skipped; arrows that have stuck
// in something still count.
int arrowsIn(World& world) {
    int n = 0;
    for (auto& e : world.allEntities())
        if (!e->isDestroyed() && e->get<Arrow>()) ++n;
    return n;
}

// An archer of the player at the origin facing its opponent `target` within its reach.
struct ArcherScene {
    BattleWorld w;
    Character* soldier = nullptr;
    archer* bow = nullptr;
    Character* opponent = nullptr;
    Entity* drawn = nullptr;

    explicit ArcherScene(Vec3 target) {
        soldier = &w.soldier("Archer", "Knight", {0, 0, 0});
        // Neither side does damage and the target has a million lives, so the fight lasts as long
        // as a test needs it to.
        soldier->damage = 0;
        // Both distances are wide enough for the near targets: one at (6, 0, 8) is 10 away, inside
        // the stopping distance of 25 and the attack distance of 30.
        soldier->minAttackDistance = 30;
        soldier->entity().get<NavMeshAgent>()->stoppingDistance = 25;
        Entity& e = soldier->entity();
        Entity* spawner = w.world.createEntity("arrow spawner");
        spawner->setParent(&e, false);
        // Local to the archer: 1.5 up and 0.6 ahead, so the spawner turns with the soldier.
        spawner->setLocalPosition({0, 1.5f, 0.6f});
        drawn = w.world.createEntity("animationArrow");
        drawn->setParent(&e, false);
        // Starts hidden, so that whenever it is seen active the archer must have switched it on.
        drawn->setActive(false);
        bow = e.add<archer>();
        bow->arrow = {arrowTemplate};
        bow->arrowSpawner = spawner;
        bow->animationArrow = drawn;
        opponent = &w.soldier("Target", "Enemy", target, {.agent = false});
        opponent->damage = 0;
        opponent->lives = 1e6f;
    }
};

TEST(Archer, LoosesOneArrowPerSwingOnceTheSwingPasses95PercentAndShowsTheDrawnArrowBetween) {
    ArcherScene s({6, 0, 8});
    Animator* animator = s.soldier->entity().get<Animator>();
    int shots = 0;
    std::vector<float> shotAt;
    for (int frame = 0; frame < 200; ++frame) {
        // What the archer's tick reads this frame: the animator moves on in the late tick.
        const float p = fraction(animator->normalizedTime(0));
        const bool attacking = animator->getBool("Attacking");
        // Shots are counted as the growth in live arrows over one frame. The loop ends before the
        // first arrow reaches its five seconds, so none drops out of the count through age.
        const int before = arrowsIn(s.w.world);
        s.w.runFrames(1);
        const int fired = arrowsIn(s.w.world) - before;
        ASSERT_GE(fired, 0);
        ASSERT_LE(fired, 1) << "frame " << frame;
        if (fired) {
            EXPECT_TRUE(attacking) << "frame " << frame;
            EXPECT_GE(p, archer::releaseAt) << "frame " << frame;
            shotAt.push_back(p);
            ++shots;
        }
        // Both bounds are strict: at exactly releaseAt the drawn arrow is already hidden, the same
        // point from which a shot is allowed, so the bow never shows an arrow that may already
        // have flown.
        EXPECT_EQ(s.drawn->activeSelf(), p > archer::drawnFrom && p < archer::releaseAt) << "frame " << frame;
    }
    // 200 frames hold the run into the fight and two and a bit swings of one second.
    EXPECT_EQ(shots, 3);
}

struct ForceCase {
    const char* name;
    Vec3 target;
};

class ArcherForce : public ::testing::TestWithParam<ForceCase> {};

TEST_P(ArcherForce, PushesTheArrowOnceInItsOwnFrame) {
    const ForceCase& c = GetParam();
    ArcherScene s(c.target);
    Rigidbody* body = nullptr;
    // Stops on the very frame the arrow appears, while its push is still pending and can be read;
    // one frame later the physics step has used it up.
    for (int frame = 0; frame < 200 && !body; ++frame) {
        s.w.runFrames(1);
        if (Entity* a = s.bow->newArrow.get()) body = a->get<Rigidbody>();
    }
    ASSERT_NE(body, nullptr) << "no arrow was shot";
    // The archer faced its target at its own height when the fight began.
    const Vec3 flat = Vec3{c.target.x, 0, c.target.z}.normalized();
    // For two unit vectors 0.999 means within about 2.6 degrees. The target's height is left out
    // because the archer turns only about the vertical.
    EXPECT_GT(dot(s.soldier->entity().forward(), flat), 0.999f);
    const float d = distance(Vec3{0, 0, 0}, c.target);
    EXPECT_NEAR(s.bow->shootingForce, d, 1e-4f);
    // In the archer's frame, with d the full distance including height. Ahead, (0, 0, 12), gives d
    // 12 and a push of (0, 144, 660). Uphill, (6, 3, 8), gives d 10.44, and its height adds 135 to
    // the lift, about (0, 260, 574).
    const Vec3 local{0, 12 * d + 45 * c.target.y, 55 * d};
    const Vec3 expected = s.soldier->entity().rotation() * local;
    EXPECT_NEAR(distance(body->pendingForce, expected), 0, 1e-2f)
        << "got (" << body->pendingForce.x << ", " << body->pendingForce.y << ", " << body->pendingForce.z << ")";
    EXPECT_FALSE(s.bow->addArrowForce);
    // Once: the next frames add nothing more to it before the physics step takes it.
    const Vec3 velocityBefore = body->velocity;
    s.w.runFrames(1);
    // The frame of the shot ended with its force still pending, so a second push would be left
    // over here in the same way; zero means there was none.
    EXPECT_EQ(body->pendingForce, Vec3::zero());
    EXPECT_GT(distance(body->velocity, velocityBefore), 0.0f);
}

// The case names become part of the test names, so they must be unique within the suite and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Soldier, ArcherForce,
                         ::testing::Values(ForceCase{"Ahead", {0, 0, 12}}, ForceCase{"Aside", {9, 0, -4}},
                                           ForceCase{"Uphill", {6, 3, 8}}, ForceCase{"Downhill", {-5, -2, 10}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Archer, WithoutATargetItAimsAtTheCastle) {
    ArcherScene s({0, 0, 100});
    // Destroyed before the first frame, so the archer never gets to fight it and the castle part
    // is the only target left.
    s.w.world.destroy(&s.opponent->entity());
    s.w.castlePart("Part", "Enemy Castle", {0, 2, 10}, 1e6f, 1);
    // The part is about 10.2 away, height included, so it lies within this distance of 12.
    s.soldier->castleStoppingDistance = 12;
    Rigidbody* body = nullptr;
    for (int frame = 0; frame < 200 && !body; ++frame) {
        s.w.runFrames(1);
        if (Entity* a = s.bow->newArrow.get()) body = a->get<Rigidbody>();
    }
    ASSERT_NE(body, nullptr);
    const float d = distance(Vec3{0, 0, 0}, {0, 2, 10});
    EXPECT_NEAR(s.bow->shootingForce, d, 1e-4f);
}

// ---- Arrow flight ---------------------------------------------------------------------------------------

struct HitCase {
    const char* name;
    const char* owner;  // the archer's tag
    const char* hit;    // the tag of what the arrow meets
    bool sticks;
    bool destroyed;
};

class ArrowHit : public ::testing::TestWithParam<HitCase> {};

TEST_P(ArrowHit, SticksInAnOpponentPassesItsOwnSideAndVanishesOnTheGround) {
    const HitCase& c = GetParam();
    BattleWorld w;
    Entity* owner = w.world.createEntity("Archer");
    owner->setTag(c.owner);
    // Out of the arrow's path, since only its tag matters here.
    owner->setPosition({-30, 0, 0});
    Entity* thing = w.world.createEntity("Thing");
    thing->setTag(c.hit);
    thing->setPosition({0, 0, 0});
    if (std::string(c.hit) == "Battle ground")
        thing->add<PlaneCollider>()->size = {10, 10};
    else
        thing->add<BoxCollider>()->size = {1, 2, 1};
    // Turned 90 degrees about x, so it points straight down, the way it is about to fly.
    Entity* arrow = w.world.spawn(arrowTemplate, {0, 1.6f, 0}, Quat::euler(90, 0, 0));
    ASSERT_NE(arrow, nullptr);
    // Set before the first frame, so the arrow can take the archer's tag from it; the last check
    // compares that tag.
    arrow->get<Arrow>()->arrowOwner = owner;
    Rigidbody* body = arrow->get<Rigidbody>();
    body->useGravity = false;
    // Without gravity the fall is a steady 10 units a second, so from 1.6 up the arrow gets down
    // to the level of the thing's origin in 0.16 seconds.
    body->velocity = {0, -10, 0};
    Ref<Entity> alive = arrow;
    w.runFrames(20);
    EXPECT_EQ(!alive, c.destroyed);
    // A destroyed arrow leaves the raw pointers to it and its body dangling, so the checks below
    // are only for one that survived.
    if (!alive) return;
    EXPECT_EQ(arrow->parent() == thing, c.sticks);
    EXPECT_EQ(body->isKinematic, c.sticks);
    EXPECT_EQ(body->velocity == Vec3::zero(), c.sticks);
    EXPECT_EQ(arrow->get<Arrow>()->archerTag, c.owner);
}

INSTANTIATE_TEST_SUITE_P(Soldier, ArrowHit,
                         ::testing::Values(HitCase{"KnightsArrowInAnEnemy", "Knight", "Enemy", true, false},
                                           HitCase{"EnemysArrowInAKnight", "Enemy", "Knight", true, false},
                                           HitCase{"PassesItsOwnSide", "Knight", "Knight", false, false},
                                           HitCase{"EnemyPassesEnemy", "Enemy", "Enemy", false, false},
                                           HitCase{"VanishesOnTheGround", "Knight", "Battle ground", false, true},
                                           HitCase{"IgnoresACastlePart", "Knight", "Enemy Castle", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Arrow, PointsAlongItsVelocityAndIsGoneAfterFiveSeconds) {
    BattleWorld w;
    // Spawned facing along z, at right angles to the velocity set next, so the alignment checked
    // below has to come from the arrow turning itself.
    Entity* arrow = w.world.spawn(arrowTemplate, {0, 50, 0}, Quat::identity());
    ASSERT_NE(arrow, nullptr);
    arrow->get<Rigidbody>()->velocity = {8, 6, 0};
    Ref<Entity> alive = arrow;
    w.runFrames(10);
    const Vec3 v = arrow->get<Rigidbody>()->velocity.normalized();
    EXPECT_GT(dot(arrow->forward(), v), 0.99f);
    // The ten frames above count too: with 4.7 seconds they stay just short of five, and the
    // further 0.3 takes the arrow past it.
    w.runSeconds(4.7f);
    EXPECT_TRUE(alive);
    w.runSeconds(0.3f);
    EXPECT_FALSE(alive);
}

}  // namespace
}  // namespace crown
