#pragma once
// Headless runs: fixed frames of 1/60 s with no window, no GPU and no sound device, for tests, bots and servers.
#include "platform/run/gameRunner.h"

namespace crown {

// Plays `options` on fixed frames and returns the run's exit code.
int runHeadless(const RunOptions& options);

}  // namespace crown
