// The real game plays a campaign level with the bot on a real preference file and is killed (SIGKILL) at
// random moments, most of them while the results panel saves. After every kill the file must pass SQLite's
// integrity check, hold either all of the match's results or none of them, and no career value may be lower
// than before. "All of them" is what an unkilled run from the same file saves: the game is deterministic
// for a seed, so a copy of the file played to the end says what the killed run would have saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../platform/prefs/childProcess.h"
#include "../platform/prefs/prefsTestSupport.h"
#include "crownTestPaths.h"
#include "progress/rankManager.h"

namespace crown {
namespace {

constexpr const char* level = "CampaignOne_Level_1";
constexpr const char* gameSeed = "11";
// The results panel logs this on a win of the first campaign just before it saves.
constexpr const char* saveStartsLine = "currentCampaignID is: 1";
// The kills are shared out among lanes that ctest runs side by side, each on a file of its own.
constexpr int defaultKills = 300;
constexpr int lanes = 3;
// A longer soak sets this (scripts/results-kill-soak).
constexpr const char* killsVariable = "CROWN_RESULTS_KILLS";
// Game seconds the run goes on after the match is decided: the slide-in, the save and the bot's button tap.
constexpr double secondsAfterTheMatch = 4;
// A save of one sync lasts a few milliseconds, one of a dozen syncs some 30 ms on a disk of this kind: kills
// that follow the panel's line fall inside either.
constexpr int shortKillWindowMicroseconds = 2500;
constexpr int longKillWindowMicroseconds = 30000;

// Career values that may only grow; an absent key counts as 0.
const char* const careerKeys[] = {
    "userExperience", "userMoney",         "rankIndex",     "totalGameplayTime", "totalUnitDestroyed",
    "totalUnitLost",  "totalCapturedBase", "totalLostBase", "totalRetreat",      "playerLevelForCampaign_1"};
// Keys that are not the match's results: the match monitor adds play time while the level runs, and the
// level writes its gold time when it starts.
const char* const notResults[] = {"totalGameplayTime", "tmpLevelGoldTime"};

struct Row {
    std::string text;  // type and quoted value, for comparing
    double number = 0;
};
using Rows = std::map<std::string, Row>;

Rows readRows(const std::string& path) {
    Rows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, type || ':' || quote(value), value FROM prefs", -1, &query, nullptr);
    while (query && sqlite3_step(query) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
        rows[key ? key : ""] = {text ? text : "", sqlite3_column_double(query, 2)};
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rows;
}

double numberOf(const Rows& rows, const std::string& key) {
    auto found = rows.find(key);
    return found == rows.end() ? 0 : found->second.number;
}

bool isResult(const std::string& key) {
    for (const char* other : notResults)
        if (key == other) return false;
    return true;
}

// The match's results that differ between two states of the file, as "key: before -> after".
std::vector<std::string> resultDifferences(const Rows& a, const Rows& b) {
    std::vector<std::string> differences;
    std::map<std::string, std::pair<std::string, std::string>> both;
    for (const auto& [key, row] : a) both[key].first = row.text;
    for (const auto& [key, row] : b) both[key].second = row.text;
    for (const auto& [key, texts] : both) {
        if (isResult(key) && texts.first != texts.second)
            differences.push_back(key + ": " + (texts.first.empty() ? "absent" : texts.first) + " -> " +
                                  (texts.second.empty() ? "absent" : texts.second));
    }
    return differences;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

void copyStore(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(to + suffix);
        if (fs::exists(from + suffix)) fs::copy_file(from + suffix, to + suffix);
    }
}

class ResultsSaveUnderKills : public ::testing::TestWithParam<int> {
protected:
    std::vector<std::string> gameArguments(const std::string& prefs, double seconds,
                                           const std::string& report = "") const {
        std::vector<std::string> args{
            CROWN_GAME_EXE, "--headless", "--bot", "--assets",  CROWN_SOURCE_ASSETS,    "--scene", level, "--seed",
            gameSeed,       "--prefs",    prefs,   "--seconds", std::to_string(seconds)};
        if (!report.empty()) args.insert(args.end(), {"--report", report});
        return args;
    }

    // An unkilled run; returns the report's results.
    nlohmann::json playToTheEnd(const std::string& prefs, double seconds) {
        const std::string report = folder.file("report.json");
        test::ChildProcess game(gameArguments(prefs, seconds, report));
        const int status = game.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game ended with status " << status;
        try {
            return nlohmann::json::parse(test::readBytes(report)).value("results", nlohmann::json::object());
        } catch (const nlohmann::json::exception& e) {
            ADD_FAILURE() << e.what();
            return {};
        }
    }

    // What the match saves when nothing stops it, starting from the file at `start`.
    Rows savedByAWholeRunFrom(const std::string& start) {
        const std::string copy = folder.file("reference.sqlite");
        copyStore(start, copy);
        playToTheEnd(copy, runSeconds);
        return readRows(copy);
    }

    // Starts the game and kills it at a random moment; false when it ended by itself first.
    bool playAndKill() {
        test::ChildProcess game(gameArguments(path, runSeconds));
        const int mode = std::uniform_int_distribution<int>(0, 3)(random);
        if (mode == 3) {
            // Anywhere in the run, from its start-up on.
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::uniform_int_distribution<long>(0, static_cast<long>(runWallMicroseconds))(random)));
        } else {
            const bool seen = game.waitForLine([](const std::string& line) { return line == saveStartsLine; },
                                               std::chrono::minutes(2));
            if (!seen) {
                game.wait();
                return false;
            }
            const int window = mode == 2 ? longKillWindowMicroseconds : shortKillWindowMicroseconds;
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, window)(random)));
        }
        const int status = game.kill();
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // This lane's share of the kills.
    static int wantedKills() {
        const char* text = std::getenv(killsVariable);
        int kills = text ? std::atoi(text) : 0;
        if (kills <= 0) kills = defaultKills;
        return kills / lanes + (GetParam() < kills % lanes ? 1 : 0);
    }

    test::TempFolder folder;
    const std::string path = folder.file("prefs.sqlite");
    const unsigned seed = std::random_device()();
    std::mt19937 random{seed};
    double runSeconds = 0;
    double runWallMicroseconds = 0;
};

TEST_P(ResultsSaveUnderKills, EveryKillLeavesAnIntactFileWithAllOrNoneOfTheMatchAndNoCareerValueLower) {
    SCOPED_TRACE("kill delay seed " + std::to_string(seed));
    // One whole run learns how long the match lasts and proves the bot wins and the panel saves; a second
    // one, cut to that length, how long a run takes.
    const nlohmann::json first = playToTheEnd(folder.file("calibration.sqlite"), 600);
    ASSERT_EQ(first.value("result", ""), "WIN") << "the bot no longer wins " << level;
    ASSERT_TRUE(first.value("saved", false));
    runSeconds = first.value("durationSeconds", 0) + secondsAfterTheMatch;
    const auto started = std::chrono::steady_clock::now();
    playToTheEnd(folder.file("timing.sqlite"), runSeconds);
    runWallMicroseconds = static_cast<double>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());

    const std::string beforePath = folder.file("before.sqlite");
    const int kills = wantedKills();
    int killed = 0, rounds = 0, none = 0, whole = 0, partial = 0, lower = 0;
    Rows before;
    while (killed < kills && rounds < 3 * kills) {
        ++rounds;
        copyStore(path, beforePath);
        if (!playAndKill()) {
            before = readRows(path);
            continue;
        }
        ++killed;
        ASSERT_EQ(test::queryText(path, "PRAGMA integrity_check"), "ok") << "after kill " << killed;
        const Rows after = readRows(path);
        for (const char* key : careerKeys) {
            if (numberOf(after, key) < numberOf(before, key)) {
                ++lower;
                ADD_FAILURE() << "kill " << killed << ": " << key << " went from " << numberOf(before, key)
                              << " down to " << numberOf(after, key);
            }
        }
        // The rank is saved with the experience it comes from.
        if (after.count("userExperience")) {
            const int experience = static_cast<int>(numberOf(after, "userExperience"));
            EXPECT_EQ(numberOf(after, "rankIndex"), rankManager::rankIndexFor(experience))
                << "kill " << killed << ": the rank does not match the experience " << experience;
        }
        if (before.count("userRecord_Level_1_Campaign_1") && !after.count("userRecord_Level_1_Campaign_1")) {
            ++lower;
            ADD_FAILURE() << "kill " << killed << ": the level's record was lost";
        }
        const std::vector<std::string> changed = resultDifferences(before, after);
        if (changed.empty()) {
            ++none;
        } else {
            const std::vector<std::string> missing = resultDifferences(after, savedByAWholeRunFrom(beforePath));
            if (missing.empty()) {
                ++whole;
            } else {
                ++partial;
                if (partial <= 5)
                    ADD_FAILURE() << "kill " << killed << " left part of the match's results: saved " << joined(changed)
                                  << "; still missing " << joined(missing);
            }
        }
        before = after;
    }
    EXPECT_EQ(killed, kills) << "the game ended by itself too often to be killed " << kills << " times";
    EXPECT_EQ(partial, 0) << partial << " of " << killed << " kills left a partial save";
    EXPECT_EQ(lower, 0);
    EXPECT_GT(whole, 0) << "no kill came after a whole save";
    EXPECT_GT(none, 0) << "no kill came before the save";
    std::printf(
        "results save under kills, lane %d: %d kills in %d runs; %d with none of the match, %d with all of it, %d "
        "partial; %d career values lower\n",
        GetParam(), killed, rounds, none, whole, partial, lower);
    RecordProperty("kills", std::to_string(killed));
    RecordProperty("partialSaves", std::to_string(partial));
}

INSTANTIATE_TEST_SUITE_P(Lanes, ResultsSaveUnderKills, ::testing::Range(0, lanes),
                         [](const auto& info) { return "lane" + std::to_string(info.param); });

}  // namespace
}  // namespace crown
