// Frames that keep to the wall clock: never shorter than 1/60 s of game time, longer after a late frame but
// never longer than the limit, and a frame waits for its time rather than running ahead.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/run/wallClockPacer.h"

namespace crown {
namespace {

using namespace std::chrono_literals;
constexpr float frame = 1.0f / 60;

TEST(WallClockPacer, AFrameIsAtLeastOneSixtiethAndALateOneCatchesUpToTheLimit) {
    WallClockPacer pacer(1);
    pacer.start();
    EXPECT_GE(pacer.nextFrame(), frame - 1e-6f);
    std::this_thread::sleep_for(40ms);
    const float late = pacer.nextFrame();
    EXPECT_GE(late, 0.04f - 1e-4f) << "the late frame steps over the time it missed";
    EXPECT_LE(late, 0.1f + 1e-6f);
    std::this_thread::sleep_for(300ms);
    EXPECT_FLOAT_EQ(pacer.nextFrame(), 0.1f) << "no step is longer than the limit";
}

TEST(WallClockPacer, FramesWaitForTheirTimeAtThePace) {
    WallClockPacer pacer(4);
    pacer.start();
    const auto before = std::chrono::steady_clock::now();
    double played = 0;
    while (played < 0.5) played += pacer.nextFrame();
    // Half a second of game time at four times the wall clock takes at least an eighth of a second.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 120ms);
}

TEST(WallClockPacer, APaceOfZeroOrLessPlaysAtTheWallClock) {
    WallClockPacer pacer(0);
    pacer.start();
    const auto before = std::chrono::steady_clock::now();
    double played = 0;
    while (played < 0.1) played += pacer.nextFrame();
    EXPECT_GE(std::chrono::steady_clock::now() - before, 90ms);
}

}  // namespace
}  // namespace crown
