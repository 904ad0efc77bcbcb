// Wizards: summoning while nothing is within reach, all skeletons of a summoning within 2 seconds, standing
// still meanwhile unless ordered to move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battleground/Character.h"
#include "battleground/CharacterManager.h"
#include "platform/anim/animator.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "soldierTestSupport.h"

namespace crown {
namespace {

using test::BattleWorld;
using test::PrintTo;

struct Spawned {
    Ref<Entity> skeleton;
    double at;
    Vec3 position;  // where it stood in the frame it appeared
    Quat rotation;
};

// A wizard of the player marching on a far castle part, summoning `amount` skeletons every `wait` seconds.
struct WizardScene {
    BattleWorld w;
    Character* wizard = nullptr;
    Entity* effect = nullptr;
    std::vector<Spawned> spawned;
    std::vector<Entity*> seen;

    WizardScene(int amount, float wait) {
        w.ground(80, {}, true);
        w.castlePart("Far part", "Enemy Castle", {30, 0, 0}, 1e6f, 1);
        wizard = &w.soldier("Wizard", "Knight", {0, 0, 0});
        effect = w.world.createEntity("spawn effect");
        effect->setParent(&wizard->entity(), false);
        ParticleEffect* fx = effect->add<ParticleEffect>();
        fx->loop = true;
        wizard->wizard = true;
        wizard->spawnEffect = effect;
        wizard->skeleton = {"battleground/skeleton_player"};
        wizard->skeletonAmount = amount;
        wizard->newSkeletonsWaitTime = wait;
    }

    // One frame; notes every skeleton that appeared in it.
    void frame() {
        w.runFrames(1);
        std::vector<Entity*> knights = w.world.findAllWithTag("Knight");
        for (Entity* e : knights) {
            if (e == &wizard->entity() || std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
            seen.push_back(e);
            spawned.push_back({e, w.world.time.time, e->position(), e->rotation()});
        }
    }
    bool stopped() const { return wizard->entity().get<NavMeshAgent>()->isStopped(); }
    bool effectPlaying() const { return effect->get<ParticleEffect>()->isPlaying(); }
};

struct SummonCase {
    const char* name;
    int amount;
};

class Summoning : public ::testing::TestWithParam<SummonCase> {};

TEST_P(Summoning, AllSkeletonsComeWithinTwoSecondsWhileTheWizardStandsStill) {
    const SummonCase& c = GetParam();
    WizardScene s(c.amount, 3);
    const double start = s.w.world.time.time;
    bool stoodWhileSummoning = true;
    bool spawningShown = false;
    for (int i = 0; i < 60 * 4; ++i) {
        s.frame();
        if (s.wizard->wizardSpawns) {
            stoodWhileSummoning = stoodWhileSummoning && s.stopped();
            spawningShown = spawningShown || s.wizard->entity().get<Animator>()->getBool("Spawning");
        }
    }
    EXPECT_TRUE(stoodWhileSummoning) << "the tick released the agent while the wizard summoned";
    EXPECT_TRUE(spawningShown);
    ASSERT_EQ(static_cast<int>(s.spawned.size()), c.amount);
    // The wind-up of half a second, then one skeleton every 2 / amount seconds.
    for (int k = 0; k < c.amount; ++k)
        EXPECT_NEAR(s.spawned[static_cast<size_t>(k)].at - start, 0.5 + 2.0 * k / c.amount, 0.05) << "skeleton " << k;
    EXPECT_LT(s.spawned.back().at - s.spawned.front().at, 2.0);
    // Done: the wizard marches again, and the next summoning waits its time.
    EXPECT_FALSE(s.wizard->wizardSpawns);
    EXPECT_FALSE(s.stopped());
    EXPECT_FALSE(s.effectPlaying());
}

INSTANTIATE_TEST_SUITE_P(Soldier, Summoning,
                         ::testing::Values(SummonCase{"One", 1}, SummonCase{"Three", 3}, SummonCase{"Eight", 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Soldier, SkeletonsAppearBesideTheWizardUnturned) {
    WizardScene s(6, 30);
    s.wizard->entity().setEulerAngles({0, 70, 0});
    for (int i = 0; i < 60 * 3; ++i) s.frame();
    ASSERT_EQ(s.spawned.size(), 6u);
    const Vec3 at = s.wizard->entity().position();  // it stood still while summoning
    for (const Spawned& sp : s.spawned) {
        EXPECT_GE(sp.position.x - at.x, 1);
        EXPECT_LE(sp.position.x - at.x, 2);
        EXPECT_LE(std::abs(sp.position.z - at.z), 0.5f);
        EXPECT_NEAR(sp.position.y, at.y, 1e-4f);
        EXPECT_EQ(sp.rotation, Quat::identity());
    }
}

TEST(Soldier, AWizardSummonsAgainAfterItsWaitAndNotWhileAnOpponentIsInReach) {
    WizardScene s(2, 3);
    for (int i = 0; i < 60 * 3; ++i) s.frame();  // the first summoning ends at 3 s
    ASSERT_EQ(s.spawned.size(), 2u);
    for (int i = 0; i < 60 * 2; ++i) s.frame();  // waiting
    EXPECT_EQ(s.spawned.size(), 2u);
    // An opponent in reach: the check after the wait finds it and waits again.
    const Vec3 near = s.wizard->entity().position() + Vec3{0, 0, 5};
    Character& opponent = s.w.soldier("Opponent", "Enemy", near, {.agent = false});
    opponent.damage = 0;
    opponent.lives = 1e6f;
    for (int i = 0; i < 60 * 5; ++i) s.frame();
    EXPECT_EQ(s.spawned.size(), 2u);
    EXPECT_FALSE(s.wizard->wizardSpawns);
}

// A move order given while the wizard summons releases its agent; the skeletons keep coming.
TEST(Soldier, AMoveOrderMovesASummoningWizard) {
    WizardScene s(4, 30);
    Entity& cam = s.w.camera({0, 30, -25}, {0, 0, 0});
    for (int i = 0; i < 45; ++i) s.frame();  // 0.75 s: one skeleton out
    ASSERT_TRUE(s.wizard->wizardSpawns);
    ASSERT_TRUE(s.stopped());
    s.wizard->selected = true;
    const Vec3 point{-10, 0, 6};
    const Vec3 screen = cam.get<Camera>()->worldToScreenPoint(point);
    test::MousePress press({screen.x, screen.y}, mouseRight);
    s.w.world.setInputSource(&press);
    s.frame();
    s.w.world.setInputSource(nullptr);
    EXPECT_TRUE(s.wizard->goingToClickedPos);
    EXPECT_FALSE(s.stopped());
    const Vec3 before = s.wizard->entity().position();
    for (int i = 0; i < 90; ++i) s.frame();  // to 2.25 s: the last skeleton is out, the summoning not over
    EXPECT_TRUE(s.wizard->wizardSpawns);
    EXPECT_FALSE(s.stopped());
    EXPECT_LT(distance(s.wizard->entity().position(), point), distance(before, point) - 1)
        << "the wizard walks towards the ordered point";
    EXPECT_EQ(s.spawned.size(), 4u);
}

}  // namespace
}  // namespace crown
