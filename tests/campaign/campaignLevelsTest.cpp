// Every campaign level: what the game looks for in it, a map that fits phone screens, commanders that match
// the sides on the map, and a match that gets going when the level is played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "campaign/FXCreator.h"
#include "campaign/baseManager.h"
#include "campaign/endlessManager.h"
#include "campaign/enemyMastermind.h"
#include "campaign/gameManager.h"
#include "campaign/globalTouchManager.h"
#include "campaign/levelGoldTime.h"
#include "campaign/outlanderMastermind.h"
#include "campaign/sceneGraph.h"
#include "campaignTestSupport.h"
#include "crownBuildPaths.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"

namespace crown {
namespace {

using test::CampaignScene;

// The name tests below also derive the expected campaign and level from a name's index with this
// number, so both campaigns must have the same length.
constexpr int levelsPerCampaign = 10;
constexpr const char* endlessLevel = "endless-01";

// The order matters: levels 1 to 10 of campaign One, then 1 to 10 of Two. The name and build list
// tests rely on it.
std::vector<std::string> campaignLevelNames() {
    std::vector<std::string> names;
    for (const char* campaign : {"One", "Two"})
        for (int level = 1; level <= levelsPerCampaign; ++level)
            names.push_back(std::string("Campaign") + campaign + "_Level_" + std::to_string(level));
    return names;
}

// The 20 campaign levels followed by the endless one, which must stay last to match the build
// list.
std::vector<std::string> allLevelNames() {
    std::vector<std::string> names = campaignLevelNames();
    names.push_back(endlessLevel);
    return names;
}

// The name as the results panel reads it: every digit in order is the level number; "Two" means campaign 2.
int levelNumberOf(const std::string& name) {
    // "CampaignTwo_Level_10" gives "10" and so 10, and "endless-01" gives "01" and so 1. A digit
    // anywhere else in a name would join the number, which is why the campaign is spelled as a
    // word.
    std::string digits;
    // The cast matters because isdigit is undefined for negative char values.
    for (char c : name)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    // A name without digits counts as level 1; stoi would throw on the empty string.
    return digits.empty() ? 1 : std::stoi(digits);
}

int campaignNumberOf(const std::string& name) {
    // Whatever lacks "Two" belongs to campaign 1, the endless level included.
    return name.find("Two") != std::string::npos ? 2 : 1;
}

std::vector<Entity*> basesOf(const World& world) {
    std::vector<Entity*> bases;
    world.findAllWithTag("Base", bases);
    return bases;
}

// Any entity, active or not, named `name`.
Entity* entityNamed(const World& world, const std::string& name) {
    // Walks the full entity list so that deactivated entities are found too, and skips destroyed
    // ones that are still listed. With several matches the first one wins.
    for (const auto& e : world.allEntities())
        if (!e->isDestroyed() && e->name() == name) return e.get();
    return nullptr;
}

// Null covers both a missing entity and an entity without a T, so a caller needs just one check.
template <class T>
T* componentNamed(const World& world, const std::string& entityName) {
    Entity* e = entityNamed(world, entityName);
    return e ? e->get<T>() : nullptr;
}

// Tells the sides as they are at the moment of the call. Bases change hands during play, so the
// tests ask right after loading.
bool hasSide(const World& world, baseManager::baseSide side) {
    for (Entity* e : basesOf(world))
        if (e->get<baseManager>()->baseAlliance == side) return true;
    return false;
}

// Runs each test below once per level name, with the level loaded and awake but no frame run yet.
// Tests that depend on first-tick values must call runFrames themselves.
class CampaignLevel : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(s.world.loadSceneNow(GetParam(), error)) << error;
        bases = basesOf(s.world);
        ASSERT_FALSE(bases.empty());
    }
    bool isEndless() const { return GetParam() == endlessLevel; }

    CampaignScene s;
    std::vector<Entity*> bases;
};

TEST_P(CampaignLevel, PassesTheSceneChecker) {
    // Checks the level file itself, independently of the world that SetUp has already woken.
    std::vector<LoadIssue> issues = checkSceneFile(s.assets.scenePath(GetParam()), CROWN_SOURCE_ASSETS);
    for (const LoadIssue& issue : issues) ADD_FAILURE() << issue.text();
}

TEST_P(CampaignLevel, HoldsWhatTheGameLooksFor) {
    Entity* camera = s.world.findWithTag("MainCamera");
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(camera->get<Camera>(), nullptr);
    Entity* background = s.world.findWithTag("Deactivator");
    ASSERT_NE(background, nullptr);
    EXPECT_NE(background->get<PlaneCollider>(), nullptr);
    Entity* input = s.world.findWithTag("GlobalTouchManager");
    ASSERT_NE(input, nullptr);
    // Fatal because the next line goes through this component to its selection circle.
    ASSERT_NE(input->get<globalTouchManager>(), nullptr);
    EXPECT_NE(input->get<globalTouchManager>()->selectionCircle->get<MeshRenderer>(), nullptr);
    ASSERT_NE(componentNamed<sceneGraph>(s.world, "___SceneGraph"), nullptr);
    EXPECT_EQ(sceneGraph::basesInTheScene.size(), bases.size());

    gameManager* monitor = s.world.findComponent<gameManager>();
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->checkPeriod, 1);
    ASSERT_TRUE(monitor->GUIClockText);
    EXPECT_NE(monitor->GUIClockText->get<TextMesh>(), nullptr);

    FXCreator* clouds = s.world.findComponent<FXCreator>();
    ASSERT_NE(clouds, nullptr);
    // Has to stop the test on a wrong size, since the first element is read next.
    ASSERT_EQ(clouds->cloudFX.size(), 1u);
    EXPECT_EQ(clouds->cloudFX[0].name, "campaign/cloud");

    levelGoldTime* gold = s.world.findComponent<levelGoldTime>();
    ASSERT_NE(gold, nullptr);
    EXPECT_GE(gold->goldTimeSeconds, 1);
    // No frame has run, so the preference must be written while the level loads, and with this
    // level's own value.
    EXPECT_EQ(s.world.prefs().getInt("tmpLevelGoldTime"), gold->goldTimeSeconds);
}

// Ties each commander's switches to the bases that are on the map, so a side cannot be added to or
// removed from a level without its commander following.
TEST_P(CampaignLevel, CommandersMatchTheSidesOnTheMap) {
    enemyMastermind* enemy = s.world.findComponent<enemyMastermind>();
    ASSERT_NE(enemy, nullptr);
    EXPECT_TRUE(hasSide(s.world, baseManager::baseSide::captured));
    EXPECT_TRUE(hasSide(s.world, baseManager::baseSide::enemy));
    EXPECT_EQ(enemy->troops.name, "campaign/troops");
    EXPECT_EQ(enemy->waveCircle.name, "campaign/waveCircle");
    EXPECT_EQ(enemy->sirenPlane.name, "campaign/sirenPlane");
    // Each wave needs one power and one sent flag: three waves mean three entries in both lists. A
    // flag that is already set at the start fails the test.
    if (enemy->useNewWave) {
        EXPECT_GT(enemy->numberOfWaves, 0);
        EXPECT_EQ(enemy->wavesPower.size(), static_cast<size_t>(enemy->numberOfWaves));
        EXPECT_EQ(enemy->wavesSendFlag.size(), enemy->wavesPower.size());
        for (bool sent : enemy->wavesSendFlag) EXPECT_FALSE(sent);
    }

    // Switched off, the outlander commander deactivates its entity, so it is looked up among all entities.
    outlanderMastermind* outlander = componentNamed<outlanderMastermind>(s.world, "OutlanderAI");
    ASSERT_NE(outlander, nullptr);
    EXPECT_EQ(outlander->troops.name, "campaign/troops");
    // Compared as equal in both directions: outlander bases without an active commander fail, and
    // so does an active commander without bases.
    EXPECT_EQ(outlander->outlanderIsInTheScene, hasSide(s.world, baseManager::baseSide::outlander));

    endlessManager* counter = componentNamed<endlessManager>(s.world, "EndlessManager");
    // The counter must exist in the endless level and nowhere else.
    EXPECT_EQ(counter != nullptr, isEndless());
    if (counter) {
        EXPECT_TRUE(enemy->useNewWave);
        EXPECT_GE(enemy->numberOfWaves, 5);
        // The counter has to point at the very entity that holds the enemy commander found above,
        // not merely at some commander.
        EXPECT_EQ(counter->enemyAI.get(), &enemy->entity());
        ASSERT_TRUE(counter->wave3dText);
        EXPECT_NE(counter->wave3dText->get<TextMesh>(), nullptr);
    }
}

TEST_P(CampaignLevel, EveryReachHasARoadThatEndsOnItsBase) {
    s.runFrames(1);  // aerial bases take their reach on their first tick
    std::map<int, Entity*> byId;
    for (Entity* e : bases) byId[e->get<baseManager>()->nodeID] = e;
    // Collects the reach of all bases, aerial ones included, for the check after the loop.
    std::set<int> reachable;
    for (Entity* e : bases) {
        const baseManager& b = *e->get<baseManager>();
        reachable.insert(b.nodesInReach.begin(), b.nodesInReach.end());
        // Aerial bases are held only to the size of their reach; the road checks below are for
        // ground bases.
        if (b.baseAppliance == baseManager::baseType::aerial) {
            EXPECT_EQ(b.nodesInReach.size(), bases.size() - 1) << e->name();
            continue;
        }
        EXPECT_FALSE(b.nodesInReach.empty()) << e->name() << " could never send a column";
        for (int id : b.nodesInReach) {
            SCOPED_TRACE(e->name() + " -> " + std::to_string(id));
            // Tested before byId[id] is used, because indexing the map would insert a null base
            // for an unknown id.
            ASSERT_TRUE(byId.count(id));
            Entity* path = b.getPath(byId[id], e);
            ASSERT_NE(path, nullptr);
            EXPECT_GE(path->childCount(), 2);
            EXPECT_LE(path->childCount(), 4);
            // Waypoints are the path's children in order, so the last child is where a column
            // ends. It may lie at most 0.05 units from the base's position.
            Vec3 last = path->child(path->childCount() - 1)->position();
            EXPECT_LT((last - byId[id]->position()).length(), 0.05f) << "a column resolves at the last waypoint";
        }
    }
    // Must come after the first loop, as any base may be the only one that leads to another. The
    // check matters most in levels without aerial bases, whose reach would cover the others
    // anyway.
    for (Entity* e : bases)
        EXPECT_TRUE(reachable.count(e->get<baseManager>()->nodeID)) << "no base can send to " << e->name();
}

TEST_P(CampaignLevel, WholeMapFitsPhoneScreensAndEveryBaseCanBeTapped) {
    s.runFrames(1);  // bases take their drawn size on their first tick
    Camera* camera = s.world.mainCamera();
    ASSERT_NE(camera, nullptr);
    // Allows a flatter view than in the demo: about 44 degrees below the horizon is enough.
    EXPECT_LT(camera->entity().forward().y, -0.7f) << "the camera looks down on the map";
    // Covers a 16:9 screen and a wider one of 19.5:9. The same world is used for both, so the size
    // is set before anything is projected.
    for (Screen screen : {Screen{1280, 720}, Screen{1560, 720}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        s.world.screen = screen;
        for (Entity* e : bases) {
            // Takes the drawn base as round and one unit wide before scaling: a scale of 3 gives a
            // radius of 1.5. The four edge points along x and z then show whether the whole base
            // is visible, not just its centre.
            float radius = e->lossyScale().x / 2;
            for (Vec3 edge : {Vec3{radius, 0, 0}, Vec3{-radius, 0, 0}, Vec3{0, 0, radius}, Vec3{0, 0, -radius}}) {
                Vec3 p = camera->worldToScreenPoint(e->position() + edge);
                EXPECT_TRUE(p.x > 0 && p.x < screen.width && p.y > 0 && p.y < screen.height)
                    << e->name() << " reaches off the screen at " << p.x << ", " << p.y;
            }
            Vec3 centre = camera->worldToScreenPoint(e->position());
            RaycastHit hit;
            // Fatal, since hit is read right after and means nothing when the ray misses.
            ASSERT_TRUE(s.world.raycast(camera->screenPointToRay({centre.x, centre.y}), 1000, hit)) << e->name();
            EXPECT_EQ(hit.entity, e) << "tapping " << e->name() << " hit "
                                     << (hit.entity ? hit.entity->name() : "nothing");
        }
        // A tap anywhere off the bases lands on the background, which cancels the selection.
        for (Vec2 corner : {Vec2{2, 2}, Vec2{screen.width - 2.0f, 2}, Vec2{2, screen.height - 2.0f},
                            Vec2{screen.width - 2.0f, screen.height - 2.0f}}) {
            // The corners lie two pixels inside the screen, for example (1278, 718) at 1280x720.
            // The background must therefore reach at least that far on the wider screen too.
            RaycastHit hit;
            ASSERT_TRUE(s.world.raycast(camera->screenPointToRay(corner), 1000, hit)) << corner.x << ", " << corner.y;
            EXPECT_EQ(hit.entity->tag(), "Deactivator");
        }
        Vec3 clock = camera->worldToScreenPoint(s.world.findComponent<gameManager>()->GUIClockText->position());
        // Screen y grows upwards here. At a height of 720 the clock must be above 612, and at a
        // width of 1280 its x must lie within 64 pixels of 640.
        EXPECT_GT(clock.y, screen.height * 0.85f) << "the clock sits at the top of the view";
        EXPECT_NEAR(clock.x, screen.width / 2.0f, screen.width * 0.05f);
    }
}

// Plays the level for 20 seconds without any player input and looks for signs of a running match:
// a logged attack, marching columns and growing bases.
TEST_P(CampaignLevel, CommandersAttackAndPlayerBasesGrow) {
    constexpr float playedSeconds = 20;
    bool outlanderOn = componentNamed<outlanderMastermind>(s.world, "OutlanderAI")->outlanderIsInTheScene;
    // Taken before the first frame and kept in the order of bases, so that index i means the same
    // base in both lists at the end.
    std::vector<int> startPopulation;
    for (Entity* e : bases) startPopulation.push_back(e->get<baseManager>()->baseCurrentPopulation);

    // Has to exist before the frames run, or the attack lines would not be captured.
    LogCapture log;
    bool enemyMarched = false, outlanderMarched = false;
    std::vector<Entity*> columns;
    // Steps one frame at a time, because a column may appear and resolve during the match and
    // would be missed by a single look at the end.
    for (int frame = 0; frame < playedSeconds / test::frameSeconds; ++frame) {
        s.runFrames(1);
        s.world.findAllWithTag("Troop", columns);
        for (Entity* c : columns) {
            // rfind with position 0 tests only for a prefix. The flags are joined with |=, so one
            // sighting is enough for the whole run.
            enemyMarched |= c->name().rfind("Enemy", 0) == 0;
            outlanderMarched |= c->name().rfind("Outlander", 0) == 0;
        }
    }
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(),
                            [](const std::string& line) { return line.rfind("Attack at (", 0) == 0; }));
    EXPECT_TRUE(enemyMarched);
    // Also fails when outlander columns march in a level where their commander is switched off.
    EXPECT_EQ(outlanderMarched, outlanderOn);
    EXPECT_FALSE(gameManager::GameIsFinished) << "no level is decided in its first seconds";

    // Nobody sends from the player's bases, so each grows until it is full or the enemy takes it.
    for (size_t i = 0; i < bases.size(); ++i) {
        const baseManager& b = *bases[i]->get<baseManager>();
        // The side is read after play, so a base the enemy has taken is skipped rather than
        // expected to have grown.
        if (b.baseAlliance != baseManager::baseSide::captured) continue;
        // The second condition is for a base that starts full or reaches its capacity: it cannot
        // rise above its starting value, yet has done all it can.
        EXPECT_TRUE(b.baseCurrentPopulation > startPopulation[i] || b.baseCurrentPopulation >= b.baseCapacity)
            << bases[i]->name() << " stayed at " << b.baseCurrentPopulation;
    }
}

INSTANTIATE_TEST_SUITE_P(AllLevels, CampaignLevel, testing::ValuesIn(allLevelNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             // Test names may hold only letters, digits and underscores, so
                             // "endless-01" becomes "endless_01".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Works back from the index: name 12 is "CampaignTwo_Level_3", and 12 / 10 + 1 gives campaign 2
// while 12 % 10 + 1 gives level 3.
TEST(CampaignLevelNames, NamesGiveTheCampaignAndTheLevelNumber) {
    std::vector<std::string> names = campaignLevelNames();
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        bool one = names[i].find("One") != std::string::npos, two = names[i].find("Two") != std::string::npos;
        // campaignNumberOf looks only for "Two", so a name with both words or neither would
        // otherwise go unnoticed.
        EXPECT_NE(one, two) << "exactly one campaign word";
        EXPECT_EQ(campaignNumberOf(names[i]), static_cast<int>(i) / levelsPerCampaign + 1);
        EXPECT_EQ(levelNumberOf(names[i]), static_cast<int>(i) % levelsPerCampaign + 1);
    }
}

// The levels must stand in one unbroken run in the order of allLevelNames. Scenes may come before
// and after that run.
TEST(CampaignLevelNames, BuildListOpensWithTheEarlierScenesThenTheLevelsInOrder) {
    CampaignScene s;
    const std::vector<std::string>& build = s.assets.buildList();
    std::vector<std::string> levels = allLevelNames();
    auto first = std::find(build.begin(), build.end(), levels.front());
    ASSERT_NE(first, build.end());
    // Searches only the part before the first level; getting first back means that the demo is not
    // there.
    EXPECT_NE(std::find(build.begin(), first, "campaign_demo"), first) << "the demo keeps its place before the levels";
    // This form of std::equal reads as many entries from the build list as there are levels,
    // without looking for its end, so the length must be checked first.
    ASSERT_GE(static_cast<size_t>(build.end() - first), levels.size());
    EXPECT_TRUE(std::equal(levels.begin(), levels.end(), first));
}

// What one level asks of the player, read from its scene without running it.
struct LevelShape {
    int bases = 0;
    int aerialBases = 0;
    int fortifiedBases = 0;
    bool outlanders = false;
    bool waves = false;
    // This and the next value stay 0 in a level without an enemy commander, which the comparisons
    // between levels would take as the hardest setting.
    float enemyCheckPeriod = 0;
    float enemyWildChance = 0;
    int oneWayRoads = 0;  // between two ground bases, with no road back
};

// Loads the level into a world of its own and copies out plain values, since that world is gone on
// return. Nothing is woken, so the numbers are those written in the scene, before any first tick
// changes them.
LevelShape shapeOf(const std::string& name) {
    CampaignScene s;
    std::vector<LoadIssue> issues;
    EXPECT_TRUE(loadSceneFile(s.world, s.assets.scenePath(name), issues, {.wake = false})) << name;
    LevelShape shape;
    for (Entity* e : basesOf(s.world)) {
        const baseManager& b = *e->get<baseManager>();
        ++shape.bases;
        // The comparison adds 1 or 0, here and in the next line.
        shape.aerialBases += b.baseAppliance == baseManager::baseType::aerial;
        shape.fortifiedBases += b.baseFortification > 1;
        shape.outlanders |= b.baseAlliance == baseManager::baseSide::outlander;
    }
    // Holds directed pairs from ground bases only. The return direction can be looked up only once
    // all pairs are in, so the counting waits for the loop after this one.
    std::set<std::pair<int, int>> roads;
    std::map<int, bool> ground;
    for (Entity* e : basesOf(s.world)) {
        const baseManager& b = *e->get<baseManager>();
        ground[b.nodeID] = b.baseAppliance == baseManager::baseType::ground;
        if (ground[b.nodeID])
            for (int id : b.nodesInReach) roads.insert({b.nodeID, id});
    }
    // With ground bases 1, 2 and 3 and the roads 1-2, 2-1 and 1-3, only 1-3 has no way back, so
    // the count is 1. An id without a base reads as not ground and adds nothing.
    for (auto [from, to] : roads) shape.oneWayRoads += ground[to] && !roads.count({to, from});
    if (const enemyMastermind* enemy = s.world.findComponent<enemyMastermind>()) {
        shape.waves = enemy->useNewWave;
        shape.enemyCheckPeriod = enemy->checkPeriod;
        shape.enemyWildChance = enemy->chanceForWildSelection;
    }
    return shape;
}

// Sums over all 21 levels, so single levels may have no one-way road at all.
TEST(CampaignDifficulty, SomeRoadsOnlyGoOneWay) {
    int oneWay = 0;
    for (const std::string& name : allLevelNames()) oneWay += shapeOf(name).oneWayRoads;
    EXPECT_GE(oneWay, 5);
}

// Compares each level with the one before it in the same campaign. Equal values pass, so
// difficulty may pause but never drop: base counts must not fall, and the enemy's check period and
// wild chance must not rise.
TEST(CampaignDifficulty, EachCampaignStartsSmallAndGrowsHarder) {
    for (const char* campaign : {"One", "Two"}) {
        SCOPED_TRACE(campaign);
        std::vector<LevelShape> levels;
        for (int n = 1; n <= levelsPerCampaign; ++n)
            levels.push_back(shapeOf(std::string("Campaign") + campaign + "_Level_" + std::to_string(n)));
        const LevelShape& first = levels.front();
        EXPECT_GE(first.bases, 4);
        EXPECT_LE(first.bases, 5);
        EXPECT_EQ(first.aerialBases, 0);
        EXPECT_FALSE(first.outlanders);
        EXPECT_FALSE(first.waves);
        EXPECT_GE(levels.back().bases, 14);
        EXPECT_LE(levels.back().bases, 16);

        int outlanderLevels = 0, waveLevels = 0;
        for (size_t i = 0; i < levels.size(); ++i) {
            SCOPED_TRACE("level " + std::to_string(i + 1));
            outlanderLevels += levels[i].outlanders;
            waveLevels += levels[i].waves;
            // Indexes 0 to 2 are levels 1 to 3.
            if (i < 3) {
                EXPECT_FALSE(levels[i].waves) << "waves belong to the later levels";
            }
            // The first level has no predecessor to compare with.
            if (i > 0) {
                EXPECT_GE(levels[i].bases, levels[i - 1].bases);
                EXPECT_LE(levels[i].enemyCheckPeriod, levels[i - 1].enemyCheckPeriod);
                EXPECT_LE(levels[i].enemyWildChance, levels[i - 1].enemyWildChance);
            }
        }
        EXPECT_GE(outlanderLevels, 3);
        EXPECT_GE(waveLevels, 3);
        EXPECT_TRUE(levels.back().waves);
        // Index 2 is level 3; one aerial base or one base fortified above 1 is enough.
        EXPECT_GT(levels[2].aerialBases + levels[2].fortifiedBases, 0) << "aerial bases and forts come early";
    }
    // Pairs levels of the same number across the campaigns: level 4 of Two is held against level 4
    // of One, not against the end of campaign One. Equal values pass here as well.
    for (int n = 1; n <= levelsPerCampaign; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        LevelShape one = shapeOf("CampaignOne_Level_" + std::to_string(n));
        LevelShape two = shapeOf("CampaignTwo_Level_" + std::to_string(n));
        EXPECT_LE(two.enemyCheckPeriod, one.enemyCheckPeriod) << "the second campaign's enemy decides faster";
        EXPECT_LE(two.enemyWildChance, one.enemyWildChance);
    }
}

}  // namespace
}  // namespace crown
