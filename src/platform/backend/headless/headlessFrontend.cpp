#include "platform/backend/headless/headlessFrontend.h"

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

}  // namespace

int runHeadless(const RunOptions& options) {
    FixedFrames frames;
    return runGame(options, frames);
}

}  // namespace crown
