/*
 * Drives one game run from the start hooks to the JSON report. runGame() builds a GameRun, whose
 * run() prepares assets, preferences, world and input, loads the start scene, plays frames until
 * the time, the frame cap, the frontend or the game ends them, and turns the outcome into an exit
 * code. RunInput is the one input source the world gets; its raw pointers are switched as the
 * script and the bots come and go. Report sections write through JsonReportWriter, which yields
 * JSON only when built.
 */
#include "platform/run/gameRunner.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/os/osServices.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/prefs/sqlitePreferenceStore.h"
#include "platform/room/enetLink.h"
#include "platform/room/roomClient.h"
#include "platform/room/roomSettings.h"
#include "platform/run/bots.h"
#include "platform/run/scriptInput.h"
#include "platform/scene/assets.h"
#include "platform/settings/settings.h"

namespace crown {
namespace {

using Json = nlohmann::ordered_json;

constexpr double framesPerSecond = 60;
// A game that slows or stops its clock (a pause menu at time scale 0) still ends: after this many times the
// frames the requested seconds would need, the run stops.
constexpr double frameCapFactor = 4;
// Frame times summed in floating point can land just short of the requested second; without this
// slack the run would play one frame more.
constexpr double timeEpsilon = 1e-6;

// Plain values go straight into `values`, while nested objects wait as child writers until build()
// merges them recursively. Children merge last, so an addObject() under a key that also holds a
// plain value replaces that value.
class JsonReportWriter final : public ReportWriter {
public:
    void addNumber(std::string_view key, double value) override { values[std::string(key)] = value; }
    void addInteger(std::string_view key, int64_t value) override { values[std::string(key)] = value; }
    void addString(std::string_view key, std::string_view value) override {
        values[std::string(key)] = std::string(value);
    }
    void addBool(std::string_view key, bool value) override { values[std::string(key)] = value; }
    ReportWriter& addObject(std::string_view key) override { return child(key, false); }
    ReportWriter& appendObject(std::string_view key) override { return child(key, true); }
    void startList(std::string_view key) override {
        // An existing value is left alone, so a second call cannot empty the list. Appended
        // children join it in build().
        if (!values.contains(std::string(key))) values[std::string(key)] = Json::array();
    }

    Json build() const {
        Json out = values.is_null() ? Json::object() : values;
        for (auto& c : children) {
            if (c.listItem) {
                // Reached when appendObject() was used without startList(), or when the key held
                // something other than a list, which is then lost.
                if (!out[c.key].is_array()) out[c.key] = Json::array();
                out[c.key].push_back(c.writer->build());
            } else {
                out[c.key] = c.writer->build();
            }
        }
        return out;
    }

private:
    // Children are kept apart and merged on build, so no reference into the JSON tree outlives a reallocation.
    struct Child {
        std::string key;
        bool listItem;
        // Held by pointer so that the ReportWriter& handed out by child() stays valid when
        // `children` grows and moves its elements.
        std::unique_ptr<JsonReportWriter> writer;
    };
    ReportWriter& child(std::string_view key, bool listItem) {
        children.push_back({std::string(key), listItem, std::make_unique<JsonReportWriter>()});
        return *children.back().writer;
    }

    Json values = Json::object();
    std::vector<Child> children;
};

double peakMemoryMegabytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes on Linux
}

void complain(const std::string& message) {
    std::cerr << "crownmarch: " << message << '\n';
}

// The window's events, then the script; once every scripted command has run, the bot (if any) takes over.
class RunInput final : public InputSource {
public:
    InputSource* live = nullptr;
    ScriptInput* script = nullptr;
    InputSource* bot = nullptr;

    // After the live events either the script or the bot fills the state, not both in one frame.
    // The frame in which the script releases its last key still belongs to the script; the bot
    // starts on the next one.
    void fill(InputState& state, World& world) override {
        if (live) live->fill(state, world);
        if (script && !script->finished())
            script->fill(state, world);
        else if (bot)
            bot->fill(state, world);
    }
};

class GameRun {
public:
    GameRun(const RunOptions& o, RunFrontend& f) : options(o), frontend(f), started(std::chrono::steady_clock::now()) {}

    int run() {
        for (auto& [name, hook] : runStartHooks()) hook();
        std::string error;
        if (!prepare(error) || !loadStartScene(error)) {
            complain(error);
            // Passing the error sets endReason to "loadError" and leaves out the game's own
            // sections. The world may still be null here.
            writeReport(&error);
            return exitLoadError;
        }
        playFrames();
        if (!frontend.finish(*world, error)) {
            complain(error);
            writeReport(nullptr);
            return exitOutputError;
        }
        return writeReport(nullptr) ? exitNormal : exitLoadError;
    }

private:
    bool prepare(std::string& error) {
        std::error_code ec;
        // Append mode tests that the path can be written before any work is done, without erasing
        // an earlier report. A file that does not exist yet is created empty.
        if (!options.reportPath.empty() && !std::ofstream(options.reportPath, std::ios::app)) {
            error = "cannot write the report file " + options.reportPath;
            // Cleared so that the writeReport() that follows this failure returns at once instead
            // of trying the same file again.
            options.reportPath.clear();
            return false;
        }
        // With `ec` a file system error makes this false instead of throwing.
        if (!std::filesystem::is_directory(options.assetsRoot, ec)) {
            error = "the assets folder " + options.assetsRoot + " does not exist";
            return false;
        }
        assets = std::make_unique<Assets>(options.assetsRoot);
        for (auto& issue : assets->buildIssues()) complain(issue.text());
        for (auto& issue : assets->materialIssues()) complain(issue.text());

        if (!openPreferences(error)) return false;
        world = std::make_unique<World>(*assets);
        world->setPreferenceStore(prefs.get());
        world->screen = options.screen;
        world->random.seed(options.seed);
        world->setInputSource(&input);
        world->input.touchScreen = options.touch;
        input.live = frontend.liveInput();
        if (!frontend.attach(*world, error)) return false;
        if (frontend.playsOnline()) {
            room = std::make_unique<RoomClient>(
                *world, std::make_unique<EnetLink>(roomAddressFromSettings(Settings::global())));
            world->setRoomService(room.get());
        }
        return options.inputPath.empty() || loadScript(error);
    }

    // memoryPrefs wins over any path. A null store stops the run before the world is created.
    bool openPreferences(std::string& error) {
        if (options.memoryPrefs) {
            prefs = std::make_unique<MemoryPreferenceStore>();
        } else if (options.prefsPathNamed) {
            prefs = SqlitePreferenceStore::openNamed(options.prefsPath, error);
        } else {
            prefs = SqlitePreferenceStore::open(options.prefsPath);
        }
        return prefs != nullptr;
    }

    bool loadScript(std::string& error) {
        auto commands = loadInputScript(options.inputPath, error);
        if (!commands) return false;
        // Scene names are checked against the build list before the first frame, so a misspelt one
        // stops the run at once instead of halfway through.
        for (auto& c : *commands) {
            if (c.kind == ScriptCommandKind::Scene && assets->buildIndexOf(c.text) < 0) {
                error = options.inputPath + ":" + std::to_string(c.line) + ": scene \"" + c.text +
                        "\" is not in the build list " + assets->root() + "/scenes/build.json";
                return false;
            }
        }
        script = std::make_unique<ScriptInput>(std::move(*commands), options.inputPath);
        input.script = script.get();
        return true;
    }

    // sceneFile wins over sceneName. With neither given the first scene of the build list is
    // loaded, so an empty list is an error, and the message also carries the issues found while
    // reading that list.
    bool loadStartScene(std::string& error) {
        bool loaded = false;
        if (!options.sceneFile.empty()) {
            loaded = world->loadSceneFileNow(options.sceneFile, error);
        } else if (!options.sceneName.empty()) {
            loaded = world->loadSceneNow(options.sceneName, error);
        } else if (assets->buildList().empty()) {
            error = "the build list " + assets->root() + "/scenes/build.json names no scene to start with";
            for (auto& issue : assets->buildIssues()) error += "; " + issue.text();
        } else {
            loaded = world->loadSceneNow(assets->buildList().front(), error);
        }
        // The start scene counts as a change too: this sets scenesSeen and chooses the first bot
        // before any frame is played.
        if (loaded) onSceneChanged();
        return loaded;
    }

    void playFrames() {
        const double seconds = options.seconds;
        const bool capped = frontend.fixedFrames() && std::isfinite(seconds);
        // For 10 seconds the cap is 10 * 60 * 4 = 2400 frames. A request shorter than one frame
        // counts as one frame and gives 4. The isfinite test above also keeps infinity out of this
        // integer cast, where it would be undefined behaviour.
        const auto frameCap =
            capped ? static_cast<uint64_t>(std::ceil(std::max(1.0, seconds * framesPerSecond) * frameCapFactor)) : 0;
        for (;;) {
            // Tested before beginFrame(), so a run whose time is already reached plays no frame.
            if (world->time.time + timeEpsilon >= seconds) {
                endReason = "timeReached";
                break;
            }
            if (capped && frames >= frameCap) {
                endReason = "frameCap";
                std::ostringstream message;
                message << "stopped after " << frames << " frames at game second " << world->time.time << " of "
                        << seconds << " (time scale " << world->time.timeScale << ")";
                complain(message.str());
                break;
            }
            float step = 0;
            if (!frontend.beginFrame(*world, step)) {
                endReason = "windowClosed";
                break;
            }
            world->runFrame(step);
            ++frames;
            frontend.endFrame(*world);
            // Tested after endFrame(), so the frame in which the game asked to quit is still
            // completed, and before the scene check, so no bot is made for a scene that will not
            // be played.
            if (world->os().quitRequested()) {
                endReason = "quit";
                break;
            }
            // Compares the number of recorded changes, not scene names, so a recorded change to a
            // scene of the same name also brings a fresh bot.
            if (world->sceneChanges().size() != scenesSeen) onSceneChanged();
        }
    }

    void onSceneChanged() {
        scenesSeen = world->sceneChanges().size();
        if (!options.bot) return;
        // Unhooked before the reset, so that RunInput does not keep a pointer to a destroyed
        // player.
        input.bot = nullptr;
        bot.reset();
        const std::string& scene = world->activeSceneName();
        const Bot* chosen = findBot(*world);
        if (chosen) bot = chosen->make(*world);
        // make() may return null even for a bot that applies; that is treated like finding no bot.
        // When `bot` is set, `chosen` is not null.
        if (bot) {
            input.bot = bot.get();
            complain("bot " + chosen->name + " plays scene " + scene);
        } else {
            complain("no bot for scene " + scene);
        }
    }

    // Copes with whatever state the run stopped in: without a world the scene is empty with index
    // -1, the time is 0 and both lists stay empty. Returns true without writing when no report was
    // asked for.
    bool writeReport(const std::string* error) {
        if (options.reportPath.empty()) return true;
        Json report = Json::object();
        report["finalScene"] = world ? world->activeSceneName() : std::string();
        report["finalSceneIndex"] = world ? world->activeSceneIndex() : -1;
        report["simulatedSeconds"] = world ? world->time.time : 0.0;
        report["frames"] = frames;
        report["wallClockSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        report["endReason"] = error ? "loadError" : endReason;
        report["peakMemoryMB"] = peakMemoryMegabytes();
        report["seed"] = options.seed;
        if (error) report["error"] = *error;
        report["sceneChanges"] = Json::array();
        report["entities"] = Json::array();
        if (world) {
            for (auto& change : world->sceneChanges())
                report["sceneChanges"].push_back(
                    {{"name", change.name}, {"index", change.buildIndex}, {"time", change.time}});
            for (auto& e : world->allEntities()) {
                if (e->isDestroyed()) continue;
                report["entities"].push_back(
                    {{"id", e->fileId()}, {"name", e->name()}, {"tag", e->tag()}, {"active", e->activeInHierarchy()}});
            }
        }
        if (!error && world) {
            for (auto& [name, fill] : reportSections()) {
                JsonReportWriter section;
                fill(*world, section);
                Json built = section.build();
                // A part of the game that took no part in the run writes nothing and has no section.
                if (!built.empty()) report[name] = std::move(built);
            }
        }
        std::ofstream out(options.reportPath, std::ios::binary | std::ios::trunc);
        // Texts quoted from broken files may hold bytes that are not UTF-8; they must not stop the report.
        out << report.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        // Closing flushes the buffer, so a write that fails late, as on a full disk, shows in the
        // stream state tested next.
        out.close();
        if (!out) {
            complain("cannot write the report file " + options.reportPath);
            return false;
        }
        return true;
    }

    // A copy, since prepare() may clear reportPath.
    RunOptions options;
    RunFrontend& frontend;
    std::chrono::steady_clock::time_point started;
    // Members are destroyed in reverse order of declaration: the bot and the script go first, then
    // the world, the room, the input and the preferences, and last the assets the world was built
    // on. Keep this order when adding a member.
    std::unique_ptr<Assets> assets;
    // The store and the input outlive the world; components may still save while the world goes away.
    std::unique_ptr<PreferenceStore> prefs;
    RunInput input;
    // The room client outlives the world too: components leave it while the world goes away.
    std::unique_ptr<RoomService> room;
    std::unique_ptr<World> world;
    std::unique_ptr<ScriptInput> script;
    std::unique_ptr<InputSource> bot;
    uint64_t frames = 0;
    size_t scenesSeen = 0;
    std::string endReason = "timeReached";
};

}  // namespace

int runGame(const RunOptions& options, RunFrontend& frontend) {
    return GameRun(options, frontend).run();
}

}  // namespace crown
