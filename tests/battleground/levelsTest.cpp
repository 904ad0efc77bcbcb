// The seventeen battle ground levels "scene1".."scene17": each passes the checker, holds the match screen's named
// parts, builds a navigation mesh that joins the enemy's spawn points to the player's castle (across a river
// only on a bridge), and the set of them climbs in difficulty over every kind of mission. The level rules of
// the checker are shown to catch a broken level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../platform/prefs/prefsTestSupport.h"
#include "battleground/Castle.h"
#include "battleground/CharacterManager.h"
#include "battleground/GroundMesh.h"
#include "battleground/Manager.h"
#include "battleground/WalkArea.h"
#include "battleground/enemySpawner.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/world.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/scene/assets.h"
#include "platform/scene/checker.h"
#include "platform/ui/uiComponents.h"

namespace crown {
namespace {

// Sets the range of both parameterized suites and of the loops in LevelSet. Raising it requires a
// matching scene file and an entry in build.json.
constexpr int levelCount = 17;

// Serves as the scene's name for loading and also as the suffix of the test names, where gtest
// accepts only letters, digits and underscores.
std::string levelName(int n) {
    return "scene" + std::to_string(n);
}

// Puts each issue on a line of its own for failure messages; gives an empty string when there are
// none.
std::string describe(const std::vector<LoadIssue>& issues) {
    std::string all;
    for (const LoadIssue& i : issues) all += "\n  " + i.text();
    return all;
}

// Every entity of that name, shown or hidden.
std::vector<Entity*> named(World& world, std::string_view name) {
    // Goes through the world's full entity list, so callers can tell a missing name from a
    // duplicate one. The pointers are borrowed from the world and must not be used after it is
    // gone.
    std::vector<Entity*> out;
    for (const auto& e : world.allEntities())
        if (!e->isDestroyed() && e->name() == name) out.push_back(e.get());
    return out;
}

// Adds up the lives of the parts with this tag. A part without a Castle component adds nothing,
// and a side with no parts gives 0.
float castleLives(World& world, const char* side) {
    float sum = 0;
    for (Entity* part : world.findAllWithTag(side))
        if (const Castle* c = part->get<Castle>()) sum += c->lives;
    return sum;
}

// Gives each test its own assets and world; the parameter is the level's number, from 1 to
// levelCount.
class Level : public ::testing::TestWithParam<int> {
protected:
    // The component types must be known before a scene that uses them is loaded or checked.
    static void SetUpTestSuite() { registerGameComponents(); }

    // Returns void because a fatal gtest assertion needs that. Such an assertion leaves only this
    // function, not the test that called it.
    void load() {
        std::string error;
        ASSERT_TRUE(world.loadSceneNow(levelName(GetParam()), error)) << error;
    }

    // Must stay above world, whose initializer uses it.
    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
};

TEST_P(Level, PassesTheSceneCheckerAndIsInTheBuildList) {
    // Works on the scene file alone, without loading it into the fixture's world.
    std::vector<LoadIssue> issues = checkSceneFile(assets.scenePath(levelName(GetParam())), assets.root());
    EXPECT_TRUE(issues.empty()) << describe(issues);
    std::ifstream in(std::string(CROWN_SOURCE_ASSETS) + "/scenes/build.json");
    const nlohmann::json build = nlohmann::json::parse(in);
    const auto& scenes = build["scenes"];
    // The list holds JSON strings, which compare directly with the std::string, so the entry must
    // match the level's name exactly.
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), levelName(GetParam())), scenes.end());
}

TEST_P(Level, HoldsOneManagerTheMatchScreenAndBothCastlesWithTheirGates) {
    load();
    std::vector<Entity*> managers = named(world, "Manager");
    // Guards managers[0] below and also rejects a second entity of that name.
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_NE(managers[0]->get<Manager>(), nullptr);
    const CharacterManager* characters = managers[0]->get<CharacterManager>();
    ASSERT_NE(characters, nullptr);
    ASSERT_FALSE(characters->troops.empty());
    for (const Troop& t : characters->troops) {
        EXPECT_FALSE(t.deployableTroops.empty());
        EXPECT_GT(t.troopCosts, 0);
        EXPECT_FALSE(t.buttonImage.empty());
    }
    EXPECT_EQ(characters->troops[0].deployableTroops.name, "battleground/swordsman_player")
        << "unit 0 is always open: it is the plain swordsman";

    // Hidden entities count as well, so a panel that is switched off at the start still passes. A
    // duplicate fails just as a missing name does.
    for (const char* name : {"Start panel",
                             "Mission",
                             "Mission text",
                             "Game over panel",
                             "Victory panel",
                             "Game panel",
                             "Character panel",
                             "Show/hide units",
                             "Show/hide minimap",
                             "Amount of units label",
                             "Player castle strength text",
                             "Enemy castle strength text",
                             "Player castle strength bar",
                             "Enemy castle strength bar",
                             "Character selection button",
                             "Character buttons",
                             "gold text",
                             "added gold text",
                             "gold warning",
                             "Loading bar",
                             "Bomb button",
                             "Bomb range",
                             "target"})
        EXPECT_EQ(named(world, name).size(), 1u) << name;
    // The loop above reports a wrong count but lets the test go on, so this fatal check is needed
    // before indexing with [0].
    ASSERT_EQ(named(world, "Start panel").size(), 1u);
    EXPECT_NE(named(world, "Start panel")[0]->get<UiCanvasGroup>(), nullptr);
    // The minimap's camera draws into the texture that the raw image on the minimap panel shows.
    ASSERT_EQ(named(world, "Minimap camera").size(), 1u);
    const Camera* minimap = named(world, "Minimap camera")[0]->get<Camera>();
    ASSERT_NE(minimap, nullptr);
    EXPECT_TRUE(minimap->orthographic);
    // Needed for the comparison below: with an empty target, an image without a texture would
    // count as showing the minimap.
    EXPECT_FALSE(minimap->targetTexture.empty());
    bool shown = false;
    for (const auto& e : world.allEntities())
        if (const UiRawImage* image = e->isDestroyed() ? nullptr : e->get<UiRawImage>())
            shown |= image->texture == minimap->targetTexture;
    EXPECT_TRUE(shown) << "no raw image shows the minimap's texture";

    for (const char* side : {"Player Castle", "Enemy Castle"}) {
        std::vector<Entity*> parts = world.findAllWithTag(side);
        EXPECT_GE(parts.size(), 4u) << side << ": walls, towers, a gate and a keep";
        // Counted by name among the tagged parts, since gateFront and the navigation test look for
        // the gate in the same way.
        int gates = 0;
        for (Entity* part : parts) {
            const Castle* castle = part->get<Castle>();
            ASSERT_NE(castle, nullptr) << part->name();
            EXPECT_GT(castle->lives, 0) << part->name();
            EXPECT_GT(castle->size, 0) << part->name();
            gates += part->name() == "Castle gate";
        }
        EXPECT_EQ(gates, 1) << side;
    }
    // Fatal, because the next line dereferences the result.
    ASSERT_NE(world.findWithTag("Battle ground"), nullptr);
    EXPECT_NE(world.findWithTag("Battle ground")->get<GroundMesh>(), nullptr);
    EXPECT_NE(WalkArea::firstActive(world), nullptr);
    EXPECT_FALSE(world.findAllWithTag(EnemySpawner::spawnPositionTag).empty());
}

// The gate's front, a step out from the castle towards the field.
Vec3 gateFront(World& world, const char* side) {
    for (Entity* part : world.findAllWithTag(side))
        if (part->name() == "Castle gate") {
            Vec3 p = part->position();
            // Moves 4 units towards z = 0, where the field lies between the castles: a gate at z =
            // -40 gives -36, one at 40 gives 36. This puts the path's end in front of the gate and
            // not inside the part itself.
            return {p.x, 0, p.z + (p.z < 0 ? 4.0f : -4.0f)};
        }
    ADD_FAILURE() << "no gate in " << side;
    // The failure is already recorded; the origin is returned only so that the caller has a value
    // to go on with.
    return {};
}

TEST_P(Level, TheNavigationMeshJoinsTheSpawnPointsToThePlayersCastleOverTheBridgesOnly) {
    load();
    NavigationSystem& nav = world.navigation();
    ASSERT_TRUE(nav.hasMesh());
    // Twelve is two castles of six parts, such as a gate, two walls, two towers and a keep.
    EXPECT_GE(nav.obstacleCount(), 12) << "every castle part is carved out";
    const Vec3 playerGate = gateFront(world, "Player Castle");
    const Vec3 enemyGate = gateFront(world, "Enemy Castle");
    const GroundMesh* ground = world.findWithTag("Battle ground")->get<GroundMesh>();
    ASSERT_NE(ground, nullptr);

    // The corner lists are kept for the river check further down, which needs the walks from the
    // spawn points as well as the one between the gates.
    std::vector<std::vector<Vec3>> walks;
    for (Entity* point : world.findAllWithTag(EnemySpawner::spawnPositionTag)) {
        std::vector<Vec3> corners;
        EXPECT_TRUE(nav.findPath(point->position(), playerGate, corners)) << point->name();
        // Added even if no path was found. A list with fewer than two corners has no segments, so
        // the crossing check passes over it.
        walks.push_back(corners);
    }
    std::vector<Vec3> corners;
    EXPECT_TRUE(nav.findPath(playerGate, enemyGate, corners)) << "the player's soldiers reach the enemy's gate";
    walks.push_back(corners);

    // Without a river there is nothing to cross, so joined paths are all that is asked of the
    // level.
    if (ground->riverWidth <= 0) return;
    // Every walk crosses the river's middle line where a bridge stands.
    for (const std::vector<Vec3>& walk : walks)
        for (size_t i = 1; i < walk.size(); ++i) {
            const Vec3 a = walk[i - 1], b = walk[i];
            // Distance in z from the river's middle line, negative on one side and positive on the
            // other. The line is asked for at each corner's own x because it may bend.
            const float sa = a.z - ground->riverCentreAt(a.x), sb = b.z - ground->riverCentreAt(b.x);
            // Both ends on the same side means that this segment does not cross. A corner exactly
            // on the line counts with the positive side.
            if ((sa < 0) == (sb < 0)) continue;
            // Finds where the offset reaches zero by linear interpolation. With a at x = 0, b at x
            // = 10, sa = -10 and sb = 30, the share is -10 / -40 = 0.25, so x = 2.5. The signs
            // differ here, so sa - sb is not zero. The result is exact where the middle line runs
            // straight between the two corners.
            const float x = a.x + (b.x - a.x) * sa / (sa - sb);
            bool onBridge = false;
            // A bridge is given by the x of its centre and reaches half its width to both sides:
            // at x = 20 with a width of 6 it covers 17 to 23.
            for (float bridge : ground->bridges) onBridge |= std::abs(x - bridge) < ground->bridgeWidth * 0.5f;
            EXPECT_TRUE(onBridge) << "the walk crosses the river at x = " << x << ", on no bridge";
        }
    // The water itself is no ground: between the bridges nothing stands on it, nor can a tap land on it.
    float between = ground->size.x * 0.5f - 3;
    // A bridge closer than two bridge widths pushes the spot to two widths left of it. With a spot
    // at 47, a bridge at 45 and a width of 6, the distance 2 is below 12, so the spot moves to 33.
    for (float bridge : ground->bridges)
        if (std::abs(bridge - between) < ground->bridgeWidth * 2) between = bridge - ground->bridgeWidth * 2;
    const Vec3 water{between, 0, ground->riverCentreAt(between)};
    // Confirms that the chosen spot really is water. Without this, the two checks below could look
    // at a bridge or a bank and say nothing about the river.
    ASSERT_TRUE(ground->isWater(water.x, water.z));
    Vec3 onMesh;
    // Finding no mesh point near the spot is fine. If one is found, it must lie near the bank or
    // beyond it: for a river 8 wide, more than 3.5 from the middle line.
    if (nav.nearestPoint(water, onMesh, 1.0f)) {
        EXPECT_GT(std::abs(onMesh.z - water.z), ground->riverWidth * 0.5f - 0.5f) << "a walkable spot on the water";
    }
    RaycastHit hit;
    // Looks straight down from a height of 30. Hitting nothing, or something other than the battle
    // ground, passes; only a hit on an entity tagged "Battle ground" would let a tap on the water
    // count as ground.
    if (world.raycast({{water.x, 30, water.z}, {0, -1, 0}}, 60, hit)) {
        EXPECT_FALSE(hit.entity && hit.entity->compareTag("Battle ground")) << "the water takes a deployment";
    }
}

// Range leaves out its end value, hence the + 1 to include the last level. The lambda names the
// tests after the scenes, so a failure shows which level it concerns.
INSTANTIATE_TEST_SUITE_P(Scenes, Level, ::testing::Range(1, levelCount + 1),
                         [](const ::testing::TestParamInfo<int>& info) { return levelName(info.param); });

// What the set of levels offers as a whole.
struct LevelFacts {
    // The first three fields describe the mission. False or 0 means that the level does not ask
    // for that goal.
    bool destroy = false;
    int kill = 0;
    int seconds = 0;
    int troops = 0;
    float playerCastle = 0, enemyCastle = 0;
    // The size of the first wave and what is added per wave, from which the test works out later
    // waves.
    int firstWave = 0, growth = 0;
    bool river = false;
};

class LevelSet : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerGameComponents(); }

    // Builds a fresh world on each call, so nothing carries over between levels. The mission comes
    // from the scene's JSON, the other facts from the loaded world. The load is checked with a
    // non-fatal EXPECT because a fatal one cannot be used in a function that returns a value.
    LevelFacts factsOf(int n) {
        Assets assets{CROWN_SOURCE_ASSETS};
        World world{assets};
        std::string error;
        EXPECT_TRUE(world.loadSceneNow(levelName(n), error)) << error;
        LevelFacts f;
        // The mission as the level file writes it on its match manager.
        std::ifstream in(assets.scenePath(levelName(n)));
        const nlohmann::json scene = nlohmann::json::parse(in);
        for (const nlohmann::json& e : scene["entities"])
            for (const nlohmann::json& c : e.value("components", nlohmann::json::array()))
                if (c.value("type", "") == "Manager" && c.contains("fields")) {
                    // A key left out of the file falls back to false or 0, which reads as "no such
                    // goal".
                    f.destroy = c["fields"].value("destroyCastle", false);
                    f.kill = c["fields"].value("killEnemies", 0);
                    f.seconds = c["fields"].value("timeSeconds", 0);
                }
        // Without a Manager or its CharacterManager the count stays 0 instead of stopping the
        // test.
        if (Entity* m = world.find("Manager"))
            if (const CharacterManager* c = m->get<CharacterManager>()) f.troops = static_cast<int>(c->troops.size());
        f.playerCastle = castleLives(world, "Player Castle");
        f.enemyCastle = castleLives(world, "Enemy Castle");
        for (const auto& e : world.allEntities())
            if (const EnemySpawner* s = e->isDestroyed() ? nullptr : e->get<EnemySpawner>()) {
                // If a level had several spawners, the last one in the list would decide both
                // values.
                f.firstWave = s->startEnemyCount;
                f.growth = s->extraEnemiesPerWave;
            }
        if (Entity* g = world.findWithTag("Battle ground"))
            if (const GroundMesh* mesh = g->get<GroundMesh>()) f.river = mesh->riverWidth > 0;
        return f;
    }
};

TEST_F(LevelSet, TheLevelsGrowHarderAndSomeHaveARiver) {
    std::vector<LevelFacts> levels;
    // Level n ends up at index n - 1, which is why the trace below adds 1.
    for (int n = 1; n <= levelCount; ++n) levels.push_back(factsOf(n));
    int rivers = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelFacts& f = levels[i];
        SCOPED_TRACE(levelName(static_cast<int>(i) + 1));
        // Counted before the first level is skipped, since that level has no predecessor to
        // compare with but may have a river.
        rivers += f.river;
        if (i == 0) continue;
        const LevelFacts& before = levels[i - 1];
        EXPECT_GE(f.troops, before.troops) << "a later level offers no fewer kinds of troops";
        // Allows a drop of up to a tenth between neighbours: after a castle with 1000 lives the
        // next needs at least 900. The comparison of the last level with the first, below, still
        // requires growth overall.
        EXPECT_GE(f.enemyCastle, before.enemyCastle * 0.9f) << "the enemy's castle does not grow much weaker";
        // The third wave has grown twice: a first wave of 3 with 2 more per wave gives 3 + 2 * 2 =
        // 7.
        EXPECT_GE(f.firstWave + 2 * f.growth, before.firstWave + 2 * before.growth)
            << "the third wave is no smaller than on the level before";
    }
    // Together with the next check this asks for a mix: at least one level with a river and at
    // least one without.
    EXPECT_GT(rivers, 0);
    EXPECT_LT(rivers, levelCount) << "some levels have a river, not all";
    EXPECT_GT(levels.back().troops, levels.front().troops) << "later levels offer more kinds of troops";
    EXPECT_GT(levels.back().enemyCastle, levels.front().enemyCastle);
}

TEST_F(LevelSet, EveryKindOfMissionComesAndNoLevelIsWithoutOne) {
    int destroy = 0, kill = 0, hold = 0, both = 0;
    for (int n = 1; n <= levelCount; ++n) {
        const LevelFacts f = factsOf(n);
        SCOPED_TRACE(levelName(n));
        // Any one of the three goals is enough.
        EXPECT_TRUE(f.destroy || f.kill > 0 || f.seconds > 0) << "\"No mission\" can never be won";
        // The four counts exclude each other, with the castle taking precedence over the other
        // goals. For instance, no castle goal, 20 kills and 0 seconds counts under kill only.
        destroy += f.destroy;
        kill += !f.destroy && f.kill > 0 && f.seconds <= 0;
        hold += !f.destroy && f.kill <= 0 && f.seconds > 0;
        both += !f.destroy && f.kill > 0 && f.seconds > 0;
    }
    EXPECT_GT(destroy, 0) << "destroy the castle";
    EXPECT_GT(kill, 0) << "kill N";
    EXPECT_GT(hold, 0) << "hold out N seconds";
    EXPECT_GT(both, 0) << "kill N and hold out";
}

// A player who presses start and nothing more: the waves take the castle, before the time is up where the mission
// is to hold out. One level of each kind of mission here; scripts/battleground-table --passive plays them all.
class PassivePlayer : public ::testing::TestWithParam<int> {
protected:
    // Registers the component types once, before the first level of this suite is loaded.
    static void SetUpTestSuite() { registerGameComponents(); }

    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
};

TEST_P(PassivePlayer, LosesTheLevel) {
    std::string error;
    ASSERT_TRUE(world.loadSceneNow(levelName(GetParam()), error)) << error;
    constexpr float frame = 1.0f / 60;
    // The first frame must run before the manager is used: it lets the level begin, and the time
    // scale of 0 checked below shows that the match is being held.
    world.runFrame(frame);
    Entity* entity = world.find("Manager");
    ASSERT_NE(entity, nullptr);
    Manager* manager = entity->get<Manager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(world.time.timeScale, 0) << "the start panel holds the match";
    // Stands in for pressing start, and is the only thing this player does.
    manager->startGame();
    // Counted in the manager's own match time. It ends the loop when neither side has won, and the
    // checks after it then report the standing castle.
    const float limit = 240;
    while (!Manager::gameOver && !Manager::victory && manager->time < limit) world.runFrame(frame);
    EXPECT_TRUE(Manager::gameOver) << "the castle still stands after " << manager->time << " s with "
                                   << castleLives(world, "Player Castle") << " lives";
    EXPECT_FALSE(Manager::victory) << "won after " << manager->time << " s doing nothing";
    // Applies only to missions with a time goal. There the castle has to fall before the time runs
    // out, or waiting would be enough to win.
    if (manager->timeSeconds > 0) {
        EXPECT_LT(manager->time, static_cast<float>(manager->timeSeconds));
    }
    EXPECT_LE(manager->playerCastleStrength, 0);
}

// A kill mission, a hold-out on a river with one bridge, and a castle to take.
INSTANTIATE_TEST_SUITE_P(Scenes, PassivePlayer, ::testing::Range(1, levelCount + 1),
                         [](const ::testing::TestParamInfo<int>& info) { return levelName(info.param); });

// The checker's level rules on copies of a real level, each broken in one way.
class LevelRules : public ::testing::Test {
protected:
    // Needed because the checker works on scenes that use the game's components.
    static void SetUpTestSuite() { registerGameComponents(); }

    // A copy of the assets' templates beside a scene written from `level`, so that the match screen can be
    // broken too; returns the checker's problems.
    std::vector<LoadIssue> check(const nlohmann::json& level, const nlohmann::json* screen = nullptr) {
        namespace fs = std::filesystem;
        const fs::path root = folder.file("assets");
        // check() runs many times in one test, so the folder is emptied first; otherwise a match
        // screen broken by one case would still be there for the next.
        fs::remove_all(root);
        // The folder has to exist before the scene is written, because an ofstream does not create
        // directories.
        fs::create_directories(root / "scenes");
        fs::copy(fs::path(CROWN_SOURCE_ASSETS) / "templates", root / "templates", fs::copy_options::recursive);
        // These two folders are copied only where the assets have them, as copying a missing
        // folder would throw.
        for (const char* extra : {"animators", "materials"})
            if (fs::exists(fs::path(CROWN_SOURCE_ASSETS) / extra))
                fs::copy(fs::path(CROWN_SOURCE_ASSETS) / extra, root / extra, fs::copy_options::recursive);
        // Must come after the templates are copied, since it overwrites one of them. The temporary
        // stream is closed at the end of the statement, so the file is complete before the checker
        // reads it.
        if (screen) std::ofstream(root / "templates/battleground/level/matchScreen.json") << screen->dump();
        const fs::path scene = root / "scenes/scene99.json";
        std::ofstream(scene) << level.dump();
        return checkSceneFile(scene.string(), root.string());
    }

    // A file that is missing or is not valid JSON makes parse throw, which fails the test.
    static nlohmann::json read(const std::string& path) {
        std::ifstream in(path);
        return nlohmann::json::parse(in);
    }

    // The intact level and match screen. Tests break copies of these, or pass them on unchanged.
    nlohmann::json level = read(std::string(CROWN_SOURCE_ASSETS) + "/scenes/scene3.json");
    nlohmann::json screen = read(std::string(CROWN_SOURCE_ASSETS) + "/templates/battleground/level/matchScreen.json");
    // Holds the copied assets; check() rebuilds its "assets" folder inside it on each call.
    test::TempFolder folder;
};

// Walks the match screen's tree for the entity of that name.
nlohmann::json* findNamed(nlohmann::json& e, const std::string& name) {
    // Searches depth first, the entity itself before its children, and returns a pointer into the
    // given tree so that the caller can edit it in place. The result is null if the name does not
    // occur, and adding or removing entities afterwards may invalidate it.
    if (e.value("name", "") == name) return &e;
    if (e.contains("children"))
        for (nlohmann::json& c : e["children"])
            if (nlohmann::json* f = findNamed(c, name)) return f;
    return nullptr;
}

TEST_F(LevelRules, ABrokenLevelIsReportedWithWhatIsMissing) {
    // The unbroken level has to pass first, or a problem reported below could not be put down to
    // the case that broke it.
    ASSERT_TRUE(check(level).empty()) << describe(check(level));

    struct Case {
        const char* what;
        // Gets copies of the level and the match screen, and changes whichever one the case is
        // about.
        std::function<void(nlohmann::json& level, nlohmann::json& screen)> breakIt;
        const char* reasonPart;
    };
    // Removes the top-level entities with this id. An id that does not occur removes nothing, so
    // the ids in the cases must match those in scene3.json.
    auto dropEntity = [](nlohmann::json& level, const std::string& id) {
        auto& list = level["entities"];
        list.erase(
            std::remove_if(list.begin(), list.end(), [&](const nlohmann::json& e) { return e.value("id", "") == id; }),
            list.end());
    };
    const Case cases[] = {
        {"the player's gate is gone", [&](nlohmann::json& l, nlohmann::json&) { dropEntity(l, "pcastlegate"); },
         "no part tagged \"Player Castle\" is named \"Castle gate\""},
        {"the enemy has no castle",
         [&](nlohmann::json& l, nlohmann::json&) {
             // All six parts have to go, because one part left standing would still carry the
             // "Enemy Castle" tag.
             for (const char* id : {"ecastlegate", "eleftwall", "erightwall", "elefttower", "erighttower", "ekeep"})
                 dropEntity(l, id);
         },
         "no standing part is tagged \"Enemy Castle\""},
        {"no walk area", [&](nlohmann::json& l, nlohmann::json&) { dropEntity(l, "area"); }, "no WalkArea"},
        {"a second manager",
         [](nlohmann::json& l, nlohmann::json&) {
             // Joins the Manager the level already has, which makes the two that the expected
             // message speaks of.
             l["entities"].push_back({{"name", "Manager"}, {"components", {{{"type", "Manager"}}}}});
         },
         "2 entities named \"Manager\""},
        {"the gold text is misnamed",
         [](nlohmann::json&, nlohmann::json& s) { (*findNamed(s["entities"][0], "gold text"))["name"] = "Gold"; },
         "no entity named \"gold text\""},
        {"the start panel cannot fade",
         [](nlohmann::json&, nlohmann::json& s) {
             // Takes only the canvas group away. The panel keeps its name, so the check on names
             // still passes and the one on components has to catch it.
             auto& comps = (*findNamed(s["entities"][0], "Start panel"))["components"];
             comps.erase(std::remove_if(comps.begin(), comps.end(),
                                        [](const nlohmann::json& c) { return c["type"] == "UiCanvasGroup"; }),
                         comps.end());
         },
         "\"Start panel\" needs a UiCanvasGroup"},
        {"the bomb range is no light",
         [](nlohmann::json&, nlohmann::json& s) {
             // Replaces the templated child with a bare entity of the same name. The name is still
             // found, so what is reported is the missing light.
             for (auto& child : s["entities"][0]["children"])
                 if (child.value("template", "") == "battleground/ui/bombRange") child = {{"name", "Bomb range"}};
         },
         "\"Bomb range\" needs a SpotLight"},
        {"the victory panel starts hidden",
         [](nlohmann::json&, nlohmann::json& s) { (*findNamed(s["entities"][0], "Victory panel"))["active"] = false; },
         "\"Victory panel\" is hidden in the level"},
        {"no minimap camera",
         [](nlohmann::json&, nlohmann::json& s) { (*findNamed(s["entities"][0], "Minimap camera"))["name"] = "Map"; },
         "no entity named \"Minimap camera\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh copies for each case, so that one case's damage does not add to the next.
        nlohmann::json l = level, s = screen;
        c.breakIt(l, s);
        std::vector<LoadIssue> issues = check(l, &s);
        const std::string all = describe(issues);
        // Looks for the expected words anywhere in the joined issues, since breaking one thing may
        // cause further problems to be reported too.
        EXPECT_NE(all.find(c.reasonPart), std::string::npos) << all;
    }
}

}  // namespace
}  // namespace crown
