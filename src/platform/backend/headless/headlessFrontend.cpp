#include "platform/backend/headless/headlessFrontend.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace crown {
namespace {

constexpr float frameSeconds = 1.0f / 60;
// A frame that ran late is caught up by longer steps, but no step covers more than this.
constexpr double longestOnlineStep = 0.1;

class FixedFrames final : public RunFrontend {
public:
    bool attach(World&, std::string&) override { return true; }
    bool beginFrame(World&, float& seconds) override {
        seconds = frameSeconds;
        return true;
    }
};

// Frames of 1/60 s of game time, each waiting for the wall clock (sped up by the pace) to reach it; a frame that
// comes late steps further, so the game's clock keeps to the wall clock on a slow machine too.
class OnlineFrames final : public RunFrontend {
public:
    explicit OnlineFrames(double p) : pace(p > 0 ? p : 1) {}

    bool attach(World&, std::string&) override {
        started = Clock::now();
        return true;
    }
    bool beginFrame(World&, float& seconds) override {
        const double wanted = played + frameSeconds;
        double now = pacedSeconds();
        if (now < wanted) {
            std::this_thread::sleep_for(std::chrono::duration<double>((wanted - now) / pace));
            now = pacedSeconds();
        }
        const double step = std::clamp(now - played, static_cast<double>(frameSeconds), longestOnlineStep);
        played += step;
        seconds = static_cast<float>(step);
        return true;
    }
    bool fixedFrames() const override { return false; }
    bool playsOnline() const override { return true; }

private:
    using Clock = std::chrono::steady_clock;
    double pacedSeconds() const { return std::chrono::duration<double>(Clock::now() - started).count() * pace; }

    double pace;
    Clock::time_point started;
    double played = 0;
};

}  // namespace

int runHeadless(const RunOptions& options) {
    if (options.online) {
        OnlineFrames frames(options.pace);
        return runGame(options, frames);
    }
    FixedFrames frames;
    return runGame(options, frames);
}

}  // namespace crown
