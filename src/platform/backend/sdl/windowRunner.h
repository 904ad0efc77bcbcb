#pragma once
// The game in an SDL window, and screenshots drawn offscreen. Both play the same scenes as the headless runner,
// with the same options, script and bot.
#include <string>

#include "platform/run/gameRunner.h"

namespace crown {

// Real-time frames in a resizable window "Crownmarch" of options.screen points with sound, touch, mouse and
// keys, until the window is closed (or options.seconds of game time have passed). F11 toggles full screen.
// The end of the window is the end of the program: it exits with the run's exit code rather than return it.
int runWindow(const RunOptions& options);

// Fixed 1/60 s frames for options.seconds of game time, drawn offscreen at options.screen pixels; the last
// frame is written to `pngPath`. No display and no sound device are used.
int runScreenshot(const RunOptions& options, const std::string& pngPath);

}  // namespace crown
