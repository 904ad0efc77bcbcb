#pragma once
// Runs the game without a window or sound: fixed frames of 1/60 s, input from a script or a bot, and a JSON
// report of how the run went.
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
    double seconds = defaultRunSeconds;  // game seconds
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

// Runs to the end and returns the exit code. Messages of the runner go to stderr; the game's log is the
// caller's to route.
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

}  // namespace crown
