// libFuzzer target: any bytes as a scene text and as a template file, loaded with the game's assets into
// fresh worlds that then run a few frames, so the components the load woke run too, and loaded asleep for the
// scene checker's rules. Nothing may crash or trip the sanitizers; problems must come back as issues.
//   scene_fuzz -dict=tests/fuzz/scene_fuzz.dict tests/fuzz/corpus/scene_fuzz
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/world.h"
#include "platform/scene/assets.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"

namespace {

constexpr int framesPerInput = 4;
constexpr float frameSeconds = 1.0f / 60;

void runFrames(crown::World& world) {
    for (int i = 0; i < framesPerInput; ++i) world.runFrame(frameSeconds);
}

// Every issue must be printable without trouble.
size_t touchIssues(const std::vector<crown::LoadIssue>& issues) {
    size_t total = 0;
    for (auto& issue : issues) total += issue.text().size();
    return total;
}

// One scratch file per process (parallel jobs each have theirs), removed when the process ends.
struct ScratchFile {
    std::string path =
        (std::filesystem::temp_directory_path() / ("scene_fuzz_" + std::to_string(getpid()) + ".json")).string();
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

const std::string& scratchFile() {
    static const ScratchFile file;
    return file.path;
}

void writeScratch(const std::string& text) {
    std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (crown::registerGameComponents(), true);
    (void)registered;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Fresh assets per input: templates found broken or missing are cached, and one input must not steer the next.
    crown::Assets assets(CROWN_SOURCE_ASSETS);

    {
        crown::World world(assets);
        std::vector<crown::LoadIssue> issues;
        crown::loadSceneText(world, text, "fuzz", issues);
        touchIssues(issues);
        runFrames(world);
    }
    {
        // As the checker sees a level: asleep, then every component check and entity rule.
        crown::World world(assets);
        std::vector<crown::LoadIssue> issues;
        if (crown::loadSceneText(world, text, "fuzz", issues, {.wake = false})) {
            crown::runComponentChecks(world, "fuzz", issues);
            crown::runEntityRules(world, "fuzz", issues);
        }
        touchIssues(issues);
    }

    writeScratch(text);
    {
        // The game's own path: checked in a scratch world first, then instantiated only when clean.
        crown::World world(assets);
        std::string error;
        world.loadSceneFileNow(scratchFile(), error);
        runFrames(world);
    }
    {
        std::vector<crown::LoadIssue> issues;
        std::shared_ptr<const void> parsed = crown::parseTemplateFile(scratchFile(), issues);
        if (parsed) {
            crown::TemplateAsset asset{"fuzz", scratchFile(), parsed};
            crown::World world(assets);
            crown::instantiateTemplate(world, asset, {1, 0, 2}, crown::Quat::identity(), &issues);
            crown::instantiateTemplate(world, asset, {}, crown::Quat::identity(), &issues, {.wake = false});
            crown::runEntityRules(world, "fuzz", issues);
            runFrames(world);
        }
        touchIssues(issues);
    }
    return 0;
}
