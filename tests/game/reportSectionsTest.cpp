// The sections the game adds to a run's report follow one rule: a section is there exactly when its part of
// the game took part in the run, and then with every one of its fields, lists included even when empty.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "../platform/prefs/prefsTestSupport.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/backend/headless/headlessFrontend.h"

namespace crown {
namespace {

using Keys = std::set<std::string>;

// The runner's own keys; everything else at the top of a report is a section.
const Keys runnerKeys{
    "finalScene", "finalSceneIndex", "simulatedSeconds", "frames",  "wallClockSeconds", "endReason", "peakMemoryMB",
    "seed",       "error",           "sceneChanges",     "entities"};

const Keys campaignFields{"scene",        "winOrLose",     "GameIsFinished",    "gameFinishTime",
                          "enemyLost",    "outlanderLost", "unitLost",          "unitDestroyed",
                          "baseCaptured", "baseLost",      "successfullRetreat"};
const Keys campaignBotFields{"scene", "decidedAt", "taps", "sendsOrdered", "selectionsLost", "plans"};
const Keys resultsFields{"scene",          "result",           "saved",     "durationSeconds",
                         "moneyCollected", "experienceGained", "newRecord", "goldBadge"};
const Keys advertsFields{"dropped", "events"};
const Keys battleFields{"scene", "alive", "deaths", "arrowsShot", "skeletonsSummoned", "wavesSpawned", "castleLives"};
const Keys battlegroundFields{"scene", "mission", "victory", "gameOver", "time", "enemiesKilled", "strengths", "gold"};

Keys keysOf(const nlohmann::json& object) {
    Keys keys;
    for (auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

struct SectionCase {
    const char* name;
    const char* scene;
    const char* script;  // empty for none
    bool bot;
    double seconds;
    Keys sections;
    bool advertEvents;
};

TEST(ReportSections, ASectionIsThereExactlyWhenItsPartOfTheGameTookPartAndThenWhole) {
    registerGameComponents();
    const SectionCase cases[] = {
        // The advert component lives in the splash, so a run that starts in the menu sees no advert at all.
        {"the main menu alone", "menu", "", false, 1, {"adverts"}, false},
        {"a level played by nobody", "CampaignOne_Level_1", "", false, 3, {"adverts", "campaign"}, false},
        {"a level the bot has not decided yet",
         "CampaignOne_Level_1",
         "",
         true,
         3,
         {"adverts", "campaign", "campaignBot"},
         false},
        {"the bot asked for, but only menus", "menu", "", true, 1, {"adverts"}, false},
        // Before anyone has died or any wave has come, the battle is there all the same.
        {"a battle level's first seconds", "battle_sandbox", "", false, 1, {"adverts", "battle"}, false},
        {"from the splash into a level the bot wins",
         "",
         "3.5 tap #campaign\n6.5 tap #level1\n",
         true,
         120,
         {"adverts", "campaign", "campaignBot", "results"},
         true},
    };
    const std::map<std::string, const Keys*> fieldsOf{
        {"adverts", &advertsFields}, {"campaign", &campaignFields}, {"campaignBot", &campaignBotFields},
        {"results", &resultsFields}, {"battle", &battleFields},     {"battleground", &battlegroundFields}};
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        RunOptions o;
        o.assetsRoot = CROWN_SOURCE_ASSETS;
        o.sceneName = c.scene;
        o.bot = c.bot;
        o.seconds = c.seconds;
        o.memoryPrefs = true;
        o.reportPath = folder.file("report.json");
        if (*c.script) {
            test::writeBytes(folder.file("walk.txt"), c.script);
            o.inputPath = folder.file("walk.txt");
        }
        ASSERT_EQ(runHeadless(o), exitNormal);
        const nlohmann::json report = nlohmann::json::parse(test::readBytes(o.reportPath));
        Keys sections;
        for (const std::string& key : keysOf(report))
            if (!runnerKeys.count(key)) sections.insert(key);
        EXPECT_EQ(sections, c.sections) << report.dump();
        for (const std::string& section : sections) {
            SCOPED_TRACE(section);
            ASSERT_TRUE(fieldsOf.count(section)) << "a section this test does not know";
            EXPECT_EQ(keysOf(report[section]), *fieldsOf.at(section));
        }
        ASSERT_TRUE(report["adverts"]["events"].is_array());
        EXPECT_EQ(report["adverts"]["events"].empty(), !c.advertEvents) << report["adverts"].dump();
    }
}

}  // namespace
}  // namespace crown
