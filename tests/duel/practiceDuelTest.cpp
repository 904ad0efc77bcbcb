// The practice duel with the real program: the start menu's practice control brings up the bot opponent in a
// child copy of the game on the game's own embedded room server; the two play the duel to its end, and the
// opponent is gone with the game, also when the game is killed in mid-duel.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "crownBuildPaths.h"
#include "crownTestPaths.h"
#include "duelTestSupport.h"

namespace crown::test {
namespace {

// Off until they have been run against the duel's scenes: run with --gtest_also_run_disabled_tests.

// Off until they have been run against the duel's scenes: run with --gtest_also_run_disabled_tests.

using namespace std::chrono_literals;
using Json = nlohmann::json;

// A UDP port of this machine that nothing uses right now.
int freeUdpPort() {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool gone(pid_t pid) {
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

struct Practice {
    explicit Practice(const TempFolder& folder) : out(folder.file("game.out")), report(folder.file("game.json")) {
        const int port = freeUdpPort();
        std::filesystem::create_directories(folder.file("config/Crownmarch"));
        std::ofstream(folder.file("config/Crownmarch/settings.json"))
            << Json{{"room", {{"address", "127.0.0.1"}, {"port", port}, {"embeddedServer", true}}}}.dump();
        std::string error;
        game = TiedProcess::start(
            {CROWN_GAME_EXE, "--headless", "--online", "--pace", duelPace, "--bot", "--scene", "Start Menu",
             "--memory-prefs", "--seconds", duelGameSecondsLimit, "--assets", CROWN_SOURCE_ASSETS, "--report", report},
            {"XDG_CONFIG_HOME=" + folder.file("config"), "CROWNMARCH_DUEL_BOT_NAME=Ann",
             "CROWNMARCH_DUEL_BOT_PRACTICE=1", std::string("CROWNMARCH_PRACTICE_PACE=") + duelPace,
             "CROWNMARCH_CACHE_DIR=" + folder.file("cache")},
            out, error);
        EXPECT_TRUE(game) << error;
    }

    // The opponent's process id from the game's log, once it has started.
    pid_t opponent() const {
        const std::regex started(R"(Practice: started the opponent \(process (\d+)\))");
        std::smatch m;
        const std::string text = readBytes(out);
        return std::regex_search(text, m, started) ? static_cast<pid_t>(std::stol(m[1])) : -1;
    }

    std::string out, report;
    std::unique_ptr<TiedProcess> game;
};

TEST(PracticeDuel, DISABLED_TheBotOpponentPlaysTheDuelToItsEndAndGoesWithTheGame) {
    if (!duelScenesBuilt(true)) GTEST_SKIP() << "the duel's scenes are not on the build list yet";
    TempFolder folder;
    Practice p(folder);
    ASSERT_TRUE(p.game);
    ASSERT_TRUE(waitFor([&] { return p.opponent() > 0; }, 90s)) << readBytes(p.out);
    const pid_t opponent = p.opponent();
    ASSERT_TRUE(waitFor([&] { return !p.game->running(); }, 300s)) << readBytes(p.out);
    const Json report = Json::parse(readBytes(p.report));
    const Json duel = report.value("duel", Json::object());
    EXPECT_EQ(duel.value("role", ""), "master");
    EXPECT_EQ(duel.value("enemyName", ""), "Practice Bot");
    EXPECT_EQ(duel.value("ended", false), true) << duel.dump(2);
    const std::string result = duel.value("result", "");
    EXPECT_TRUE(result == "victory" || result == "defeat") << result;
    EXPECT_TRUE(waitFor([&] { return gone(opponent); }, 3s)) << "the opponent " << opponent << " outlived the game";
}

TEST(PracticeDuel, DISABLED_TheOpponentDiesWithAGameKilledMidDuel) {
    if (!duelScenesBuilt(true)) GTEST_SKIP() << "the duel's scenes are not on the build list yet";
    TempFolder folder;
    Practice p(folder);
    ASSERT_TRUE(p.game);
    ASSERT_TRUE(waitFor([&] { return readBytes(p.out).find("plays scene Battlefield") != std::string::npos; }, 120s))
        << readBytes(p.out);
    const pid_t opponent = p.opponent();
    ASSERT_GT(opponent, 0);
    ASSERT_FALSE(gone(opponent));
    ::kill(p.game->id(), SIGKILL);
    p.game->end();
    EXPECT_TRUE(waitFor([&] { return gone(opponent); }, 3s)) << "the opponent " << opponent << " outlived the game";
    if (!gone(opponent)) ::kill(opponent, SIGKILL);
}

}  // namespace
}  // namespace crown::test
