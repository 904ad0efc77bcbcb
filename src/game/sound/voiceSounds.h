#pragma once
// The columns' war cries: a few soldiers shouting together, made by formant synthesis (a buzzing voice
// source through the resonances of the vowels).
#include "game/sound/synth.h"

namespace crown::synth {

constexpr int tauntCount = 3;

// Taunt 0: "Haaa!", 1: "Hoo-rah!", 2: "Ya-hah!".
Buffer warCry(int which, size_t length);

}  // namespace crown::synth
