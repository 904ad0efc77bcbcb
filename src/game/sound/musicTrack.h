#pragma once
// The menu and battle music: a dance tune in D dorian on a plucked lute, over a hurdy-gurdy drone and a
// frame drum, 24 bars of 3/4 that loop without a seam.
#include "game/sound/synth.h"

namespace crown::synth {

constexpr double musicBeatSeconds = 0.5;
constexpr int musicBeatsPerBar = 3;
constexpr int musicBars = 24;
constexpr double musicSeconds = musicBeatSeconds * musicBeatsPerBar * musicBars;

Buffer musicLoop(size_t length);

}  // namespace crown::synth
