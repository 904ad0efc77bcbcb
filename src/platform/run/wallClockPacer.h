#pragma once
// Frames that keep to the wall clock, `pace` times as fast: each frame of 1/60 s of game time waits until the
// clock reaches it, and a frame that comes late steps further (up to a limit), so the game's clock keeps to the
// wall clock on a slow machine too. Runs that meet other devices use it, so that each sees the same time go by.
#include <chrono>

namespace crown {

class WallClockPacer {
public:
    explicit WallClockPacer(double pace);
    // Starts the clock: the first frame is due 1/60 s of game time from now.
    void start();
    // Waits for the next frame and returns its game seconds.
    float nextFrame();

private:
    using Clock = std::chrono::steady_clock;
    double pacedSeconds() const;

    double pace;
    Clock::time_point started = Clock::now();
    double played = 0;
};

}  // namespace crown
