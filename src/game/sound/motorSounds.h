#pragma once
// The columns' running sounds, as seamless loops: the last sample runs straight into the first.
#include "game/sound/synth.h"

namespace crown::synth {

Buffer rollingRam(size_t length);       // a ram on wooden wheels rumbling over rough ground
Buffer marchingColumn(size_t length);   // the tramp of boots and the jingle of mail
Buffer propellerEngine(size_t length);  // an airship's propellers buzzing through the wind
Buffer flappingWings(size_t length);    // the slow beat of a flying machine's wings

}  // namespace crown::synth
