// The enemy's waves: their sizes and timing, which spawn point each soldier comes from, the pause, and the
// spawners that cannot spawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "battleground/battleReport.h"
#include "battleground/enemySpawner.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/assets.h"
#include "platform/scene/sceneLoader.h"

namespace crown {
namespace {

// One step of simulated time. The timing checks allow two of these, because a spawn is only seen
// once the frame that made it has ended.
constexpr float frameSeconds = 1.0f / 60;

// Steps from the source assets folder up to its parent and down into the test fixtures, so names
// such as "waves/grunt" are looked up there and not among the game's own templates.
std::string fixtureRoot() {
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/battleground").string();
}

// Defaults for a spawner that works. Tests override them with designated initializers, which C++
// requires in declaration order, so moving a field here breaks the cases that name it.
struct SpawnerValues {
    int startEnemyCount = 3;
    int extraEnemiesPerWave = 2;
    int startWait = 0;
    float spawnWait = 1;
    int waveWait = 2;
    bool randomSpawnPositions = false;
    // Pasted unquoted into the scene text, so it must be a valid JSON array; "[]" stands for a
    // spawner with no templates.
    const char* enemies = R"(["waves/grunt"])";
    int spawnPoints = 3;  // named A, B, C, ... from left to right
};

// Writes a whole scene as JSON: one spawner entity with the given fields, followed by the spawn
// points. Numbers are inserted as plain text, and spawnWait gets six decimals, so 0.05f becomes
// 0.050000.
std::string spawnerScene(const SpawnerValues& v) {
    std::string text = std::string(R"({"entities": [
        {"id": "spawner", "name": "Waves", "components": [{"type": "EnemySpawner", "fields": {
            "enemies": )") +
                       v.enemies + R"(, "startEnemyCount": )" + std::to_string(v.startEnemyCount) +
                       R"(, "extraEnemiesPerWave": )" + std::to_string(v.extraEnemiesPerWave) + R"(, "startWait": )" +
                       std::to_string(v.startWait) + R"(, "spawnWait": )" + std::to_string(v.spawnWait) +
                       R"(, "waveWait": )" + std::to_string(v.waveWait) + R"(, "randomSpawnPositions": )" +
                       (v.randomSpawnPositions ? "true" : "false") + "}}]}";
    // Points stand 10 apart on x: A at 0, B at 10, C at 20. The different x values are what later
    // tell which point a soldier came from, and the half turn on y is what the soldiers' facing is
    // compared with.
    for (int i = 0; i < v.spawnPoints; ++i)
        text += R"(, {"name": ")" + std::string(1, static_cast<char>('A' + i)) +
                R"(", "tag": "Enemy spawn position", "position": [)" + std::to_string(10 * i) +
                R"(, 0, 30], "rotation": [0, 180, 0]})";
    return text + "]}";
}

// One soldier as it appeared: when (seconds after the first frame), where and from which template.
struct Spawn {
    // Frames run times frameSeconds, so a soldier seen on the very first frame is noted at 1/60
    // and not at 0; the tolerance in the checks covers this.
    double at;
    // The letter of the point, or "?" when the soldier's x matches no spawn point.
    std::string point;
    std::string name;
};

// A world holding just the generated scene, plus a record of what spawned in it. Call run() first,
// then read spawns through waveSizes() or pointsInOrder().
class SpawnerLevel {
public:
    // The tally is shared by all levels in the process, so it is reset here; otherwise waves
    // counted by an earlier test would show up in this one. Loading problems become test failures
    // with their text.
    explicit SpawnerLevel(const SpawnerValues& v) : assets(fixtureRoot()), world(assets) {
        registerGameComponents();
        battleTally::reset();
        std::vector<LoadIssue> issues;
        bool ok = loadSceneText(world, spawnerScene(v), "inline", issues);
        for (const LoadIssue& issue : issues) ADD_FAILURE() << issue.text();
        EXPECT_TRUE(ok);
        // Keyed by the exact float x, so a soldier is matched only if it still stands at precisely
        // its point's x when run() first sees it.
        for (Entity* point : world.findAllWithTag("Enemy spawn position"))
            pointsAt[point->position().x] = point->name();
    }

    // Dereferences without a null check, so it may only be called once the scene has loaded with
    // its "spawner" entity.
    EnemySpawner& spawner() { return *world.findByFileId("spawner")->get<EnemySpawner>(); }
    // The scene text has no entity of this name, so this is null until one has been made; run()
    // skips such frames.
    Entity* enemies() { return world.find("Enemies"); }

    // Runs `seconds` of frames, noting every soldier that appears under "Enemies".
    void run(double seconds) {
        // Adding 0.5 rounds to the nearest frame. The division can land a hair under a whole
        // number, and plain truncation would then drop a frame: 0.5 s must give 30 frames, not 29.
        int frames = static_cast<int>(seconds / frameSeconds + 0.5);
        for (int f = 0; f < frames; ++f) {
            world.runFrame(frameSeconds);
            ++framesRun;
            Entity* parent = enemies();
            if (!parent) continue;
            // More than one soldier may appear in a frame, hence a loop. The number already noted
            // doubles as the index of the next child, which relies on soldiers being added at the
            // end and none being removed during the run.
            while (static_cast<size_t>(parent->childCount()) > spawns.size()) {
                Entity* soldier = parent->child(static_cast<int>(spawns.size()));
                auto point = pointsAt.find(soldier->position().x);
                spawns.push_back(
                    {framesRun * frameSeconds, point == pointsAt.end() ? "?" : point->second, soldier->name()});
            }
        }
    }

    // The sizes of the waves so far, told apart by the rest between them (longer than one spawn wait).
    std::vector<int> waveSizes(double spawnWait) const {
        std::vector<int> sizes;
        for (size_t i = 0; i < spawns.size(); ++i) {
            // A gap longer than one spawn wait plus 0.1 s opens a new wave. With a spawn wait of 1
            // and soldiers at 0, 1, 2 and 5, the gap of 3 exceeds 1.1, giving sizes 3 and 1. A
            // rest of 0.1 s or less would merge two waves.
            if (i == 0 || spawns[i].at - spawns[i - 1].at > spawnWait + 0.1)
                sizes.push_back(1);
            else
                ++sizes.back();
        }
        return sizes;
    }

    // One letter per soldier, in order of appearance, so a wave of three at A and then one of
    // three at B reads "AAABBB".
    std::string pointsInOrder() const {
        std::string out;
        for (const Spawn& s : spawns) out += s.point;
        return out;
    }

    // Must stay above world: members are built in declaration order, and world is constructed from
    // assets.
    Assets assets;
    World world;
    std::vector<Spawn> spawns;
    std::map<float, std::string> pointsAt;
    // Carries on over several calls of run(), so the noted times are measured from the start of
    // the level and not of the latest call.
    int framesRun = 0;
};

TEST(EnemySpawner, EveryWaveGrowsByTheExtraEnemiesAndComesAfterTheRest) {
    struct Case {
        const char* what;
        SpawnerValues values;
        double seconds;
        std::vector<int> sizes;
        double firstSpawnAt;
    };
    // The run lengths follow from the waits: a wave of n lasts n spawn waits and is followed by
    // the wave wait. In the first case waves start at 0, 5, 12 and 21 s, and a fifth at 32 s is
    // cut short by the end at 35 s.
    const Case cases[] = {
        {"3 then 2 more each wave", {.startEnemyCount = 3, .extraEnemiesPerWave = 2}, 35, {3, 5, 7, 9}, 0},
        {"one more each wave, half a second apart",
         {.startEnemyCount = 1, .extraEnemiesPerWave = 1, .spawnWait = 0.5f, .waveWait = 1},
         10,
         {1, 2, 3, 4},
         0},
        {"no growth", {.startEnemyCount = 4, .extraEnemiesPerWave = 0, .startWait = 5}, 22, {4, 4, 4}, 5},
        {"shrinking waves end", {.startEnemyCount = 5, .extraEnemiesPerWave = -2}, 60, {5, 3, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpawnerLevel level(c.values);
        level.run(c.seconds);
        std::vector<int> sizes = level.waveSizes(c.values.spawnWait);
        // The last wave may still be under way when the run stops.
        if (sizes.size() > c.sizes.size()) sizes.resize(c.sizes.size());
        // Only surplus waves were cut off above, so a missing wave or a wrong size still fails
        // here.
        EXPECT_EQ(sizes, c.sizes);
        ASSERT_FALSE(level.spawns.empty());
        EXPECT_NEAR(level.spawns[0].at, c.firstSpawnAt, 2 * frameSeconds);
    }
}

TEST(EnemySpawner, SoldiersOfAWaveComeSpawnWaitApartAndTheNextWaveSpawnWaitPlusWaveWaitLater) {
    SpawnerLevel level(
        {.startEnemyCount = 3, .extraEnemiesPerWave = 2, .startWait = 4, .spawnWait = 1.5f, .waveWait = 3});
    // Ends after the second wave and before the third, which is due at 17.5 + 1.5 + 3 = 22 s. By
    // then the size has grown twice: 3, 5, 7.
    level.run(20);
    // Three soldiers 1.5 s apart from the start wait of 4, then a gap of 1.5 + 3 = 4.5 s from 7 to
    // 11.5, then five more 1.5 s apart.
    const double expected[] = {4, 5.5, 7, 11.5, 13, 14.5, 16, 17.5};
    ASSERT_GE(level.spawns.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_NEAR(level.spawns[i].at, expected[i], 2 * frameSeconds) << "soldier " << i;
    // The field always holds the size of the wave to come.
    EXPECT_EQ(level.spawner().startEnemyCount, 7);
}

TEST(EnemySpawner, TheWaveSizeIsReadAgainAtEveryStep) {
    SpawnerLevel level({.startEnemyCount = 2, .extraEnemiesPerWave = 0, .spawnWait = 1, .waveWait = 5});
    // Stops between the first soldier at 0 s and the second at 1 s, so the change below falls
    // inside the wave.
    level.run(0.5);
    ASSERT_EQ(level.spawns.size(), 1u);
    level.spawner().startEnemyCount = 4;  // raised while the first wave is under way
    // Up to 4.5 s in: soldiers come at 0, 1, 2 and 3 s, and the next wave is not due before 9 s. A
    // size fixed at the wave's start would give 2 instead of 4.
    level.run(4);
    EXPECT_EQ(level.waveSizes(1), std::vector<int>{4});
}

TEST(EnemySpawner, SpawnPointsTakeTurnsByWaveOrComeAtRandomFromEveryPoint) {
    struct Case {
        const char* what;
        SpawnerValues values;
        double seconds;
        const char* points;  // the exact order, or empty for the random cases
        const char* mustUse;
    };
    // In the first case a wave takes 3 * 0.5 + 1 = 2.5 s, so the fourth starts at 7.5 s and is
    // back at A. In the second, waves of 1, 2 and 3 alternate between two points: A, BB, AAA.
    const Case cases[] = {
        {"in turn, one point per wave",
         {.startEnemyCount = 3, .extraEnemiesPerWave = 0, .spawnWait = 0.5f, .waveWait = 1},
         10,
         "AAABBBCCCAAA",
         ""},
        {"in turn with two points",
         {.startEnemyCount = 1, .extraEnemiesPerWave = 1, .spawnWait = 0.5f, .waveWait = 1, .spawnPoints = 2},
         6,
         "ABBAAA",
         ""},
        {"at random, every point including the last",
         {.startEnemyCount = 60, .extraEnemiesPerWave = 0, .spawnWait = 0.1f, .randomSpawnPositions = true},
         6.5,
         "",
         "ABC"},
        {"at random with one point",
         {.startEnemyCount = 5,
          .extraEnemiesPerWave = 0,
          .spawnWait = 0.1f,
          .randomSpawnPositions = true,
          .spawnPoints = 1},
         1,
         "AAAAA",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpawnerLevel level(c.values);
        level.run(c.seconds);
        std::string order = level.pointsInOrder();
        const std::string points = c.points;
        // An expected order is compared as a prefix, since a further wave may begin before the run
        // ends. A single point leaves nothing to chance, so even that random case has an exact
        // order.
        if (!points.empty()) {
            EXPECT_EQ(order.substr(0, points.size()), points);
            continue;
        }
        // Makes order[0] below valid, and gives enough picks that a point left out by chance is
        // very unlikely.
        ASSERT_GE(order.size(), 60u);
        EXPECT_EQ(order[0], 'A') << "the first soldier of the level comes at the first point";
        for (char point : std::string(c.mustUse))
            EXPECT_NE(order.find(point), std::string::npos) << "point " << point << " never used in " << order;
    }
}

TEST(EnemySpawner, SoldiersAreChildrenOfEnemiesTurnedLikeTheirPointAndOfEveryTemplate) {
    SpawnerLevel level({.startEnemyCount = 40,
                        .extraEnemiesPerWave = 0,
                        .spawnWait = 0.05f,
                        .enemies = R"(["waves/grunt", "waves/brute"])"});
    // Forty soldiers 0.05 s apart are all out by 1.95 s, and the next wave is not due before 4 s,
    // so exactly 40 are there.
    level.run(2.5);
    ASSERT_NE(level.enemies(), nullptr);
    ASSERT_EQ(level.spawns.size(), 40u);
    int grunts = 0, brutes = 0;
    for (Entity* soldier : level.enemies()->children()) {
        EXPECT_EQ(soldier->tag(), "Enemy");
        EXPECT_NEAR(soldier->eulerAngles().y, 180, 0.01);
        // A comparison adds 1 or 0. The two counts must sum to 40 below, which shows that no
        // soldier has a third name.
        grunts += soldier->name() == "Grunt";
        brutes += soldier->name() == "Brute";
    }
    EXPECT_EQ(grunts + brutes, 40);
    EXPECT_GT(grunts, 0);
    EXPECT_GT(brutes, 0);
}

TEST(EnemySpawner, NothingSpawnsWhileTimeStandsStill) {
    // Covers both a first wave that is due at once and one that still has its start wait ahead of
    // it.
    for (int startWait : {0, 3}) {
        SCOPED_TRACE("startWait " + std::to_string(startWait));
        // With no wait between soldiers, nothing but the stopped clock can hold them back.
        SpawnerLevel level({.startEnemyCount = 1000, .startWait = startWait, .spawnWait = 0});
        level.world.time.timeScale = 0;  // the start panel is open
        // run() counts frames whatever the time scale, so 1800 frames pass here without the start
        // wait of 3 s running out.
        level.run(30);
        EXPECT_TRUE(level.spawns.empty());
        level.world.time.timeScale = 1;
        level.run(startWait + 0.5);
        EXPECT_FALSE(level.spawns.empty());
        // A pause in the middle of a wave holds the rest of it back.
        size_t before = level.spawns.size();
        level.world.time.timeScale = 0;
        level.run(10);
        EXPECT_EQ(level.spawns.size(), before);
    }
}

TEST(EnemySpawner, AWaveOfNoSoldiersGoesStraightToTheRestAndGrowthBringsTheWavesBack) {
    SpawnerLevel level(
        {.startEnemyCount = -2, .extraEnemiesPerWave = 2, .startWait = 1, .spawnWait = 1, .waveWait = 3});
    // The checks fall between the events: at 2 s the wave of -2 is over, at 6 s the wave of 0 is
    // over too, and at 10 s the two soldiers due at 7 and 8 s are out while the next wave waits
    // until 12 s.
    level.run(2);
    EXPECT_TRUE(level.spawns.empty());
    EXPECT_EQ(level.spawner().startEnemyCount, 0);  // the wave of -2 is over, the rest is on
    level.run(4);
    EXPECT_TRUE(level.spawns.empty());
    EXPECT_EQ(level.spawner().startEnemyCount, 2);  // the wave of 0 is over too
    // Waves of -2 and 0 each end at once and rest 3 s: the wave of 2 starts 1 + 3 + 3 seconds in.
    level.run(4);
    ASSERT_EQ(level.spawns.size(), 2u);
    EXPECT_NEAR(level.spawns[0].at, 7, 2 * frameSeconds);
    EXPECT_EQ(battleTally::wavesSpawned, 1) << "waves that spawned nobody are not counted";
}

TEST(EnemySpawner, WavesWithNoSoldiersAndNoRestDoNotHangTheFrame) {
    SpawnerLevel level({.startEnemyCount = 0, .extraEnemiesPerWave = 0, .waveWait = 0});
    // Returning at all is the main check: a spawner that went from one empty wave to the next
    // without giving up the frame would never come back from runFrame.
    level.run(1);
    EXPECT_TRUE(level.spawns.empty());
}

TEST(EnemySpawner, ASpawnerWithoutTemplatesOrPointsSaysSoOnceAndSpawnsNothing) {
    struct Case {
        const char* what;
        SpawnerValues values;
        const char* line;
    };
    const Case cases[] = {
        {"no templates", {.enemies = "[]"}, "EnemySpawner on \"Waves\" has no enemy templates; it spawns no enemies"},
        {"no spawn points", {.spawnPoints = 0}, "EnemySpawner on \"Waves\" has no spawn points; it spawns no enemies"},
        {"neither",
         {.enemies = "[]", .spawnPoints = 0},
         "EnemySpawner on \"Waves\" has no enemy templates and no spawn points; it spawns no enemies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created before the level, so that lines logged while the scene loads are captured as
        // well.
        LogCapture log;
        SpawnerLevel level(c.values);
        // Runs 1200 frames, so a message repeated per frame or per wave would push the count above
        // one.
        level.run(20);
        EXPECT_TRUE(level.spawns.empty());
        // The text streamed into the check is built only if it fails; the lambda is called on the
        // spot and lists the captured lines.
        EXPECT_EQ(log.count(c.line), 1) << [&] {
            std::string all;
            for (auto& l : log.lines) all += "\n  " + l;
            return all;
        }();
        int spawnerLines = 0;
        // rfind with position 0 can only match at the start, so this counts lines beginning with
        // "EnemySpawner". It catches a second line with other wording, such as two separate
        // messages when both templates and points are lacking.
        for (auto& l : log.lines) spawnerLines += l.rfind("EnemySpawner", 0) == 0;
        EXPECT_EQ(spawnerLines, 1);
        ASSERT_NE(level.enemies(), nullptr) << "the parent is made all the same";
        EXPECT_EQ(level.enemies()->childCount(), 0);
    }
}

TEST(EnemySpawner, WavesAreCountedForTheReport) {
    SpawnerLevel level({.startEnemyCount = 2, .extraEnemiesPerWave = 1, .spawnWait = 0.5f, .waveWait = 1});
    // A wave of n takes n * 0.5 + 1 seconds: 2 s for two soldiers, 2.5 s for three and 3 s for
    // four.
    level.run(7);
    // Waves of 2, 3 and 4 start 0, 2 and 4.5 seconds in; the fourth would start at 7.5.
    EXPECT_EQ(battleTally::wavesSpawned, 3);
    EXPECT_TRUE(battleTally::tookPart());
}

}  // namespace
}  // namespace crown
