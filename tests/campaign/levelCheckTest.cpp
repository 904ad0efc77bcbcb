// The scene checker refuses levels whose commanders could never play and whose roads could not be walked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "campaign/levelGoldTime.h"
#include "campaignTestSupport.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/scene/checker.h"

namespace crown {
namespace {

// Runs the scene checker on fixture levels and compares its list of issues with what each fixture
// should provoke: one matching issue for every broken level, and an empty list when the commanders
// are switched off. Components are registered before each check, and the issue texts are joined so
// that a failure prints the whole list. The last test loads a level instead and reads back the
// gold time it left in the preferences.
std::string fixture(const std::string& file) {
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/levels" / file).string();
}

std::string allIssues(const std::vector<LoadIssue>& issues) {
    std::string all;
    for (const LoadIssue& i : issues) all += "\n  " + i.text();
    return all;
}

struct BrokenLevel {
    const char* file;
    const char* entity;  // part of the reported entity's label
    const char* component;
    // Compared whole against the reported field, while the reason is matched only as a substring,
    // so its wording around that part may change.
    const char* field;
    const char* reasonPart;
};

TEST(LevelChecks, BrokenLevelsAreRejectedNamingWhatIsWrong) {
    const BrokenLevel cases[] = {
        {"wavesWithoutFlags.json", "EnemyAI", "enemyMastermind", "wavesPower", "has 2 entries but wavesSendFlag has 1"},
        {"enemyCommanderWithoutBase.json", "EnemyAI", "enemyMastermind", "",
         "no base of the level belongs to the enemy"},
        {"outlanderCommanderWithoutBase.json", "OutlanderAI", "outlanderMastermind", "outlanderIsInTheScene",
         "no base of the level belongs to the outlanders"},
        {"pathWithoutWaypoints.json", "Path_1_2", "pathManager", "", "no waypoint children"},
        {"goldTimeZero.json", "LevelGoldTime", "levelGoldTime", "goldTimeSeconds", "at least 1 second"},
    };
    registerGameComponents();
    for (const BrokenLevel& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<LoadIssue> issues = checkSceneFile(fixture(c.file), CROWN_SOURCE_ASSETS);
        // Counts the issues that agree in both field and reason; the checker may report others, as
        // long as they come from the same component.
        int matching = 0;
        for (const LoadIssue& i : issues) {
            // The commander's own check may name the other half of a mismatched pair; nothing else may fail.
            EXPECT_EQ(i.component, c.component) << allIssues(issues);
            if (i.field == c.field && i.reason.find(c.reasonPart) != std::string::npos) {
                ++matching;
                EXPECT_NE(i.entity.find(c.entity), std::string::npos) << i.text();
                EXPECT_NE(i.file.find(c.file), std::string::npos) << i.text();
            }
        }
        // Zero means the fault went unnoticed, two that it was reported twice.
        EXPECT_EQ(matching, 1) << allIssues(issues);
    }
}

TEST(LevelChecks, CommandersThatAreSwitchedOffNeedNoBases) {
    registerGameComponents();
    std::vector<LoadIssue> issues = checkSceneFile(fixture("commandersSwitchedOff.json"), CROWN_SOURCE_ASSETS);
    EXPECT_TRUE(issues.empty()) << allIssues(issues);
}

TEST(LevelGoldTime, LevelHandsItsGoldTimeToTheResultsPanelWhenItStarts) {
    test::CampaignScene s;
    // The stale 999 has to be replaced by 95; without it a leftover value could not be told from a
    // missing one.
    s.world.prefs().setInt(levelGoldTime::preferenceKey, 999);  // left over from the level played before
    s.load(test::sceneText(
        {R"({"id": "gold", "name": "LevelGoldTime", "components": [{"type": "levelGoldTime", "fields": {"goldTimeSeconds": 95}}]})"}));
    // The key is written out here, so this also pins the text under which the value is stored.
    EXPECT_EQ(s.world.prefs().getInt("tmpLevelGoldTime"), 95);
}

}  // namespace
}  // namespace crown
