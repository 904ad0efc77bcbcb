#pragma once
// Runs the game: the scene, input from a script or a bot, and a JSON report of how the run went. Headless runs
// use fixed frames of 1/60 s with no window and no sound; the window backend plugs in as a RunFrontend.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/world.h"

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
    bool memoryPrefs = false;
    Screen screen;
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
};

// Runs to the end and returns the exit code. Messages of the runner go to stderr; the game's log is the
// caller's to route.
int runGame(const RunOptions& options, RunFrontend& frontend);
int runHeadless(const RunOptions& options);

// Where a report section writes its values; nested objects live as long as the writer they came from.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual void addNumber(std::string_view key, double value) = 0;
    virtual void addInteger(std::string_view key, int64_t value) = 0;
    virtual void addString(std::string_view key, std::string_view value) = 0;
    virtual void addBool(std::string_view key, bool value) = 0;
    virtual ReportWriter& addObject(std::string_view key) = 0;
    // Appends an object to the list under `key`, starting the list when needed.
    virtual ReportWriter& appendObject(std::string_view key) = 0;
};

// A section of the report: called once at the end of a run that loaded its scene, it fills the object under
// its own name at the top of the report. Returns false (and registers nothing) when the name is one of the
// report's own keys. An empty `fill` removes the section.
bool registerReportSection(std::string name, std::function<void(World&, ReportWriter&)> fill);
// Called as every run starts, before its world exists: where sections forget what an earlier run of the same
// process left in shared state. One hook per name; an empty `hook` removes it.
void registerRunStartHook(std::string name, std::function<void()> hook);

}  // namespace crown
