#pragma once
// The battle-ground soldiers' two sounds per kind, as seamless loops: the fight (one swing per loop, as long as
// the attack animation) and the run (two steps per loop, as long as the run animation).
#include "game/sound/synth.h"

namespace crown::synth {

constexpr double soldierAttackSeconds = 1.0;
constexpr double soldierRunSeconds = 0.8;

Buffer swordsmanAttack(size_t length);  // a blade on a shield, ringing
Buffer swordsmanRun(size_t length);     // boots and a little mail
Buffer archerAttack(size_t length);     // a bowstring's twang and the arrow's hiss
Buffer archerRun(size_t length);        // light, quick steps
Buffer wizardAttack(size_t length);     // a falling, wavering zap with sparks
Buffer wizardRun(size_t length);        // soft steps under a swishing robe
Buffer skeletonAttack(size_t length);   // dry bone clacks
Buffer skeletonRun(size_t length);      // a rattle of loose bones
Buffer heavyAttack(size_t length);      // a mace's deep thump and a dull clang
Buffer heavyRun(size_t length);         // slow stomps and clanking plate

}  // namespace crown::synth
