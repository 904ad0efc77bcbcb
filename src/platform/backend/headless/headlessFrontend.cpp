/*
 * Runs the game without a window on one of two frame sources, chosen by options.online: constant
 * steps, or steps measured by a wall-clock pacer. Neither source ends a run by itself, since both
 * return true from each beginFrame.
 */
#include "platform/backend/headless/headlessFrontend.h"

#include "platform/run/wallClockPacer.h"

namespace crown {
namespace {

constexpr float frameSeconds = 1.0f / 60;

class FixedFrames final : public RunFrontend {
public:
    bool attach(World&, std::string&) override { return true; }
    bool beginFrame(World&, float& seconds) override {
        seconds = frameSeconds;
        return true;
    }
};

// Frames that follow the wall clock, for a run that meets other devices.
class OnlineFrames final : public RunFrontend {
public:
    explicit OnlineFrames(double pace) : pacer(pace) {}

    bool attach(World&, std::string&) override {
        pacer.start();
        return true;
    }
    bool beginFrame(World&, float& seconds) override {
        seconds = pacer.nextFrame();
        return true;
    }
    bool fixedFrames() const override { return false; }
    bool playsOnline() const override { return true; }

private:
    WallClockPacer pacer;
};

}  // namespace

int runHeadless(const RunOptions& options) {
    if (options.online) {
        // The frontend lives in this function, so it outlasts runGame, which borrows it by
        // reference.
        OnlineFrames frames(options.pace);
        return runGame(options, frames);
    }
    FixedFrames frames;
    return runGame(options, frames);
}

}  // namespace crown
