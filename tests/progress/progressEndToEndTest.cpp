// Progress kept between runs of the real game: the campaign bot wins a level headless, the results panel saves
// on its own, and later processes find the career in the preference file; a slower win keeps the record and
// earns no record bonus; a defeat still adds the match counters.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../platform/prefs/prefsTestSupport.h"
#include "crownTestPaths.h"
#include "platform/prefs/sqlitePreferenceStore.h"
#include "progress/rankManager.h"

namespace crown {
namespace {

constexpr const char* level = "CampaignOne_Level_1";
constexpr const char* seed = "7";
// The bot waits this long before its first order in the slower run: the enemy has taken ground by then, and
// winning takes longer than from the start, yet still succeeds.
constexpr int slowStartSeconds = 25;

struct Career {
    int userExperience = 0, userMoney = 0, rankIndex = 0;
    std::string currentRank;
    float totalGameplayTime = 0;
    int totalUnitDestroyed = 0, totalUnitLost = 0, totalCapturedBase = 0, totalLostBase = 0, totalRetreat = 0;
    float record = 0;
    int furthestLevel = 0;
    bool hasRecord = false, hasFurthestLevel = false;
};

// Opens the file as a new game process would and reads the career back.
Career readCareer(const std::string& path) {
    Career c;
    auto store = SqlitePreferenceStore::open(path);
    EXPECT_NE(dynamic_cast<SqlitePreferenceStore*>(store.get()), nullptr) << path << " did not open as a file store";
    c.userExperience = store->getInt("userExperience");
    c.userMoney = store->getInt("userMoney");
    c.rankIndex = store->getInt("rankIndex");
    c.currentRank = store->getString("currentRank");
    c.totalGameplayTime = store->getFloat("totalGameplayTime");
    c.totalUnitDestroyed = store->getInt("totalUnitDestroyed");
    c.totalUnitLost = store->getInt("totalUnitLost");
    c.totalCapturedBase = store->getInt("totalCapturedBase");
    c.totalLostBase = store->getInt("totalLostBase");
    c.totalRetreat = store->getInt("totalRetreat");
    c.record = store->getFloat("userRecord_Level_1_Campaign_1");
    c.furthestLevel = store->getInt("playerLevelForCampaign_1");
    c.hasRecord = store->hasKey("userRecord_Level_1_Campaign_1");
    c.hasFurthestLevel = store->hasKey("playerLevelForCampaign_1");
    return c;
}

// Runs the game headless on the level; returns the "results" section of its report, and in `secondsInLevel`
// the game time until the run left the level (the whole run when it stayed).
nlohmann::json playLevel(const test::TempFolder& folder, const std::string& label, std::vector<std::string> extra,
                         double* secondsInLevel = nullptr, std::string* nextScene = nullptr) {
    std::vector<std::string> args = {CROWN_GAME_EXE, "--headless",
                                     "--assets",     CROWN_SOURCE_ASSETS,
                                     "--scene",      level,
                                     "--seed",       seed,
                                     "--prefs",      folder.file("prefs.sqlite"),
                                     "--report",     folder.file(label + ".json")};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string errPath = folder.file(label + ".err");
    std::string error;
    const int status = test::runToFiles(args, folder.file(label + ".out"), errPath, {}, error);
    if (status < 0) {
        ADD_FAILURE() << error;
        return {};
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label << ": " << test::readBytes(errPath);
    try {
        auto report = nlohmann::json::parse(test::readBytes(folder.file(label + ".json")));
        if (!report.contains("results")) ADD_FAILURE() << label << ": the report has no results section";
        const auto& changes = report["sceneChanges"];
        if (secondsInLevel) {
            *secondsInLevel =
                changes.size() > 1 ? changes[1]["time"].get<double>() : report["simulatedSeconds"].get<double>();
        }
        if (nextScene) *nextScene = changes.size() > 1 ? changes[1]["name"].get<std::string>() : "";
        return report.value("results", nlohmann::json::object());
    } catch (const nlohmann::json::exception& e) {
        ADD_FAILURE() << label << ": " << e.what();
        return {};
    }
}

// The money of a win before any bonus, as the panel works it out from the match it saved.
float winMoney(const Career& before, const Career& after, int seconds) {
    float money = static_cast<float>(after.totalUnitDestroyed - before.totalUnitDestroyed) * 1.1f -
                  static_cast<float>(after.totalUnitLost - before.totalUnitLost) +
                  30.0f * static_cast<float>(after.totalCapturedBase - before.totalCapturedBase) -
                  15.0f * static_cast<float>(after.totalLostBase - before.totalLostBase) +
                  18.0f * static_cast<float>(after.totalRetreat - before.totalRetreat);
    if (seconds <= 60) return money * 2 + 220;
    if (seconds <= 150) return money * 1.3f + 100;
    return money * 1.05f;
}

TEST(ProgressKeptAcrossRuns, WinSlowerWinAndDefeatLeaveTheirMarksInTheStore) {
    test::TempFolder folder;
    const std::string prefsPath = folder.file("prefs.sqlite");

    // A first win; the bot then reads the results and goes on to the campaign's menu.
    double inLevel = 0;
    std::string afterLevel;
    const nlohmann::json first = playLevel(folder, "first", {"--bot", "--seconds", "1200"}, &inLevel, &afterLevel);
    ASSERT_EQ(first.value("result", ""), "WIN") << "the bot did not win " << level;
    ASSERT_TRUE(first.value("saved", false));
    EXPECT_TRUE(first.value("newRecord", false));
    const int firstSeconds = first.value("durationSeconds", 0);
    const Career won = readCareer(prefsPath);
    EXPECT_EQ(won.record, static_cast<float>(firstSeconds));
    EXPECT_EQ(won.furthestLevel, 2);
    EXPECT_EQ(won.userExperience, first.value("experienceGained", -1));
    EXPECT_EQ(won.userMoney, static_cast<int>(first.value("moneyCollected", -1.0)));
    EXPECT_GT(won.userMoney, 0);
    EXPECT_EQ(won.rankIndex, rankManager::rankIndexFor(won.userExperience));
    EXPECT_EQ(won.currentRank, rankManager::rankLabel(won.rankIndex));
    EXPECT_GT(won.totalUnitDestroyed, 0);
    EXPECT_GT(won.totalCapturedBase, 0);
    // The monitor adds the level's game time in steps as it runs, the panel the match once more.
    ASSERT_GT(inLevel, firstSeconds) << "the run never reached the results";
    EXPECT_EQ(afterLevel, "CampaignOne_Menu") << "the bot did not leave through the panel's next button";
    EXPECT_GE(won.totalGameplayTime, static_cast<float>(inLevel) - 10.0f + static_cast<float>(firstSeconds));
    EXPECT_LE(won.totalGameplayTime, static_cast<float>(inLevel) + 1.0f + static_cast<float>(firstSeconds));

    // A second process on the same store: a slower win leaves the record and earns no record bonus.
    test::writeBytes(folder.file("wait.txt"),
                     "# The bot takes over once this has run.\n" + std::to_string(slowStartSeconds) + " key F10\n");
    const nlohmann::json slower =
        playLevel(folder, "slower", {"--bot", "--input", folder.file("wait.txt"), "--seconds", "400"});
    ASSERT_EQ(slower.value("result", ""), "WIN") << "the bot lost after waiting " << slowStartSeconds << " s";
    const int slowerSeconds = slower.value("durationSeconds", 0);
    ASSERT_GT(slowerSeconds, firstSeconds) << "the delayed win was not slower";
    EXPECT_FALSE(slower.value("newRecord", true));
    const Career again = readCareer(prefsPath);
    EXPECT_EQ(again.record, won.record);
    EXPECT_EQ(again.furthestLevel, 2);
    const float money = static_cast<float>(slower.value("moneyCollected", -1.0));
    EXPECT_EQ(again.userMoney - won.userMoney, static_cast<int>(money));
    EXPECT_EQ(again.userExperience - won.userExperience, slower.value("experienceGained", -1));
    const float earned = winMoney(won, again, slowerSeconds);
    if (earned >= 0 && earned <= 1200) {
        // Only the gold badge may add to the money of a win that sets no record.
        if (slower.value("goldBadge", false)) {
            EXPECT_GE(money - earned, 200.0f);
            EXPECT_LE(money - earned, 399.0f);
        } else {
            EXPECT_EQ(money, earned);
        }
    }
    EXPECT_EQ(again.rankIndex, rankManager::rankIndexFor(again.userExperience));

    // Without the bot the enemy wins; the defeat earns no money and changes no record, yet counts the match.
    const nlohmann::json defeat = playLevel(folder, "defeat", {"--seconds", "150"});
    ASSERT_EQ(defeat.value("result", ""), "LOSE");
    const Career lost = readCareer(prefsPath);
    EXPECT_EQ(lost.userMoney, again.userMoney);
    const int defeatExperience = lost.userExperience - again.userExperience;
    EXPECT_EQ(defeatExperience, defeat.value("experienceGained", -1));
    EXPECT_GE(defeatExperience, 10);
    EXPECT_LE(defeatExperience, 99);
    EXPECT_GT(lost.totalUnitLost, again.totalUnitLost);
    EXPECT_GT(lost.totalLostBase, again.totalLostBase);
    EXPECT_EQ(lost.totalCapturedBase, again.totalCapturedBase);
    EXPECT_GE(lost.totalGameplayTime, again.totalGameplayTime + 150.0f - 10.0f);
    EXPECT_EQ(lost.record, won.record);
    EXPECT_EQ(lost.furthestLevel, 2);
}

}  // namespace
}  // namespace crown
