/*
 * Plays whole duels between separate processes and gathers the JSON report that each game writes.
 * What the processes do is followed by polling their output files, from which both the server's
 * port and the scene a game has reached are read. The order matters: the server has to print its
 * port before the settings file can name it, and the first game has to be in the waiting room
 * before the second is started. Most failures are added to the running test and leave an empty
 * result, so callers have to expect null JSON.
 */
#include "duelTestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "crownBuildPaths.h"
#include "crownTestPaths.h"

namespace crown::test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Real time, not game time: 400 game seconds at pace 3 take about 133 s, so a game that gives up
// by itself still ends well inside this limit.
constexpr auto wallLimit = 300s;
constexpr auto pollStep = 20ms;

bool fileHas(const std::string& path, const std::string& text) {
    return readBytes(path).find(text) != std::string::npos;
}

}  // namespace

// The condition is tested about every 20 ms, so it must bear being called repeatedly.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(pollStep);
    }
    // One last look after the deadline catches a condition that came true during the final sleep,
    // and makes a zero limit still test once.
    return done();
}

// A list that does not parse counts as not built, and so does one without "scenes", which is read
// as an empty array.
bool duelScenesBuilt(bool practice) {
    try {
        const Json list =
            Json::parse(readBytes(CROWN_SOURCE_ASSETS "/scenes/build.json")).value("scenes", Json::array());
        for (const char* scene : {"Start Menu", "Waiting Room", "Battlefield"})
            if (std::find(list.begin(), list.end(), scene) == list.end()) return false;
    } catch (const Json::exception&) {
        return false;
    }
    // A plain text search for the quoted name; the scene file is not parsed.
    return !practice || fileHas(CROWN_SOURCE_ASSETS "/scenes/Start Menu.json", "\"PracticeDuel\"");
}

// On either failure the port stays 0, so ready() is false and no settings file is written.
LocalRoom::LocalRoom(const TempFolder& f) : folder(f) {
    std::string error;
    // Port 0 lets the system choose a free port, so the real number has to be read back from the
    // server's output.
    server = TiedProcess::start({CROWN_ROOMD_EXE, "--address", "127.0.0.1", "--port", "0"}, {},
                                folder.file("roomd.out"), error);
    if (!server) {
        ADD_FAILURE() << error;
        return;
    }
    const std::regex listening(R"(listening on 127\.0\.0\.1:(\d+))");
    waitFor(
        [&] {
            // A named string, because the match holds iterators into the text it searched.
            const std::string text = readBytes(folder.file("roomd.out"));
            std::smatch m;
            if (!std::regex_search(text, m, listening)) return false;
            port = std::stoi(m[1]);
            return true;
        },
        10s);
    if (port <= 0) {
        ADD_FAILURE() << "roomd did not say where it listens: " << readBytes(folder.file("roomd.out"));
        return;
    }
    std::filesystem::create_directories(folder.file("config/Crownmarch"));
    // The stream is a temporary, closed at the end of this statement, so the settings are complete
    // on disk before a game can start.
    std::ofstream(folder.file("config/Crownmarch/settings.json"))
        << Json{{"room", {{"address", "127.0.0.1"}, {"port", port}, {"embeddedServer", false}}}}.dump();
}

std::vector<std::string> LocalRoom::environment() const {
    return {"XDG_CONFIG_HOME=" + folder.file("config")};
}

// The label is moved into the name first, and the two paths are built from the name. This relies
// on the name being declared before them in the class.
BotGame::BotGame(const TempFolder& folder, const LocalRoom& room, std::string label,
                 const std::vector<std::string>& extraEnvironment, const std::vector<std::string>& frontArgs)
    : name(std::move(label)), out(folder.file(name + ".out")), reportPath(folder.file(name + ".json")) {
    std::vector<std::string> env = room.environment();
    env.push_back("CROWNMARCH_DUEL_BOT_NAME=" + name);
    // Separate cache folders keep the two games of a duel from sharing files.
    env.push_back("CROWNMARCH_CACHE_DIR=" + folder.file("cache-" + name));
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<std::string> args = {CROWN_GAME_EXE};
    args.insert(args.end(), frontArgs.begin(), frontArgs.end());
    for (const char* a : {"--online", "--pace", duelPace, "--bot", "--scene", "Start Menu", "--memory-prefs",
                          "--seconds", duelGameSecondsLimit, "--assets", CROWN_SOURCE_ASSETS, "--report"})
        args.push_back(a);
    // Has to come right after "--report", which the list above therefore ends with.
    args.push_back(reportPath);
    std::string error;
    process = TiedProcess::start(args, env, out, error);
    if (!process) ADD_FAILURE() << error;
}

// Searches the whole output so far, so it stays true after the game has gone on to another scene.
bool BotGame::reached(const std::string& scene) const {
    return fileHas(out, "plays scene " + scene);
}

// Gives null JSON when the process did not start, ran past the limit or left no readable report.
Json BotGame::finish() {
    if (!process) return {};
    if (!waitFor([&] { return !process->running(); },
                 std::chrono::duration_cast<std::chrono::milliseconds>(wallLimit))) {
        ADD_FAILURE() << name << " did not end within the wall-clock limit; its output:\n" << tail();
        process->end();
        return {};
    }
    // A missing status becomes -1, which does not count as a normal exit. The check does not stop
    // the function, so the report is still read after a bad exit.
    const int status = process->waitStatus().value_or(-1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " ended with " << status << ":\n" << tail();
    try {
        return Json::parse(readBytes(reportPath));
    } catch (const Json::exception& e) {
        ADD_FAILURE() << name << ": no report (" << e.what() << "):\n" << tail();
        return {};
    }
}

// The last 6000 bytes at most, to keep failure messages readable.
std::string BotGame::tail() const {
    const std::string all = readBytes(out);
    return all.size() > 6000 ? all.substr(all.size() - 6000) : all;
}

DuelReports playDuel(const TempFolder& folder, const std::vector<std::string>& masterEnvironment,
                     const std::vector<std::string>& clientEnvironment,
                     const std::function<std::vector<std::string>(const std::string&)>& frontArgs) {
    // Declared before the games, so it is destroyed after them and the server outlives both.
    LocalRoom room(folder);
    if (!room.ready()) return {};
    auto front = [&](const std::string& name) {
        return frontArgs ? frontArgs(name) : std::vector<std::string>{"--headless"};
    };
    BotGame first(folder, room, "Ann", masterEnvironment, front("Ann"));
    if (!waitFor([&] { return first.reached("Waiting Room"); }, 90s)) {
        ADD_FAILURE() << "the first game never reached the waiting room:\n" << first.tail();
        return {};
    }
    BotGame second(folder, room, "Bob", clientEnvironment, front("Bob"));
    DuelReports reports;
    // Both games are already running, so the order of waiting does not hold either of them up;
    // each wait has its own wall-clock limit.
    reports.client = second.finish();
    reports.master = first.finish();
    return reports;
}

}  // namespace crown::test
