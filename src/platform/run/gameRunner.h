#pragma once
// Runs the game: the scene, input from a script or a bot, and a JSON report of how the run went. Each backend
// plugs in as a RunFrontend: fixed headless frames, a window, or an offscreen frame for a screenshot.
#include <cstdint>
#include <string>

#include "platform/core/world.h"
#include "platform/run/runReport.h"

namespace crown {

// The random seed of a run that does not choose one.
constexpr uint64_t defaultRunSeed = 0x5eedc0ffee;
constexpr double defaultRunSeconds = 600;

struct RunOptions {
    std::string assetsRoot;
    std::string sceneName;  // from the build list; empty with sceneFile empty means build index 0
    std::string sceneFile;
    double seconds = defaultRunSeconds;  // game seconds; infinite runs until the frontend ends the run
    uint64_t seed = defaultRunSeed;
    std::string inputPath;
    bool bot = false;
    std::string reportPath;
    std::string prefsPath;  // the SQLite preference file, unless memoryPrefs
    // The user named prefsPath: a file there that is not a store of this game stops the run untouched.
    bool prefsPathNamed = false;
    bool memoryPrefs = false;
    Screen screen;
    // Played with fingers: see InputState::touchScreen.
    bool touch = false;
    // Headless runs that meet other devices through the room server of the settings: their frames then follow
    // the wall clock, `pace` times as fast, so that every device of a duel sees the same game time go by.
    bool online = false;
    double pace = 1;
};

// Exit codes of a run.
constexpr int exitNormal = 0;
constexpr int exitLoadError = 2;
// The run played but could not write what it was asked for (a screenshot).
constexpr int exitOutputError = 3;

// What a run is played on: fixed headless frames, a window, or an offscreen frame for a screenshot.
class RunFrontend {
public:
    virtual ~RunFrontend() = default;
    // Called once the world exists, before the start scene loads: set the renderer, the sound and the screen.
    // False with `error` stops the run before it starts.
    virtual bool attach(World& world, std::string& error) = 0;
    // Input played before the script and the bot each frame (the window's own events); null when none.
    virtual InputSource* liveInput() { return nullptr; }
    // Before every frame: fills the frame's unscaled seconds. False ends the run (the window was closed).
    virtual bool beginFrame(World& world, float& frameSeconds) = 0;
    virtual void endFrame(World& world) { (void)world; }
    // After the last frame of a run whose scene loaded. False with `error` fails the run with exitOutputError.
    virtual bool finish(World& world, std::string& error) {
        (void)world;
        (void)error;
        return true;
    }
    // Fixed frames stop after a cap when the game slows or stops its clock; real-time frames play on.
    virtual bool fixedFrames() const { return true; }
    // The room service reaches a real server (the settings' address, or one started in this process); otherwise
    // the world keeps its offline room of one.
    virtual bool playsOnline() const { return false; }
};

// Runs to the end and returns the exit code. Messages of the runner go to stderr; the game's log is the
// caller's to route.
int runGame(const RunOptions& options, RunFrontend& frontend);

}  // namespace crown
