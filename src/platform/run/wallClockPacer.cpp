/*
 * Sleeps until the next frame is due and returns the game time it covers, measured from start().
 */
#include "platform/run/wallClockPacer.h"

#include <algorithm>
#include <thread>

namespace crown {
namespace {

constexpr double frameSeconds = 1.0 / 60;
constexpr double longestStep = 0.1;

}  // namespace

WallClockPacer::WallClockPacer(double p) : pace(p > 0 ? p : 1) {}

void WallClockPacer::start() {
    started = Clock::now();
    played = 0;
}

double WallClockPacer::pacedSeconds() const {
    return std::chrono::duration<double>(Clock::now() - started).count() * pace;
}

float WallClockPacer::nextFrame() {
    const double wanted = played + frameSeconds;
    double now = pacedSeconds();
    if (now < wanted) {
        std::this_thread::sleep_for(std::chrono::duration<double>((wanted - now) / pace));
        now = pacedSeconds();
    }
    // At pace 1, waking 0.05 s after the last frame gives a step of 0.05; a 2 s stall gives 0.1,
    // and later frames catch up the rest.
    const double step = std::clamp(now - played, frameSeconds, longestStep);
    played += step;
    return static_cast<float>(step);
}

}  // namespace crown
