#pragma once
// One-shot sounds: interface clicks, the war horn of an enemy wave, a capture fanfare, the badge's boom,
// an explosion and falling masonry. Each renders `length` samples; the clip table normalises and fades them.
#include "game/sound/synth.h"

namespace crown::synth {

Buffer menuClick(size_t length);  // a dry wooden click
Buffer tap(size_t length);        // a softer, higher wood-block tock
Buffer warHorn(size_t length);    // two rising calls on a horn
Buffer captureFanfare(size_t length);
Buffer badgeBoom(size_t length);  // a deep thump with a ringing medal
Buffer explosion(size_t length);
Buffer crumble(size_t length);  // a castle part falling to rubble

}  // namespace crown::synth
