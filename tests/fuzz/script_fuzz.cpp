// libFuzzer target: any bytes as an input script, parsed and then played frame by frame into a small scene with
// a camera and a tappable entity, so that every command kind reaches the input layer. Nothing may crash or
// trip the sanitizers; a bad line must come back as an error naming it.
//   script_fuzz -dict=tests/fuzz/script_fuzz.dict tests/fuzz/corpus/script_fuzz
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/run/scriptInput.h"
#include "platform/scene/assets.h"
#include "platform/scene/sceneLoader.h"

namespace {

constexpr int framesPerInput = 90;
constexpr float frameSeconds = 1.0f / 60;

constexpr const char* sceneText = R"({"entities": [
  {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [0, 10, -10], "rotation": [45, 0, 0],
   "components": [{"type": "Camera", "fields": {"fieldOfView": 60}}]},
  {"id": "crate", "name": "Crate 1", "position": [0, 0, 0],
   "components": [{"type": "BoxCollider", "fields": {}}]}
]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Skipped commands are said on stderr; thousands of inputs a second would drown libFuzzer's own lines.
    static const bool ready =
        (crown::registerGameComponents(), crown::Log::clearSinks(), std::cerr.rdbuf(nullptr), true);
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    crown::LogCapture log;

    crown::ScriptError error;
    auto commands = crown::parseInputScript(text, error);
    if (!commands) {
        // An error names a line of the text.
        if (error.line < 1 || error.message.empty()) __builtin_trap();
        return 0;
    }
    for (const crown::ScriptCommand& command : *commands) {
        crown::nameMatchesPattern(command.text, "Crate 1");
        crown::nameMatchesPattern(command.text, command.text);
    }

    static crown::Assets assets(CROWN_SOURCE_ASSETS);
    crown::World world(assets);
    std::vector<crown::LoadIssue> issues;
    if (!crown::loadSceneText(world, sceneText, "script_fuzz scene", issues)) __builtin_trap();
    crown::ScriptInput script(std::move(*commands), "fuzz");
    world.setInputSource(&script);
    for (int frame = 0; frame < framesPerInput && !script.finished(); ++frame) world.runFrame(frameSeconds);
    world.setInputSource(nullptr);
    return 0;
}
