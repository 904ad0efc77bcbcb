// The battle ground played end to end by the real game, headless: from the level selection the bot opens level
// 1, wins it and comes back through the victory panel's leave button; the preference file then holds
// "SavedLevel1" = 1, and the level selection, visited again in the same run and in a new process, shows the cover
// of level 2 hidden and the covers of levels 3 to 17 shown. And a unit bought in a level's shop fights on the next.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "../platform/prefs/prefsTestSupport.h"
#include "crownBuildPaths.h"
#include "crownTestPaths.h"
#include "platform/prefs/sqlitePreferenceStore.h"

namespace crown {
namespace {

// Long enough for the bot to win level 1 with seed 1 and come back; the run then idles on the level selection.
constexpr const char* runSeconds = "300";

// Runs the game headless with `args` after the usual ones and `env` added to this process's environment;
// returns its report.
nlohmann::json runGame(const test::TempFolder& folder, const std::string& label, std::vector<std::string> args,
                       const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = {CROWN_GAME_EXE, "--headless",
                                    "--assets",     CROWN_SOURCE_ASSETS,
                                    "--seed",       "1",
                                    "--prefs",      folder.file("prefs.sqlite"),
                                    "--report",     folder.file(label + ".json")};
    all.insert(all.end(), args.begin(), args.end());
    const std::string errPath = folder.file(label + ".err");
    std::string error;
    const int status = test::runToFiles(all, folder.file(label + ".out"), errPath, env, error);
    if (status < 0) {
        ADD_FAILURE() << error;
        return {};
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label << ": " << test::readBytes(errPath);
    try {
        return nlohmann::json::parse(test::readBytes(folder.file(label + ".json")));
    } catch (const nlohmann::json::exception& e) {
        ADD_FAILURE() << label << ": " << e.what() << "\n" << test::readBytes(errPath);
        return {};
    }
}

// The covers' active flags as the level selection reports them, by the number of the level they cover.
std::map<int, bool> coversOf(const nlohmann::json& report) {
    std::map<int, bool> covers;
    const nlohmann::json section = report.value("levelselect", nlohmann::json::object());
    const nlohmann::json shown = section.value("covers", nlohmann::json::object());
    for (const auto& [level, active] : shown.items()) covers[std::stoi(level)] = active.get<bool>();
    return covers;
}

void expectOnlyLevelTwoOpen(const nlohmann::json& report, const std::string& label) {
    std::map<int, bool> covers = coversOf(report);
    ASSERT_EQ(covers.size(), 16u) << label << ": " << report.value("levelselect", nlohmann::json()).dump();
    for (int n = 2; n <= 17; ++n) {
        ASSERT_TRUE(covers.count(n)) << label << ": no cover of level " << n;
        EXPECT_EQ(covers[n], n != 2) << label << ": the cover of level " << n;
    }
}

TEST(BattlegroundEndToEnd, TheBotWinsLevelOneFromTheLevelSelectionAndLevelTwoOpens) {
    test::TempFolder folder;
    const nlohmann::json run = runGame(folder, "play", {"--scene", "levelselect", "--bot", "--seconds", runSeconds},
                                       {"CROWNMARCH_BOT_LEVELS=1"});
    ASSERT_TRUE(run.is_object());

    std::vector<std::string> scenes;
    for (const auto& change : run["sceneChanges"]) scenes.push_back(change["name"].get<std::string>());
    EXPECT_EQ(scenes, (std::vector<std::string>{"levelselect", "scene1", "levelselect"}));

    const nlohmann::json bot = run.value("battlegroundBot", nlohmann::json::object());
    ASSERT_EQ(bot.value("games", nlohmann::json::array()).size(), 1u) << bot.dump(2);
    const nlohmann::json& game = bot["games"][0];
    EXPECT_EQ(game.value("scene", ""), "scene1");
    EXPECT_EQ(game.value("result", ""), "victory") << game.dump(2);
    EXPECT_GT(game.value("unitsDeployed", 0), 0);
    EXPECT_GE(bot.value("levelSelectTaps", 0), 1);
    expectOnlyLevelTwoOpen(run, "the visit after the win");

    {
        auto store = SqlitePreferenceStore::open(folder.file("prefs.sqlite"));
        ASSERT_NE(dynamic_cast<SqlitePreferenceStore*>(store.get()), nullptr);
        EXPECT_EQ(store->getInt("SavedLevel1"), 1);
        EXPECT_NE(store->getInt("SavedLevel2"), 1);
    }

    // A new process sees the same from the file.
    const nlohmann::json again = runGame(folder, "again", {"--scene", "levelselect", "--seconds", "1"});
    ASSERT_TRUE(again.is_object());
    expectOnlyLevelTwoOpen(again, "a new run");
}

// Levels 1 to 3 won and 20 gems saved: from the level selection the bot opens level 4, buys the heavy in its shop
// before the match (the wizard costs more than it has), wins, and comes back; on level 5 the heavy is its own
// from the start and the bot deploys it there. The preference file keeps the unlock and the gems that are left.
TEST(BattlegroundEndToEnd, TheBotBuysAUnitInTheShopAndDeploysItOnTheNextLevel) {
    test::TempFolder folder;
    {
        auto store = SqlitePreferenceStore::open(folder.file("prefs.sqlite"));
        ASSERT_NE(dynamic_cast<SqlitePreferenceStore*>(store.get()), nullptr);
        for (int level = 1; level <= 3; ++level) store->setInt("SavedLevel" + std::to_string(level), 1);
        store->setInt("gems", 20);
    }
    const nlohmann::json run =
        runGame(folder, "shop", {"--scene", "levelselect", "--bot", "--seconds", "900"}, {"CROWNMARCH_BOT_LEVELS=2"});
    ASSERT_TRUE(run.is_object());
    std::vector<std::string> scenes;
    for (const auto& change : run["sceneChanges"]) scenes.push_back(change["name"].get<std::string>());
    EXPECT_EQ(scenes, (std::vector<std::string>{"levelselect", "scene4", "levelselect", "scene5", "levelselect"}));

    const nlohmann::json games =
        run.value("battlegroundBot", nlohmann::json::object()).value("games", nlohmann::json());
    ASSERT_EQ(games.size(), 2u) << run.dump(2);
    auto bought = [](const nlohmann::json& game) {
        std::vector<std::string> units;
        for (const auto& u : game.value("unitsBought", nlohmann::json::array())) units.push_back(u.value("unit", ""));
        return units;
    };
    auto deployed = [](const nlohmann::json& game, const std::string& kind) {
        return game.value("deployedByKind", nlohmann::json::object()).value(kind, 0);
    };
    const nlohmann::json& first = games[0];
    const nlohmann::json& second = games[1];
    EXPECT_EQ(first.value("scene", ""), "scene4");
    EXPECT_EQ(bought(first), (std::vector<std::string>{"Heavy"})) << first.dump(2);
    EXPECT_EQ(first.value("result", ""), "victory") << first.dump(2);
    EXPECT_EQ(second.value("scene", ""), "scene5");
    EXPECT_TRUE(bought(second).empty()) << "12 gems buy nothing more: " << second.dump(2);
    EXPECT_GT(deployed(second, "Heavy"), 0) << second.dump(2);
    EXPECT_EQ(second.value("result", ""), "victory") << second.dump(2);

    auto store = SqlitePreferenceStore::open(folder.file("prefs.sqlite"));
    ASSERT_NE(dynamic_cast<SqlitePreferenceStore*>(store.get()), nullptr);
    EXPECT_EQ(store->getInt("unit3"), 1) << "the heavy is the fourth troop of levels 4 and 5";
    EXPECT_EQ(store->getInt("unit4"), 0) << "the wizard is still for sale";
    EXPECT_EQ(store->getInt("gems"), 20 - 20 + 12 + 12) << "the price paid, and two victories' awards";
}

// The short form of scripts/battleground-table: level 1 played by the game built with these tests, won.
TEST(BattlegroundTable, ShortFormWinsTheFirstLevel) {
    namespace fs = std::filesystem;
    const fs::path repository = fs::path(CROWN_SOURCE_ASSETS).parent_path();
    const fs::path build = fs::path(CROWN_GAME_EXE).parent_path();
    const std::string command = "'" + (repository / "scripts" / "battleground-table").string() + "' --build '" +
                                build.string() + "' --jobs 1 scene1 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buffer;
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) output += buffer.data();
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(\nscene1 +Destroy castle of the opponent +WIN +[0-9.]+ )")))
        << output;
    EXPECT_NE(output.find("all 1 levels won"), std::string::npos) << output;
}

}  // namespace
}  // namespace crown
