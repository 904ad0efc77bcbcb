// The online duel played end to end by the real programs: a room server on a free local port and two headless
// games with the duel bot, pointed at it by the user settings file. They meet, play a whole duel, and their
// reports agree on who was who, the room, the result, the duration, the kills and the castles. When one of them
// closes the game in mid-duel the other leaves, shows an advert and is back on the start menu.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../platform/prefs/prefsTestSupport.h"
#include "crownBuildPaths.h"
#include "crownTestPaths.h"
#include "platform/os/tiedProcess.h"

namespace crown {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Both games play this many times as fast as the wall clock: a duel of a minute of game time takes about 20 s.
constexpr const char* pace = "3";
// Game seconds after which a game that is still playing gives up (its report then says so).
constexpr const char* gameSecondsLimit = "400";
constexpr auto wallLimit = 240s;
constexpr auto pollStep = 20ms;
// The master's duel clock starts with its own "StartGame", the client's when the call arrives.
constexpr double durationTolerance = 0.5;

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(pollStep);
    }
    return done();
}

bool fileHas(const std::string& path, const std::string& text) {
    return test::readBytes(path).find(text) != std::string::npos;
}

// A room server on a free port of this machine and a user settings folder that points the game at it.
class LocalRoom {
public:
    explicit LocalRoom(const test::TempFolder& f) : folder(f) {
        std::string error;
        server = TiedProcess::start({CROWN_ROOMD_EXE, "--address", "127.0.0.1", "--port", "0"}, {},
                                    folder.file("roomd.out"), error);
        if (!server) {
            ADD_FAILURE() << error;
            return;
        }
        const std::regex listening(R"(listening on 127\.0\.0\.1:(\d+))");
        std::smatch m;
        waitFor(
            [&] {
                const std::string out = test::readBytes(folder.file("roomd.out"));
                if (!std::regex_search(out, m, listening)) return false;
                port = std::stoi(m[1]);
                return true;
            },
            10s);
        if (port <= 0) {
            ADD_FAILURE() << "roomd did not say where it listens: " << test::readBytes(folder.file("roomd.out"));
            return;
        }
        std::filesystem::create_directories(folder.file("config/Crownmarch"));
        std::ofstream(folder.file("config/Crownmarch/settings.json"))
            << Json{{"room", {{"address", "127.0.0.1"}, {"port", port}, {"embeddedServer", false}}}}.dump();
    }

    std::vector<std::string> environment() const { return {"XDG_CONFIG_HOME=" + folder.file("config")}; }
    bool ready() const { return port > 0; }

private:
    const test::TempFolder& folder;
    std::unique_ptr<TiedProcess> server;
    int port = 0;
};

// One headless game with the duel bot, from "Start Menu".
class BotGame {
public:
    BotGame(const test::TempFolder& folder, const LocalRoom& room, std::string label,
            const std::vector<std::string>& extraEnvironment)
        : name(std::move(label)), out(folder.file(name + ".out")), reportPath(folder.file(name + ".json")) {
        std::vector<std::string> env = room.environment();
        env.push_back("CROWNMARCH_DUEL_BOT_NAME=" + name);
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::string error;
        process = TiedProcess::start(
            {CROWN_GAME_EXE, "--headless", "--online", "--pace", pace, "--bot", "--scene", "Start Menu",
             "--memory-prefs", "--seconds", gameSecondsLimit, "--assets", CROWN_SOURCE_ASSETS, "--report", reportPath},
            env, out, error);
        if (!process) ADD_FAILURE() << error;
    }

    bool reached(const std::string& scene) const { return fileHas(out, "plays scene " + scene); }

    // Waits for the game to end by itself and reads its report.
    Json finish() {
        if (!process) return {};
        if (!waitFor([&] { return !process->running(); },
                     std::chrono::duration_cast<std::chrono::milliseconds>(wallLimit))) {
            ADD_FAILURE() << name << " did not end within the wall-clock limit; its output:\n" << tail();
            process->end();
            return {};
        }
        const int status = process->waitStatus().value_or(-1);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " ended with " << status << ":\n"
                                                                   << tail();
        try {
            return Json::parse(test::readBytes(reportPath));
        } catch (const Json::exception& e) {
            ADD_FAILURE() << name << ": no report (" << e.what() << "):\n" << tail();
            return {};
        }
    }

    std::string tail() const {
        const std::string all = test::readBytes(out);
        return all.size() > 6000 ? all.substr(all.size() - 6000) : all;
    }

    const std::string name;

private:
    std::string out;
    std::string reportPath;
    std::unique_ptr<TiedProcess> process;
};

struct Pair {
    Json master, client;
};

// The first game creates the room; the second starts once the first waits in it, and joins it.
Pair playDuel(const test::TempFolder& folder, const std::vector<std::string>& clientEnvironment) {
    LocalRoom room(folder);
    if (!room.ready()) return {};
    BotGame first(folder, room, "Ann", {});
    if (!waitFor([&] { return first.reached("Waiting Room"); }, 60s)) {
        ADD_FAILURE() << "the first game never reached the waiting room:\n" << first.tail();
        return {};
    }
    BotGame second(folder, room, "Bob", clientEnvironment);
    Pair p;
    p.client = second.finish();
    p.master = first.finish();
    return p;
}

Json duelOf(const Json& report, const char* who) {
    EXPECT_TRUE(report.is_object() && report.contains("duel")) << who << ": " << report.dump().substr(0, 2000);
    return report.is_object() ? report.value("duel", Json::object()) : Json::object();
}

TEST(DuelEndToEnd, TwoBotsPlayAWholeDuelAndTheirReportsAgree) {
    test::TempFolder folder;
    const Pair run = playDuel(folder, {});
    const Json m = duelOf(run.master, "master"), c = duelOf(run.client, "client");
    ASSERT_FALSE(m.empty() || c.empty());

    EXPECT_EQ(m["role"], "master");
    EXPECT_EQ(c["role"], "client");
    EXPECT_FALSE(m["room"].get<std::string>().empty());
    EXPECT_EQ(m["room"], c["room"]);
    EXPECT_EQ(m["localName"], "Ann");
    EXPECT_EQ(m["enemyName"], "Bob");
    EXPECT_EQ(c["localName"], "Bob");
    EXPECT_EQ(c["enemyName"], "Ann");

    ASSERT_EQ(m["ended"], true) << m.dump(2);
    ASSERT_EQ(c["ended"], true) << c.dump(2);
    const std::string mr = m["result"], cr = c["result"];
    EXPECT_TRUE((mr == "victory" && cr == "defeat") || (mr == "defeat" && cr == "victory")) << mr << " / " << cr;
    EXPECT_GT(m["duration"].get<double>(), 0);
    EXPECT_NEAR(m["duration"].get<double>(), c["duration"].get<double>(), durationTolerance);
    EXPECT_EQ(m["durationText"], c["durationText"]) << "when the two clocks straddle a whole second, this can differ";
    EXPECT_EQ(m["masterKills"], c["masterKills"]);
    EXPECT_EQ(m["clientKills"], c["clientKills"]);

    // Strengths: the same start on both; at the end the master's count has the loser at 0, and the client's
    // last streamed values trail it by at most one stream interval of damage.
    EXPECT_EQ(m["strengthsKnown"], true);
    EXPECT_EQ(c["strengthsKnown"], true);
    EXPECT_EQ(m["masterCastleStrengthStart"], c["masterCastleStrengthStart"]);
    EXPECT_EQ(m["clientCastleStrengthStart"], c["clientCastleStrengthStart"]);
    EXPECT_GT(m["masterCastleStrengthStart"].get<double>(), 0);
    const double loserAtEnd =
        mr == "victory" ? m["clientCastleStrength"].get<double>() : m["masterCastleStrength"].get<double>();
    EXPECT_LE(loserAtEnd, 0.0);
    for (const char* key : {"masterCastleStrength", "clientCastleStrength"}) {
        const double start = m[std::string(key) + "Start"].get<double>();
        EXPECT_GE(c[key].get<double>() + 1e-3, m[key].get<double>()) << key;
        EXPECT_NEAR(c[key].get<double>(), m[key].get<double>(), start * 0.25) << key;
    }

    // Both bots played every tool at least once between them.
    const Json mb = run.master.value("duelBot", Json::object()), cb = run.client.value("duelBot", Json::object());
    for (const char* count : {"deployTaps", "rectangles", "moveOrders"})
        EXPECT_GT(mb.value(count, 0) + cb.value(count, 0), 0) << count;
    EXPECT_GT(mb.value("deployTaps", 0), 0);
    EXPECT_GT(cb.value("deployTaps", 0), 0);
    EXPECT_EQ(mb.value("quitReason", ""), "the duel is over");
    EXPECT_EQ(cb.value("quitReason", ""), "the duel is over");
}

TEST(DuelEndToEnd, WhenTheClientClosesTheGameMidDuelTheMasterLeavesWithAnAdvertForTheMenu) {
    test::TempFolder folder;
    const Pair run = playDuel(folder, {"CROWNMARCH_DUEL_BOT_QUIT_AFTER=4"});
    const Json m = duelOf(run.master, "master"), c = duelOf(run.client, "client");
    ASSERT_FALSE(m.empty() || c.empty());

    EXPECT_EQ(c["role"], "client");
    EXPECT_EQ(c["result"], "undecided");
    EXPECT_EQ(run.client.value("duelBot", Json::object()).value("quitReason", ""), "leaves mid-duel");

    EXPECT_EQ(m["role"], "master");
    EXPECT_EQ(m["result"], "left");
    EXPECT_EQ(m["ended"], false);
    EXPECT_EQ(m["otherPlayerLeft"], true);
    EXPECT_EQ(m["otherPlayerName"], "Bob");
    EXPECT_GE(m["duration"].get<double>(), 3.5);
    bool advert = false;
    for (const Json& a : m["advertsAfterOtherLeft"]) advert = advert || a["event"] == "ShowReelAd";
    EXPECT_TRUE(advert) << m["advertsAfterOtherLeft"].dump();
    bool menu = false;
    for (const Json& s : m["scenesAfterStart"]) menu = menu || s["name"] == "Start Menu";
    EXPECT_TRUE(menu) << m["scenesAfterStart"].dump();
    EXPECT_EQ(run.master["finalScene"], "Start Menu");
}

}  // namespace
}  // namespace crown
