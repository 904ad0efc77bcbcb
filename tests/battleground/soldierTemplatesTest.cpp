// The soldier templates of both sides: each spawns whole, fights the other side, and the kinds differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "battleground/Character.h"
#include "battleground/Manager.h"
#include "battleground/archer.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/physics/physics.h"
#include "platform/ui/uiComponents.h"
#include "soldierTestSupport.h"

namespace crown {
namespace {

using test::BattleWorld;
using test::PrintTo;

// Builds every soldier template by joining a kind from this list with a side, such as
// "battleground/archer_enemy", and checks the result in fresh BattleWorlds. The checks go from
// static to live: parts and values right after spawning, then what one death leaves behind, then a
// whole battle between both sides. The same strings are also the expected animator rigs, so a new
// entry here needs a template for each side and a rig of that name. Log lines count as failures in
// the spawn and battle tests.
constexpr const char* kinds[] = {"swordsman", "archer", "wizard", "skeleton", "heavy"};

struct SideCase {
    const char* side;
    const char* tag;
    const char* attackTag;
    const char* attackCastleTag;
};

// SideCase has no `name` member, so the constrained PrintTo template of the test support doesn't
// accept it and it needs this overload.
void PrintTo(const SideCase& c, std::ostream* out) {
    *out << c.side;
}

class SoldierTemplates : public ::testing::TestWithParam<SideCase> {};

TEST_P(SoldierTemplates, EveryKindSpawnsWholeForItsSide) {
    const SideCase& c = GetParam();
    BattleWorld w;
    // Sets drop equal values, so after the loop each size tells how many different values the
    // kinds have.
    std::set<float> lives, damages, speeds;
    for (const char* kind : kinds) {
        const std::string name = std::string("battleground/") + kind + "_" + c.side;
        SCOPED_TRACE(name);
        Entity* e = w.world.spawn(name, {0, 0, 0}, Quat::identity());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->tag(), c.tag);
        Character* ch = e->get<Character>();
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->attackTag, c.attackTag);
        EXPECT_EQ(ch->attackCastleTag, c.attackCastleTag);
        EXPECT_FALSE(ch->attackAudio.empty());
        EXPECT_FALSE(ch->runAudio.empty());
        EXPECT_NE(ch->attackAudio, ch->runAudio);
        // Either kind of remains will do here; KindRemains checks which one a kind really leaves.
        EXPECT_TRUE(!ch->ragdoll.empty() || !ch->dieParticles.empty());
        ASSERT_NE(e->get<NavMeshAgent>(), nullptr);
        ASSERT_NE(e->get<CapsuleCollider>(), nullptr);
        ASSERT_NE(e->get<AudioSource>(), nullptr);
        Animator* animator = e->get<Animator>();
        ASSERT_NE(animator, nullptr);
        EXPECT_TRUE(animator->hasController());
        EXPECT_EQ(animator->rig, kind);
        Entity* health = e->findChild("Health");
        ASSERT_NE(health, nullptr);
        ASSERT_NE(health->findChild("Healthbar"), nullptr);
        EXPECT_NE(health->findChild("Healthbar")->get<UiSlider>(), nullptr);
        EXPECT_NE(e->findChild("selected object"), nullptr);
        EXPECT_NE(e->findChild("Model"), nullptr);
        // Compares both ways: the wizard must have the flag and the other four kinds must not.
        EXPECT_EQ(ch->wizard, std::string(kind) == "wizard");
        if (ch->wizard) {
            EXPECT_EQ(ch->skeleton.name, std::string("battleground/skeleton_") + c.side);
            EXPECT_GT(ch->skeletonAmount, 0);
            ASSERT_TRUE(ch->spawnEffect);
        }
        if (std::string(kind) == "archer") {
            archer* bow = e->get<archer>();
            ASSERT_NE(bow, nullptr);
            EXPECT_TRUE(bow->arrowSpawner);
            EXPECT_TRUE(bow->animationArrow);
            // Spawned 40 above the soldiers, which all stand at the origin, so that the arrow is
            // apart from them when the frames below run.
            Entity* arrow = w.world.spawn(bow->arrow, {0, 40, 0}, Quat::identity());
            ASSERT_NE(arrow, nullptr);
            EXPECT_NE(arrow->get<Rigidbody>(), nullptr);
            ASSERT_NE(arrow->get<SphereCollider>(), nullptr);
            EXPECT_TRUE(arrow->get<SphereCollider>()->isTrigger);
        }
        lives.insert(ch->lives);
        damages.insert(ch->damage);
        speeds.insert(e->get<NavMeshAgent>()->speed);
    }
    // Five kinds must give five values. If two kinds had the same speed, the set would hold four
    // and the check would fail.
    EXPECT_EQ(lives.size(), std::size(kinds));
    EXPECT_EQ(damages.size(), std::size(kinds));
    EXPECT_EQ(speeds.size(), std::size(kinds));
    // The soldiers need to run as well as exist: two frames let their components start and tick,
    // and anything logged up to then fails the test, with the first line shown.
    w.runFrames(2);
    EXPECT_EQ(w.log.lines.size(), 0u) << (w.log.lines.empty() ? "" : w.log.lines.front());
}

// Each side attacks the other's tag, but the castle tags follow another pattern: the side tagged
// "Knight" owns the "Player Castle". The side's name becomes the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Soldier, SoldierTemplates,
                         ::testing::Values(SideCase{"player", "Knight", "Enemy", "Enemy Castle"},
                                           SideCase{"enemy", "Enemy", "Knight", "Player Castle"}),
                         [](const auto& info) { return std::string(info.param.side); });

struct RemainsOfKind {
    const char* name;  // the kind
    const char* left;  // the root name of what its death leaves
};

class KindRemains : public ::testing::TestWithParam<RemainsOfKind> {};

TEST_P(KindRemains, ADeathLeavesTheKindsRagdollOrParticles) {
    const RemainsOfKind& c = GetParam();
    // Each side gets a world of its own, so remains left by the player's soldier can't satisfy the
    // search for the enemy's.
    for (const char* side : {"player", "enemy"}) {
        BattleWorld w;
        const std::string name = std::string("battleground/") + c.name + "_" + side;
        SCOPED_TRACE(name);
        Entity* e = w.world.spawn(name, {4, 0, 4}, Quat::identity());
        ASSERT_NE(e, nullptr);
        // One frame starts the soldier before it is killed. Lives are then set to zero directly,
        // without a blow, and the next frame has to notice it and leave the remains.
        w.runFrames(1);
        e->get<Character>()->lives = 0;
        w.runFrames(1);
        EXPECT_NE(w.world.find(c.left), nullptr);
    }
}

// Three kinds leave a ragdoll and two leave particles. The names are those of the spawned root
// entities, which the test looks up in the whole world.
INSTANTIATE_TEST_SUITE_P(Soldier, KindRemains,
                         ::testing::Values(RemainsOfKind{"swordsman", "Ragdoll_swordsman"},
                                           RemainsOfKind{"archer", "Ragdoll_archer"},
                                           RemainsOfKind{"heavy", "Ragdoll_heavy"},
                                           RemainsOfKind{"wizard", "Death burst"},
                                           RemainsOfKind{"skeleton", "Bone dust"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads the template values without running a frame. The bound on lives is strict: if the
// swordsman had 100, a heavy with 200 would fail and one with 201 would pass.
TEST(SoldierTemplates, TheHeavyIsSlowAndStrong) {
    BattleWorld w;
    Entity* heavy = w.world.spawn("battleground/heavy_enemy", {}, Quat::identity());
    Entity* swordsman = w.world.spawn("battleground/swordsman_enemy", {}, Quat::identity());
    ASSERT_TRUE(heavy && swordsman);
    EXPECT_LT(heavy->get<NavMeshAgent>()->speed, swordsman->get<NavMeshAgent>()->speed);
    EXPECT_GT(heavy->get<Character>()->lives, 2 * swordsman->get<Character>()->lives);
    EXPECT_GT(heavy->get<Character>()->damage, swordsman->get<Character>()->damage);
}

// Every kind of both sides on one field with both castles: the fight starts by itself and soldiers of both
// sides fall, arrows fly and skeletons join.
TEST(SoldierTemplates, EveryKindFightsOnAField) {
    BattleWorld w;
    // The ground comes first because the navigation mesh is built inside this call, before any
    // soldier is spawned.
    w.ground(120, {}, true);
    w.castlePart("Player keep", "Player Castle", {0, 0, -40}, 2000, 2);
    w.castlePart("Enemy keep", "Enemy Castle", {0, 0, 40}, 2000, 2);
    for (size_t k = 0; k < std::size(kinds); ++k)
        for (int side = 0; side < 2; ++side) {
            const char* kind = kinds[k];
            // Spreads the five kinds over x = -12, -6, 0, 6 and 12. The sides stand at z = -12 and
            // 12, so each soldier starts 24 away from its own kind on the other side.
            const float x = -12.0f + 6.0f * static_cast<float>(k);
            const std::string name = std::string("battleground/") + kind + (side ? "_enemy" : "_player");
            ASSERT_NE(w.world.spawn(name, {x, 0, side ? 12.0f : -12.0f}, Quat::identity()), nullptr) << name;
        }
    int arrows = 0, mostKnights = 0, mostEnemies = 0;
    // These pointers are only compared, never followed, so they may outlast their arrows. A new
    // arrow at a reused address counts as seen, which makes `arrows` a lower bound.
    std::vector<Entity*> seenArrows;
    // 2400 frames of 1/60 s, which is 40 seconds of battle.
    for (int frame = 0; frame < 60 * 40; ++frame) {
        w.runFrames(1);
        for (auto& e : w.world.allEntities())
            if (!e->isDestroyed() && e->name() == "Arrow" &&
                std::find(seenArrows.begin(), seenArrows.end(), e.get()) == seenArrows.end()) {
                seenArrows.push_back(e.get());
                ++arrows;
            }
        // The peaks are kept per frame because deaths can hide the summoned skeletons by the end.
        // Each side starts with five, so a peak above five means that others have joined.
        mostKnights = std::max(mostKnights, static_cast<int>(w.world.findAllWithTag("Knight").size()));
        mostEnemies = std::max(mostEnemies, static_cast<int>(w.world.findAllWithTag("Enemy").size()));
    }
    EXPECT_GT(arrows, 2);
    EXPECT_GT(mostKnights, 5) << "the player's wizard summons skeletons";
    EXPECT_GT(mostEnemies, 5) << "the enemy's wizard summons skeletons";
    const int knightsLeft = static_cast<int>(w.world.findAllWithTag("Knight").size());
    const int enemiesLeft = static_cast<int>(w.world.findAllWithTag("Enemy").size());
    // A final count below the peak shows that soldiers of this side were lost, even if skeletons
    // replaced some of them.
    EXPECT_LT(knightsLeft, mostKnights) << "knights fell";
    EXPECT_LT(enemiesLeft, mostEnemies) << "enemies fell";
    // The counter is static, but the BattleWorld constructor sets it to zero, so it holds the
    // kills of this battle alone.
    EXPECT_GT(Manager::enemiesKilled, 0);
    for (const std::string& line : w.log.lines) ADD_FAILURE() << line;
}

}  // namespace
}  // namespace crown
