// The campaign bot: it plays only through taps, picks half or all of a base by the arrival arithmetic, helps a
// base that is about to fall, keeps a base that a neighbour would take, wears down a base too strong for one
// go, combines and moves the units of full bases, wins the first level of each campaign and a handful of
// random maps.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "campaign/baseManager.h"
#include "campaign/campaignBot.h"
#include "campaign/gameManager.h"
#include "campaign/globalTouchManager.h"
#include "campaign/troopMover.h"
#include "campaignTestSupport.h"
#include "crownBuildPaths.h"
#include "crownTestPaths.h"
#include "platform/prefs/memoryPreferenceStore.h"

namespace crown {
namespace {

using test::baseEntity;
using test::CampaignScene;

// What a level needs around its bases for the player's taps to work: a camera looking down on the map, the
// background that cancels a selection, the registry, the player command input and the match monitor. A
// strong enemy base out of everyone's way keeps the match from being won at once.
std::string fieldAround(const std::string& bases) {
    return R"({"entities": [
      {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [0, 16, 0], "rotation": [90, 0, 0],
       "components": [{"type": "Camera", "fields": {"fieldOfView": 60}}]},
      {"id": "background", "name": "Background", "tag": "Deactivator", "position": [0, -0.05, 0],
       "components": [{"type": "PlaneCollider", "fields": {"size": [40, 24]}}]},
      {"id": "graph", "name": "___SceneGraph", "components": [{"type": "sceneGraph"}]},
      {"id": "touch", "name": "GlobalTouchManager", "tag": "GlobalTouchManager",
       "components": [{"type": "globalTouchManager"}]},
      {"id": "monitor", "name": "GameManager", "components": [{"type": "gameManager"}]},
      {"id": "far", "template": "campaign/base", "position": [0, 0, -8],
       "components": [{"type": "baseManager", "fields": {"baseAlliance": "enemy", "nodeID": 99,
         "baseStartingPopulation": 300, "baseCapacity": 300, "baseFortification": 3}}]},
      )" + bases +
           "]}";
}

std::string ground(const std::string& id, const std::string& side, int node, const std::string& reach,
                   const std::string& paths, int population, int capacity, Vec3 at, int fortification = 1) {
    return baseEntity(id,
                      R"("baseAlliance": ")" + side + R"(", "baseAppliance": "ground", "nodeID": )" +
                          std::to_string(node) + R"(, "nodesInReach": [)" + reach + R"(], "pathsToNodesInReach": [)" +
                          paths + R"(], "baseStartingPopulation": )" + std::to_string(population) +
                          R"(, "baseCapacity": )" + std::to_string(capacity) + R"(, "baseFortification": )" +
                          std::to_string(fortification),
                      at);
}

std::string aerial(const std::string& id, const std::string& side, int node, int population, int capacity, Vec3 at) {
    return baseEntity(id,
                      R"("baseAlliance": ")" + side + R"(", "baseAppliance": "aerial", "nodeID": )" +
                          std::to_string(node) + R"(, "baseStartingPopulation": )" + std::to_string(population) +
                          R"(, "baseCapacity": )" + std::to_string(capacity),
                      at);
}

// A straight road from one base to another: its only waypoint sits on the destination.
std::string road(const std::string& id, int from, int to, Vec3 end) {
    return R"({"id": ")" + id + R"(", "name": "Path_)" + id + R"(", "components": [{"type": "pathManager", )" +
           R"("fields": {"fromNodeID": )" + std::to_string(from) + R"(, "toNodeID": )" + std::to_string(to) +
           R"(}}], "children": [{"name": "wp0", "position": [)" + std::to_string(end.x) + ", 0, " +
           std::to_string(end.z) + "]}]}";
}

struct SeenSend {
    std::string from;
    std::string to;
    int power = 0;
};

class BotField : public testing::Test {
protected:
    void load(const std::string& bases) {
        scene.load(fieldAround(bases));
        bot.emplace(scene.world);
        scene.world.setInputSource(&*bot);
    }

    // Plays until the player's first column leaves, or for `seconds`.
    std::optional<SeenSend> firstPlayerSend(double seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            scene.world.runFrame(test::frameSeconds);
            for (Entity* e : scene.world.findAllWithTag("Troop")) {
                troopMover* column = e->get<troopMover>();
                if (!column || column->troopAlliance != troopMover::troopSide::player) continue;
                return SeenSend{column->startPoint ? column->startPoint->fileId() : "",
                                column->destination ? column->destination->fileId() : "", column->troopPower};
            }
        }
        return std::nullopt;
    }

    CampaignScene scene;
    std::optional<CampaignBot> bot;
};

struct SendCase {
    const char* name;
    std::string bases;
    std::optional<SeenSend> expected;
};

void PrintTo(const SendCase& c, std::ostream* out) {
    *out << c.name;
}

class BotFirstSend : public BotField, public testing::WithParamInterface<SendCase> {};

TEST_P(BotFirstSend, IsTheOneTheArithmeticAsks) {
    load(GetParam().bases);
    std::optional<SeenSend> seen = firstPlayerSend(3);
    const std::optional<SeenSend>& expected = GetParam().expected;
    if (!expected) {
        EXPECT_FALSE(seen) << "sent " << seen->power << " from " << seen->from << " to " << seen->to;
        return;
    }
    ASSERT_TRUE(seen) << "no send within 3 seconds";
    EXPECT_EQ(seen->from, expected->from);
    EXPECT_EQ(seen->to, expected->to);
    EXPECT_EQ(seen->power, expected->power);
    EXPECT_GT(bot->counts().taps, 0);
}

const Vec3 west{-4, 0, 0}, east{4, 0, 0}, north{0, 0, 4};

INSTANTIATE_TEST_SUITE_P(
    Cases, BotFirstSend,
    testing::Values(
        // 4 defenders: half of 20 is more than enough.
        SendCase{"HalfWhenHalfIsEnough",
                 ground("a", "captured", 1, "2", R"("p12")", 20, 30, west) + ",\n" +
                     ground("n", "neutral", 2, "", "", 4, 30, east) + ",\n" + road("p12", 1, 2, east),
                 SeenSend{"a", "n", 10}},
        // 12 defenders: half is not enough, all of it is.
        SendCase{"AllWhenAllIsNeeded",
                 ground("a", "captured", 1, "2", R"("p12")", 20, 30, west) + ",\n" +
                     ground("n", "neutral", 2, "", "", 12, 30, east) + ",\n" + road("p12", 1, 2, east),
                 SeenSend{"a", "n", 20}},
        // Fortification 2 doubles the 6 defenders: 12 is more than half of 20.
        SendCase{"FortificationMultipliesTheDefence",
                 ground("a", "captured", 1, "2", R"("p12")", 20, 30, west) + ",\n" +
                     ground("n", "neutral", 2, "", "", 6, 30, east, 2) + ",\n" + road("p12", 1, 2, east),
                 SeenSend{"a", "n", 20}},
        // From the air a ground base defends double: 6 defenders need 13, more than half of 20.
        SendCase{"AnAerialAttackOnGroundCountsDouble",
                 aerial("a", "captured", 1, 20, 30, west) + ",\n" + ground("n", "neutral", 2, "", "", 6, 30, east),
                 SeenSend{"a", "n", 20}},
        // Out of reach of the only ground base: nothing to do.
        SendCase{
            "NeverTriesAGroundSendOutOfReach",
            ground("a", "captured", 1, "", "", 20, 30, west) + ",\n" + ground("n", "neutral", 2, "", "", 2, 30, east),
            std::nullopt},
        // Half of 20 would take the neutral base, but the 10 left behind would fall to the enemy next door.
        SendCase{"KeepsWhatANeighbourWouldTake",
                 ground("a", "captured", 1, "2", R"("p12")", 20, 20, west) + ",\n" +
                     ground("n", "neutral", 2, "", "", 4, 30, north) + ",\n" + road("p12", 1, 2, north) + ",\n" +
                     ground("e", "enemy", 3, "1", R"("p31")", 24, 24, east) + ",\n" + road("p31", 3, 1, west),
                 std::nullopt},
        // 35 defenders are more than a full base of 30 can beat, but 30 now leave 1, and the base grows again.
        SendCase{"WearsDownANeutralBaseTooStrongForOneGo",
                 ground("a", "captured", 1, "2", R"("p12")", 30, 30, west) + ",\n" +
                     ground("n", "neutral", 2, "", "", 35, 40, east) + ",\n" + road("p12", 1, 2, east),
                 SeenSend{"a", "n", 30}},
        // Two full bases of 30 side by side on the front, and nothing either can take: they combine, one way.
        SendCase{"EqualFullFrontBasesCombine",
                 ground("a", "captured", 1, "2,3", R"("p12", "p13")", 30, 30, west) + ",\n" +
                     ground("b", "captured", 2, "1,3", R"("p21", "p23")", 30, 30, north) + ",\n" +
                     ground("e", "enemy", 3, "", "", 100, 100, east, 3) + ",\n" + road("p12", 1, 2, north) + ",\n" +
                     road("p21", 2, 1, west) + ",\n" + road("p13", 1, 3, east) + ",\n" + road("p23", 2, 3, east),
                 SeenSend{"a", "b", 15}},
        // A full ground base whose only neighbour is an aerial base of the player's passes everything there,
        // though it counts half: full, it grows nothing.
        SendCase{"FullGroundBasePassesItsUnitsToAnAerialNeighbour",
                 ground("g", "captured", 1, "2", R"("p12")", 30, 30, west) + ",\n" +
                     aerial("air", "captured", 2, 5, 30, east) + ",\n" + road("p12", 1, 2, east),
                 SeenSend{"g", "air", 30}}),
    [](const testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

// An enemy column of 20 is on its way to a base of 5: the bot sends help from the big base before it lands.
TEST_F(BotField, HelpsABaseAboutToFall) {
    load(ground("big", "captured", 1, "2", R"("p12")", 30, 30, west) + ",\n" +
         ground("small", "captured", 2, "1", R"("p21")", 5, 30, {0, 0, 0}) + ",\n" + road("p12", 1, 2, {0, 0, 0}) +
         ",\n" + road("p21", 2, 1, west));
    Entity* column = scene.world.spawn("campaign/troops", {6, 0, 0}, Quat::identity());
    ASSERT_NE(column, nullptr);
    troopMover& enemy = *column->get<troopMover>();
    enemy.destination = &scene.entity("small");
    enemy.startPoint = column;
    enemy.troopAlliance = troopMover::troopSide::enemy;
    enemy.troopAppliance = troopMover::troopType::ground;
    enemy.troopPower = 20;
    enemy.speed = 1;

    std::optional<SeenSend> seen = firstPlayerSend(2);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->from, "big");
    EXPECT_EQ(seen->to, "small");
    EXPECT_EQ(seen->power, 15);
    for (int frame = 0; frame < 8 * 60; ++frame) scene.world.runFrame(test::frameSeconds);
    EXPECT_EQ(scene.base("small").baseAlliance, baseManager::baseSide::captured);
}

// The bot has no other way into the game than the taps: with taps refused, nothing ever leaves.
TEST_F(BotField, ActsOnlyThroughTaps) {
    load(ground("a", "captured", 1, "2", R"("p12")", 20, 30, west) + ",\n" +
         ground("n", "neutral", 2, "", "", 4, 30, east) + ",\n" + road("p12", 1, 2, east));
    globalTouchManager::tapEnabled = false;
    std::optional<SeenSend> seen = firstPlayerSend(3);
    globalTouchManager::tapEnabled = true;
    EXPECT_FALSE(seen);
    EXPECT_GT(bot->counts().taps, 0);
    EXPECT_GE(scene.base("a").baseCurrentPopulation, 20);  // nothing was taken out
}

// ---- Whole levels -----------------------------------------------------------------------------------------

constexpr double twentyMinutes = 20 * 60;

class BotLevel : public testing::TestWithParam<const char*> {};

TEST_P(BotLevel, IsWonWithinTwentyMinutes) {
    CampaignScene scene;
    MemoryPreferenceStore prefs;
    scene.world.setPreferenceStore(&prefs);
    scene.world.random.seed(1);
    std::string error;
    ASSERT_TRUE(scene.world.loadSceneNow(GetParam(), error)) << error;
    CampaignBot bot(scene.world);
    scene.world.setInputSource(&bot);
    while (!gameManager::GameIsFinished && scene.world.time.timeSinceLevelLoad() < twentyMinutes)
        scene.world.runFrame(test::frameSeconds);
    scene.world.setInputSource(nullptr);
    EXPECT_EQ(gameManager::winOrLose, "WIN")
        << "after " << scene.world.time.timeSinceLevelLoad() << " s, " << bot.counts().sendsOrdered << " sends";
    EXPECT_TRUE(gameManager::GameIsFinished);
}

INSTANTIATE_TEST_SUITE_P(FirstLevels, BotLevel, testing::Values("CampaignOne_Level_1", "CampaignTwo_Level_1"));

// The short form of scripts/campaign-maps: the map writer's first maps of seed 1, each played headless by the
// game built with these tests, all won within twenty game minutes.
TEST(BotOnRandomMaps, WinsTheFirstGeneratedMaps) {
    namespace fs = std::filesystem;
    const fs::path repository = fs::path(CROWN_SOURCE_ASSETS).parent_path();
    const fs::path build = fs::path(CROWN_GAME_EXE).parent_path();
    const std::string command = "'" + (repository / "scripts" / "campaign-maps").string() + "' --build '" +
                                build.string() + "' --seed 1 --count 5 --jobs 2 --min-won 100 --slowest 0 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buffer;
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) output += buffer.data();
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    std::smatch tally;
    ASSERT_TRUE(std::regex_search(output, tally, std::regex(R"(won (\d+) / lost (\d+) / undecided (\d+))"))) << output;
    EXPECT_EQ(tally[1], "5") << output;
}

}  // namespace
}  // namespace crown
