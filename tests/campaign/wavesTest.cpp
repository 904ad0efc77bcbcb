// The enemy's backup waves (when one goes, what it spawns, the cooldown) and the endless level's counter.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "campaign/endlessManager.h"
#include "campaign/enemyMastermind.h"
#include "campaign/gameManager.h"
#include "campaign/troopMover.h"
#include "campaign/waveCircleManager.h"
#include "commanderTestSupport.h"
#include "platform/render/renderers.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"

namespace crown {
namespace {

using test::CampaignScene;
using test::commanderEntity;
using test::fixedBase;
using test::numberAfter;
using test::sceneOf;
using test::seedWhere;

// Exact texts of the commander's log lines. Several tests compare the whole captured log with
// them, so a changed wording or one extra line fails those tests.
constexpr const char* sendLine = "Send a Wave!";
constexpr const char* noNeedLine = "No need to send backup Wave";

// Builds the commander entity with waves switched on. `powers` and `flags` are JSON arrays as
// text. `moreFields` is pasted right behind the flags, so when it isn't empty it must begin with a
// comma. The start sleep and cooldown are left out here, so they keep their defaults of 60 and 20
// seconds unless `moreFields` sets them.
std::string waveCommander(const std::string& powers, const std::string& flags, const std::string& moreFields = "") {
    return commanderEntity("ai", "enemyMastermind",
                           R"("troops": "campaign/troops", "sirenPlane": "campaign/sirenPlane",
                              "waveCircle": "campaign/waveCircle", "chanceForWildSelection": 0,
                              "useNewWave": true, "wavesPower": )" +
                               powers + R"(, "wavesSendFlag": )" + flags + moreFields);
}

// Bases without reach, so the commander's own decisions in the frame loop never send anything.
std::vector<std::string> sides(int enemyBases, int playerBases, int enemyUnits) {
    // Node numbers run on from the enemy bases into the player's, so no two bases share a node or
    // an x position. `sides(2, 5, 18)` gives e0 (18 units) and e1 (0 units) on nodes 1 and 2, then
    // p0 to p4 with 3 units each on nodes 3 to 7. All enemy units sit in e0; with no enemy base,
    // `enemyUnits` has no effect.
    std::vector<std::string> entities;
    int node = 1;
    for (int i = 0; i < enemyBases; ++i, ++node)
        entities.push_back(fixedBase("e" + std::to_string(i), "enemy", node, i == 0 ? enemyUnits : 0, {}, {},
                                     {static_cast<float>(node), 0, 0}));
    for (int i = 0; i < playerBases; ++i, ++node)
        entities.push_back(
            fixedBase("p" + std::to_string(i), "captured", node, 3, {}, {}, {static_cast<float>(node), 0, 2}));
    return entities;
}

// A level whose commander has waves on; the wave check is called directly at a chosen time.
struct WaveLevel {
    // Takes the entities by value because the commander is appended to them before the scene text
    // is built.
    explicit WaveLevel(std::vector<std::string> entities,
                       const std::string& commander = waveCommander("[5, 7]", "[false, false]")) {
        // These flags are static and outlive a level, so they are reset before the load; otherwise
        // an earlier test's finished game would carry over into this one.
        gameManager::enemyLost = false;
        gameManager::GameIsFinished = false;
        entities.push_back(commander);
        s.load(sceneOf(entities));
    }

    enemyMastermind& commander() { return *s.entity("ai").get<enemyMastermind>(); }
    // Jumps the clock instead of running frames, so nothing else in the level moves on between the
    // load and the check. The time counts from the level load, not from the previous call. The
    // game status is taken before the wave decision.
    void checkAt(double secondsSinceLoad) {
        s.world.time.time = s.world.time.levelLoadTime + secondsSinceLoad;
        commander().getGameStatus();
        commander().sendWave();
    }
    // Spawns a column of `side` on its way somewhere, as a decision would have.
    void march(troopMover::troopSide side, int power) {
        // The assertion on the next line leaves only this helper when it fails; the calling test
        // goes on.
        Entity* column = s.world.spawn("campaign/troops", {0, 0, -20}, Quat::identity());
        ASSERT_NE(column, nullptr);
        column->get<troopMover>()->troopAlliance = side;
        column->get<troopMover>()->troopPower = power;
    }

    CampaignScene s;
};

// One level layout and whether a wave must go. `enemyUnits` stand in the first enemy base;
// `marchingEnemyUnits` of 0 means that no enemy column is spawned.
struct WeaknessCase {
    const char* what;
    int enemyBases;
    int playerBases;
    int enemyUnits;
    int marchingEnemyUnits;
    bool sends;
};

// The rows sit close to the threshold: with 3 enemy and 4 player bases, 15 units still bring a
// wave and 16 don't. With 2 against 5 the threshold is 20, so 10 units at home plus 12 marching
// make 22 and hold the wave back, while the same 10 alone let it go.
const WeaknessCase weaknessCases[] = {
    {"one enemy base left: a wave whatever its strength", 1, 3, 500, 0, true},
    {"no enemy base left: a wave", 0, 2, 0, 0, true},
    {"E = 3, P = 4, 16 units: threshold 15, no need", 3, 4, 16, 0, false},
    {"E = 3, P = 4, 15 units: not above the threshold", 3, 4, 15, 0, true},
    {"E = 2, P = 5, 18 units: threshold 20, a wave", 2, 5, 18, 0, true},
    {"E = 2, P = 5, 21 units: no need", 2, 5, 21, 0, false},
    {"columns on the march count: 10 at home and 12 marching", 2, 5, 10, 12, false},
    {"marching columns of another side do not count", 2, 5, 10, 0, true},
};

TEST(EnemyWaves, WaveGoesOnlyWhenTheEnemyLooksWeak) {
    for (const WeaknessCase& c : weaknessCases) {
        SCOPED_TRACE(c.what);
        WaveLevel level(sides(c.enemyBases, c.playerBases, c.enemyUnits));
        if (c.marchingEnemyUnits) level.march(troopMover::troopSide::enemy, c.marchingEnemyUnits);
        // These two columns march in every case. Were they counted, the last row would have 10 +
        // 80 = 90 units, far above its threshold of 20, and no wave would go.
        level.march(troopMover::troopSide::player, 40);
        level.march(troopMover::troopSide::outlander, 40);
        // Capturing starts after the load and the marches, so the log holds only what the check
        // itself writes.
        LogCapture log;
        // One second past the default start sleep of 60, so only the strength of the enemy
        // decides.
        level.checkAt(61);
        EXPECT_EQ(level.commander().unitsInAllBases(), c.enemyUnits + c.marchingEnemyUnits);
        if (c.sends) {
            EXPECT_TRUE(log.contains(sendLine));
            EXPECT_TRUE(log.contains("created backup enemy plane ID: 0"));
            EXPECT_FALSE(level.commander().maySendWave());
            EXPECT_TRUE(level.commander().wavesSendFlag[0]);
        } else {
            // Comparing the whole log also proves that no plane was announced.
            EXPECT_EQ(log.lines, std::vector<std::string>{noNeedLine});
            // A refused wave uses up no flag and starts no cooldown, so a later check may still
            // send it.
            EXPECT_TRUE(level.commander().maySendWave());
            EXPECT_FALSE(level.commander().wavesSendFlag[0]);
        }
    }
}

TEST(EnemyWaves, NoWaveBeforeTheStartSleepHasPassed) {
    WaveLevel level(sides(1, 1, 0));
    LogCapture log;
    level.checkAt(59);
    EXPECT_TRUE(log.lines.empty());
    // `maySendWave()` is already true during the start sleep, so it can't be used alone to tell
    // whether a wave would go now.
    EXPECT_TRUE(level.commander().maySendWave());
    // The limit is inclusive: a check at exactly 60 seconds sends.
    level.checkAt(60);
    EXPECT_TRUE(log.contains(sendLine));
}

TEST(EnemyWaves, WavesOffNeitherSendNorCount) {
    // `useNewWave` is left out and defaults to false. The base holds 9 units, yet the total below
    // stays 0, because with waves off the units aren't even counted.
    WaveLevel level(sides(1, 1, 9), commanderEntity("ai", "enemyMastermind",
                                                    R"("troops": "campaign/troops", "wavesPower": [5],
                                                       "wavesSendFlag": [false])"));
    LogCapture log;
    level.checkAt(100);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(level.commander().unitsInAllBases(), 0);
    EXPECT_FALSE(level.commander().wavesSendFlag[0]);
}

TEST(EnemyWaves, BackupColumnFliesFromTheFieldsEdgeTwoSecondsAfterTheMarker) {
    // The marked base is drawn among all bases, whatever their side: here an enemy, a player and a neutral one.
    std::vector<std::string> bases = sides(1, 1, 0);
    bases.push_back(fixedBase("n", "neutral", 9, 2, {}, {}, {-3, 0, 4}));
    const char* ids[] = {"e0", "p0", "n"};
    for (int pick = 0; pick < 3; ++pick) {
        SCOPED_TRACE(ids[pick]);
        WaveLevel level(bases);
        // Different scales on x and z let the checks below tell the marker's two factors apart: 2
        // * 1.3 = 2.6 and 3 * 0.6 = 1.8.
        level.s.entity(ids[pick]).setLocalScale({2, 0.001f, 3});
        // Looks for a seed whose first draw from the three bases gives `pick`. Seeding comes after
        // the load and right before the check, because any draw in between would shift the
        // sequence and mark another base.
        auto seed = seedWhere([&](Random& probe) { return probe.range(0, 3) == pick; });
        ASSERT_TRUE(seed);
        level.s.world.random.seed(*seed);
        LogCapture log;
        level.checkAt(61);
        EXPECT_EQ(log.lines, (std::vector<std::string>{sendLine, "created backup enemy plane ID: 0"}));

        Entity* siren = level.s.world.find("SirenPlane");
        ASSERT_NE(siren, nullptr);
        // The plane's place is the same for each pick; only the marker follows the chosen base.
        EXPECT_EQ(siren->position(), Vec3(0, 1, 0));
        Entity* marker = level.s.world.find("waveCircle");
        ASSERT_NE(marker, nullptr);
        Entity& base = level.s.entity(ids[pick]);
        EXPECT_EQ(marker->position(), base.position() - Vec3(0, 0.05f, 0.35f));
        EXPECT_FLOAT_EQ(marker->localScale().x, 2 * 1.3f);
        EXPECT_FLOAT_EQ(marker->localScale().y, 0.001f);  // the marker's own
        EXPECT_FLOAT_EQ(marker->localScale().z, 3 * 0.6f);
        // At the moment of the check only the plane and the marker exist; the column comes later.
        EXPECT_TRUE(level.s.world.findAllWithTag("Troop").empty());

        Entity* column = nullptr;
        // Goes frame by frame to catch the column in the frame it appears, before it has flown on.
        // The wave went at 61 and the column is due at 63, so 64 is a bound that ends the loop if
        // none comes.
        while (!column && level.s.world.time.timeSinceLevelLoad() < 64) {
            level.s.runFrames(1);
            auto columns = level.s.world.findAllWithTag("Troop");
            if (!columns.empty()) column = columns[0];
        }
        ASSERT_NE(column, nullptr);
        EXPECT_GE(level.s.world.time.timeSinceLevelLoad(), 63.0f - 1e-3f);
        Vec3 at = column->position();
        // The cast drops any fraction, so equality means that x is a whole number; the next two
        // lines limit it to -10 through 9.
        EXPECT_EQ(at.x, static_cast<float>(static_cast<int>(at.x)));
        EXPECT_GE(at.x, -10.0f);
        EXPECT_LE(at.x, 9.0f);
        EXPECT_EQ(at.y, 0.0f);
        EXPECT_EQ(at.z, 8.0f);
        troopMover* m = column->get<troopMover>();
        EXPECT_EQ(m->destination.get(), &base);
        // The column comes from no base, so its start point is the commander entity itself.
        EXPECT_EQ(m->startPoint.get(), &level.s.entity("ai"));
        EXPECT_EQ(m->troopAlliance, troopMover::troopSide::enemy);
        EXPECT_EQ(m->troopAppliance, troopMover::troopType::aerial);
        // The first entry of `wavesPower`, matching flag 0.
        EXPECT_EQ(m->troopPower, 5);
        EXPECT_EQ(m->speed, 1.2f);
        EXPECT_FALSE(m->pathToFollow);
        int n = numberAfter(column->name(), "EnemyBackUpTroop_");
        EXPECT_GE(n, 1) << column->name();
        EXPECT_LE(n, 10000) << column->name();
        ASSERT_NE(marker->get<waveCircleManager>(), nullptr);
        // The marker was placed before the column existed, so its target can only be set once the
        // column has spawned.
        EXPECT_EQ(marker->get<waveCircleManager>()->target.get(), column);
    }
}

TEST(EnemyWaves, NextWaveWaitsForTheCooldownAndTheNextDecision) {
    WaveLevel level(sides(1, 1, 0));
    LogCapture log;
    level.checkAt(61);
    ASSERT_TRUE(log.contains("created backup enemy plane ID: 0"));
    // Stays 0 if the loop runs out at 100 seconds, which the assertion after it reports.
    double second = 0;
    while (level.s.world.time.timeSinceLevelLoad() < 100) {
        level.s.runFrames(1);
        if (log.contains("created backup enemy plane ID: 1")) {
            second = level.s.world.time.timeSinceLevelLoad();
            break;
        }
    }
    ASSERT_GT(second, 0) << "no second wave";
    EXPECT_GE(second, 81.0);        // the 20 s cooldown
    // 81 is 61 plus the 20 second cooldown. The next decision can be up to one `checkPeriod` of 5
    // seconds away, and the extra 0.1 leaves room for the frame step.
    EXPECT_LE(second, 81.0 + 5.1);  // then at most one period until a decision looks
    // Decisions taken during the cooldown don't write the send line, so just the two waves are
    // counted.
    EXPECT_EQ(log.count(sendLine), 2);
    EXPECT_TRUE(level.commander().wavesSendFlag[1]);
}

TEST(EnemyWaves, AllFlagsUsedStillLogsAndRestartsTheCooldownButSpawnsNothing) {
    WaveLevel level(sides(1, 1, 0), waveCommander("[5, 7]", "[true, true]"));
    LogCapture log;
    level.checkAt(61);
    // The send line is written before a free flag is looked for, so it alone doesn't prove that a
    // wave was spawned.
    EXPECT_EQ(log.lines, std::vector<std::string>{sendLine});
    EXPECT_FALSE(level.commander().maySendWave());
    // Three seconds at 60 frames a second, longer than the two seconds a column takes to follow
    // its marker.
    level.s.runFrames(3 * 60);
    EXPECT_EQ(level.s.world.find("SirenPlane"), nullptr);
    EXPECT_EQ(level.s.world.find("waveCircle"), nullptr);
    EXPECT_TRUE(level.s.world.findAllWithTag("Troop").empty());
    while (log.count(sendLine) < 2 && level.s.world.time.timeSinceLevelLoad() < 100) level.s.runFrames(1);
    // The second line can't come before 61 + 20 = 81 seconds, which shows that the empty wave
    // restarted the cooldown too.
    EXPECT_EQ(log.count(sendLine), 2);
    EXPECT_GE(level.s.world.time.timeSinceLevelLoad(), 81.0f);
    EXPECT_TRUE(level.s.world.findAllWithTag("Troop").empty());
}

TEST(EnemyWaves, WaveWithoutAPowerIsSkippedWithALogLine) {
    // Flag 0 is used, so the next free wave is number 1, but the powers end at index 0.
    WaveLevel level(sides(1, 1, 0), waveCommander("[5]", "[true, false, false]"));
    endlessManager::remainingWave = 4;
    LogCapture log;
    level.checkAt(61);
    EXPECT_EQ(log.lines, (std::vector<std::string>{sendLine, "Wave 1 has no power set; skipped"}));
    // The skipped wave's flag is still marked as used, so the next check moves on to wave 2
    // instead of meeting wave 1 again.
    EXPECT_TRUE(level.commander().wavesSendFlag[1]);
    EXPECT_FALSE(level.commander().wavesSendFlag[2]);
    level.s.runFrames(3 * 60);
    EXPECT_TRUE(level.s.world.findAllWithTag("Troop").empty());
    EXPECT_EQ(level.s.world.find("SirenPlane"), nullptr);
    EXPECT_EQ(endlessManager::remainingWave, 4);
}

TEST(EnemyWaves, CounterStaysOutsideTheEndlessLevel) {
    WaveLevel level(sides(1, 1, 0));
    // The counter is static, so the test sets its own starting value. The wave does go, as flag 0
    // shows, yet the 7 stays because this scene doesn't have the endless level's name.
    endlessManager::remainingWave = 7;
    level.checkAt(61);
    EXPECT_TRUE(level.commander().wavesSendFlag[0]);
    EXPECT_EQ(endlessManager::remainingWave, 7);
}

TEST(EnemyWaves, DefaultsBeforeTheSceneSetsAnything) {
    // Creates the component through its class record without any scene, so no field data can hide
    // the defaults.
    auto made = classOf<enemyMastermind>().create();
    auto& c = static_cast<enemyMastermind&>(*made);
    EXPECT_EQ(c.checkPeriod, 5.0f);
    EXPECT_EQ(c.chanceForWildSelection, 0.1f);
    EXPECT_FALSE(c.useNewWave);
    EXPECT_EQ(c.newWaveStartSleep, 60);
    EXPECT_EQ(c.waveSendCooldownDelay, 20);
    EXPECT_EQ(c.numberOfWaves, 1);
    EXPECT_TRUE(c.wavesPower.empty());
    EXPECT_TRUE(c.wavesSendFlag.empty());
    EXPECT_TRUE(c.maySendWave());
    EXPECT_FALSE(c.mayDecide());
}

// ---- Endless level --------------------------------------------------------------------------------------

// The endless level is recognised by its scene name, so the test scene is written under that name.
class EndlessLevel : public testing::Test {
protected:
    void SetUp() override {
        gameManager::enemyLost = false;
        gameManager::GameIsFinished = false;
        // A folder of its own: tests run in parallel processes, where a fixture's address repeats.
        std::string pattern = (std::filesystem::temp_directory_path() / "crown-endless-XXXXXX").string();
        // `mkdtemp` overwrites the X's in place, so it needs a writable buffer, and afterwards
        // `pattern` holds the path of the folder it made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a folder from " << pattern;
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Sets no start sleep and one second each for cooldown and decision period, so three waves fit
    // into the 8 seconds the tests watch. `numberOfWaves` is given apart from the flags, so a test
    // can announce more waves than the arrays hold.
    void load(int numberOfWaves, const std::string& flags, const std::string& powers) {
        std::vector<std::string> entities = sides(1, 1, 0);
        entities.push_back(waveCommander(powers, flags,
                                         R"(, "newWaveStartSleep": 0, "waveSendCooldownDelay": 1, "checkPeriod": 1,
                                            "numberOfWaves": )" +
                                             std::to_string(numberOfWaves)));
        entities.push_back(
            R"({"id": "label", "name": "WaveText", "components": [{"type": "TextMesh", "fields": {}}]})");
        entities.push_back(commanderEntity("counter", "endlessManager", R"("enemyAI": "ai", "wave3dText": "label")"));
        std::filesystem::path file = dir / "endless-01.json";
        // The unnamed stream closes at the end of this statement, so the file is complete on disk
        // before the load below reads it.
        std::ofstream(file) << sceneOf(entities);
        std::string error;
        ASSERT_TRUE(s.world.loadSceneFileNow(file.string(), error)) << error;
        // The scene takes its name from the file name without the extension; without this name the
        // counter wouldn't run.
        ASSERT_EQ(s.world.activeSceneName(), "endless-01");
    }

    // Every text the counter showed, each once, in order.
    std::vector<std::string> textsShownFor(double seconds) {
        std::vector<std::string> shown;
        TextMesh* text = s.world.find("WaveText")->get<TextMesh>();
        while (s.world.time.timeSinceLevelLoad() < seconds) {
            s.runFrames(1);
            // Only repeats in a row are dropped, so a text that came back later would be listed
            // again and fail the comparison.
            if (shown.empty() || shown.back() != text->text) shown.push_back(text->text);
        }
        return shown;
    }

    std::filesystem::path dir;
    CampaignScene s;
};

TEST_F(EndlessLevel, CounterShowsTheWavesToGoThenTheFinalWave) {
    // Each sent wave takes one off: 3, 2, 1, and at 0 the label changes to the final text.
    load(3, "[false, false, false]", "[1, 1, 1]");
    LogCapture log;
    EXPECT_EQ(textsShownFor(8),
              (std::vector<std::string>{"3 Wave to go", "2 Wave to go", "1 Wave to go", "Final Wave"}));
    EXPECT_EQ(endlessManager::remainingWave, 0);
    EXPECT_GT(log.count(sendLine), 3);  // checks after the last wave still pass
}

TEST_F(EndlessLevel, FewerFlagsThanAnnouncedWavesNeverReachTheFinalWave) {
    // Two flags allow two waves, so the count stops at 3 - 2 = 1.
    load(3, "[false, false]", "[1, 1]");
    EXPECT_EQ(textsShownFor(8), (std::vector<std::string>{"3 Wave to go", "2 Wave to go", "1 Wave to go"}));
}

TEST_F(EndlessLevel, SkippedWavesDoNotCountDown) {
    // Only wave 0 has a power, so the count goes from 3 to 2 and stays there while waves 1 and 2
    // are skipped.
    load(3, "[false, false, false]", "[1]");
    LogCapture log;
    EXPECT_EQ(textsShownFor(8), (std::vector<std::string>{"3 Wave to go", "2 Wave to go"}));
    EXPECT_TRUE(log.contains("Wave 1 has no power set; skipped"));
    EXPECT_TRUE(log.contains("Wave 2 has no power set; skipped"));
}

// ---- Level checks ---------------------------------------------------------------------------------------

std::vector<LoadIssue> checkScene(const std::string& text) {
    CampaignScene s;
    std::vector<LoadIssue> issues;
    EXPECT_TRUE(loadSceneText(s.world, text, "inline", issues, {.wake = false}));
    for (const LoadIssue& issue : issues) ADD_FAILURE() << "load: " << issue.text();
    issues.clear();
    runComponentChecks(s.world, "inline", issues);
    return issues;
}

struct RuleCase {
    const char* what;
    // JSON text set into the scene's entity list as it is, so it may hold several entities
    // separated by commas.
    std::string entity;
    const char* component;  // of the reported problem; null when the entity is sound
    const char* field;
};

// Each faulty row breaks exactly one rule, since the test accepts only a single issue. The row
// without a column template, for example, leaves waves off, so no siren plane is asked for as
// well.
const RuleCase ruleCases[] = {
    {"wave arrays of equal length", waveCommander("[5, 7]", "[false, false]"), nullptr, ""},
    {"fewer powers than flags", waveCommander("[5]", "[false, false]"), "enemyMastermind", "wavesPower"},
    {"no column template", commanderEntity("ai", "enemyMastermind", R"("checkPeriod": 5)"), "enemyMastermind",
     "troops"},
    {"waves on without a siren plane",
     commanderEntity("ai", "enemyMastermind", R"("troops": "campaign/troops", "waveCircle": "campaign/waveCircle",
                                                 "useNewWave": true)"),
     "enemyMastermind", "sirenPlane"},
    {"a period of 0", commanderEntity("ai", "enemyMastermind", R"("troops": "campaign/troops", "checkPeriod": 0)"),
     "enemyMastermind", "checkPeriod"},
    {"outlanders without a column template",
     commanderEntity("ai", "outlanderMastermind", R"("outlanderIsInTheScene": true)"), "outlanderMastermind", "troops"},
    {"an outlander commander switched off needs nothing", commanderEntity("ai", "outlanderMastermind", ""), nullptr,
     ""},
    {"a counter without a commander",
     R"({"id": "label", "components": [{"type": "TextMesh", "fields": {}}]}, )" +
         commanderEntity("counter", "endlessManager", R"("wave3dText": "label")"),
     "endlessManager", "enemyAI"},
};

TEST(MastermindChecks, LevelDataTheCommandersNeed) {
    for (const RuleCase& c : ruleCases) {
        SCOPED_TRACE(c.what);
        std::vector<LoadIssue> issues = checkScene(R"({"entities": [)" + c.entity + "]}");
        if (!c.component) {
            // The message after `<<` is built only when the expectation fails, and then the list
            // has a first entry to show.
            EXPECT_TRUE(issues.empty()) << issues.front().text();
            continue;
        }
        ASSERT_EQ(issues.size(), 1u) << issues.front().text();
        EXPECT_EQ(issues[0].component, c.component);
        EXPECT_EQ(issues[0].field, c.field);
    }
}

}  // namespace
}  // namespace crown
