// The wizard's summoning on each device: the sequence's timing, the effect, and the master's check that it is
// not fighting when the summoning comes round.
#include <gtest/gtest.h>

#include "duel/Unit.h"
#include "platform/anim/animator.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/render/renderers.h"
#include "unitTestSupport.h"

namespace crown::test {
namespace {

bool spawning(const Unit& u) {
    return u.anims.front()->getBool("Spawning");
}

bool effectPlaying(const Unit& u) {
    return u.spawnEffect->get<ParticleEffect>()->isPlaying();
}

TEST(DuelWizard, OnTheMasterASummoningStopsTheWizardForThreeSecondsWithTheEffectFromHalfASecond) {
    DuelDevice d(Role::master);
    Unit& wizard = d.soldier("duel/wizard", {});
    ASSERT_TRUE(wizard.wizard);
    ASSERT_GE(wizard.skeletonCount, 1);
    d.runFrames(1);  // the first tick sends the first summoning at once
    EXPECT_TRUE(spawning(wizard));
    EXPECT_TRUE(wizard.agent->isStopped());
    d.runSeconds(0.4f);
    EXPECT_FALSE(effectPlaying(wizard));
    d.runSeconds(0.2f);
    EXPECT_TRUE(effectPlaying(wizard));
    d.runSeconds(1.8f);  // 2.4 s in
    EXPECT_TRUE(effectPlaying(wizard));
    EXPECT_TRUE(spawning(wizard));
    d.runSeconds(0.3f);  // 2.7 s: the skeletons are out, the wind-down is under way
    EXPECT_FALSE(effectPlaying(wizard));
    EXPECT_TRUE(spawning(wizard));
    d.runSeconds(0.4f);  // 3.1 s
    EXPECT_FALSE(spawning(wizard));
    EXPECT_FALSE(wizard.agent->isStopped());
}

TEST(DuelWizard, OnTheClientTheSequenceOnlyShowsTheSummoningForOneSecond) {
    DuelDevice d(Role::client);
    Unit& wizard = d.soldier("duel/wizard", {});
    d.runFrames(1);
    EXPECT_FALSE(spawning(wizard)) << "the client never starts a summoning itself";
    wizard.StartSkeletonSpawner();
    EXPECT_TRUE(spawning(wizard));
    d.runSeconds(0.6f);
    EXPECT_FALSE(effectPlaying(wizard)) << "stopped at once; what it emitted plays out";
    EXPECT_TRUE(spawning(wizard));
    d.runSeconds(0.5f);
    EXPECT_FALSE(spawning(wizard));
}

TEST(DuelWizard, AWizardAttackingWhenTheCheckComesSendsNothingAndChecksAgainAfterTheDelay) {
    DuelDevice d(Role::master);
    Unit& wizard = d.soldier("duel/wizard", {});
    wizard.SetAnim(true);
    d.runFrames(1);
    EXPECT_FALSE(spawning(wizard));
    d.runSeconds(2);
    wizard.SetAnim(false);
    d.runSeconds(wizard.skeletonDelay - 2 - 0.1f);
    EXPECT_FALSE(spawning(wizard)) << "nothing before the next check";
    d.runSeconds(0.2f);
    EXPECT_TRUE(spawning(wizard));
}

}  // namespace
}  // namespace crown::test
