#pragma once
// For tests that play the duel with the real programs: a room server on a free local port with a user settings
// folder that points the game at it, and games started with the duel bot that play until they close themselves.
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../platform/prefs/prefsTestSupport.h"
#include "platform/os/tiedProcess.h"

namespace crown::test {

// Both games play this many times as fast as the wall clock.
constexpr const char* duelPace = "3";
// Game seconds after which a game that is still playing gives up (its report then says so).
constexpr const char* duelGameSecondsLimit = "400";

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Whether the build list holds the duel's three scenes; the tests that play a duel wait for them. With
// `practice`, whether the start menu also offers the practice duel.
bool duelScenesBuilt(bool practice = false);

class LocalRoom {
public:
    explicit LocalRoom(const TempFolder& folder);
    // XDG_CONFIG_HOME for the games: their user settings name this server.
    std::vector<std::string> environment() const;
    bool ready() const { return port > 0; }

private:
    const TempFolder& folder;
    std::unique_ptr<TiedProcess> server;
    int port = 0;
};

// One game with the duel bot from "Start Menu": headless, unless `frontArgs` ask for a screenshot.
class BotGame {
public:
    BotGame(const TempFolder& folder, const LocalRoom& room, std::string name,
            const std::vector<std::string>& extraEnvironment,
            const std::vector<std::string>& frontArgs = {"--headless"});

    bool reached(const std::string& scene) const;
    // Waits for the game to close itself and reads its report; fails the test when it does not.
    nlohmann::json finish();
    std::string tail() const;

    const std::string name;

private:
    std::string out;
    std::string reportPath;
    std::unique_ptr<TiedProcess> process;
};

struct DuelReports {
    nlohmann::json master, client;
};

// The first game ("Ann") creates the room; the second ("Bob") starts once the first waits in it, and joins.
DuelReports playDuel(const TempFolder& folder, const std::vector<std::string>& masterEnvironment,
                     const std::vector<std::string>& clientEnvironment,
                     const std::function<std::vector<std::string>(const std::string& name)>& frontArgs = {});

}  // namespace crown::test
