// The navigation mesh built from a scene's walkable ground, its obstacles, and the agents that walk it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

// Each simulated frame advances by this fixed step, so the tests don't depend on real time.
constexpr float frame = 1.0f / 60.0f;
constexpr const char* noMeshPrefix = "Navigation: no navigation mesh: ";

// Leaves out height, because the mesh follows the ground only roughly; the tests allow 0.3 m of
// height where they ask for 0.01 m sideways.
float horizontalDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Sums the legs starting at `from`, so it works whether or not the corners repeat the start: a
// corner equal to it adds 0.
float pathLength(Vec3 from, const std::vector<Vec3>& corners) {
    float length = 0;
    for (Vec3 c : corners) {
        length += distance(from, c);
        from = c;
    }
    return length;
}

int linesStartingWith(const LogCapture& log, std::string_view prefix) {
    int n = 0;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix without scanning the line.
    for (const std::string& line : log.lines) n += line.rfind(prefix, 0) == 0;
    return n;
}

// The members are built in the order written, so the assets exist before the world that takes them
// and outlive it. Tests place entities first and then call buildFromScene, because colliders added
// after the build don't become obstacles.
class NavWorld : public ::testing::Test {
protected:
    Assets assets{(std::filesystem::temp_directory_path() / "crown-nav-test-no-assets").string()};
    World world{assets};
    LogCapture log;

    NavigationSystem& nav() { return world.navigation(); }

    // A flat square of ground, `size` metres wide, centred on the origin.
    Entity* flatGround(float size = 40) {
        Entity* g = world.createEntity("Ground");
        // The tag is what makes this ground: a scene with colliders but without this tag builds no
        // mesh.
        g->setTag(std::string(NavigationSystem::groundTag));
        g->add<PlaneCollider>()->size = {size, size};
        return g;
    }

    // The position is the middle of the box, so a wall standing on ground at height 0 needs half
    // its height as y: 1.5 for a height of 3.
    Entity* wall(const char* name, Vec3 centre, Vec3 size, const char* tag = "Enemy Castle") {
        Entity* w = world.createEntity(name);
        w->setTag(tag);
        w->setPosition(centre);
        w->add<BoxCollider>()->size = size;
        return w;
    }

    // With the default stopping distance of 0 the agent walks to the point itself. It can be made
    // before the mesh exists; a destination is accepted once the build has succeeded.
    NavMeshAgent* agent(const char* name, Vec3 at, float stoppingDistance = 0) {
        Entity* e = world.createEntity(name);
        e->setPosition(at);
        NavMeshAgent* a = e->add<NavMeshAgent>();
        a->stoppingDistance = stoppingDistance;
        return a;
    }

    void run(float seconds) {
        // Runs whole frames until the time is used up. The sum is a float, so rounding may add a
        // frame and callers shouldn't count on an exact number.
        for (float t = 0; t < seconds; t += frame) world.runFrame(frame);
    }
};

// ---- The mesh ---------------------------------------------------------------------------------------------

struct GroundCase {
    const char* name;
    void (*make)(World&);
    Vec3 probe;          // a point above the ground
    float groundHeight;  // where the mesh is under it
};

void planeGround(World& w) {
    Entity* g = w.createEntity("Plane ground");
    g->setTag(std::string(NavigationSystem::groundTag));
    g->setPosition({0, 2, 0});
    g->add<PlaneCollider>()->size = {30, 30};
}

void boxGround(World& w) {
    Entity* g = w.createEntity("Box ground");
    g->setTag(std::string(NavigationSystem::groundTag));
    // The box is 1 m high and centred at -0.5, which puts its top, the walkable side, at 0.
    g->setPosition({0, -0.5f, 0});
    g->add<BoxCollider>()->size = {30, 1, 30};
}

// A slope rising 1 m every 4 m along x, wound downwards as some generators do.
void meshGround(World& w) {
    Entity* g = w.createEntity("Mesh ground");
    g->setTag(std::string(NavigationSystem::groundTag));
    auto* m = g->add<MeshCollider>();
    // Height is a quarter of x: 15 / 4 = 3.75 at the edge, and 1 at the probe's x of 4.
    m->vertices = {{-15, -3.75f, -15}, {15, 3.75f, -15}, {15, 3.75f, 15}, {-15, -3.75f, 15}};
    m->triangles = {0, 2, 1, 0, 3, 2};
}

TEST_F(NavWorld, WalkableGroundOfEachColliderKindBuildsAMeshAtItsHeight) {
    const GroundCase cases[] = {
        {"plane", planeGround, {3, 10, 4}, 2.0f},
        {"box top", boxGround, {3, 10, 4}, 0.0f},
        {"sloped mesh", meshGround, {4, 10, 4}, 1.0f},
    };
    for (const GroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        Assets none{assets.root()};
        // A fresh world per case, so the ground of one case can't serve as the ground of the next.
        World w{none};
        c.make(w);
        ASSERT_TRUE(w.navigation().buildFromScene());
        EXPECT_GT(w.navigation().stats().polygons, 0);
        Vec3 onMesh;
        // Asks from half a metre above the expected ground; only x and z of the probe are used.
        ASSERT_TRUE(w.navigation().nearestPoint({c.probe.x, c.groundHeight + 0.5f, c.probe.z}, onMesh));
        EXPECT_NEAR(onMesh.y, c.groundHeight, 0.3f);
        EXPECT_NEAR(horizontalDistance(onMesh, c.probe), 0, 0.01f);
    }
}

// Each collider but the castle part breaks one condition for being an obstacle: the trigger has no
// solid volume, the falling thing has a Rigidbody, and the walker is an agent. The count of 1 and
// the free points below check this from two sides.
TEST_F(NavWorld, StaticCollidersAreCarvedOutButMovingOnesAndTriggersAreNot) {
    flatGround();
    wall("Castle part", {0, 1.5f, 0}, {4, 3, 4});
    Entity* trigger = wall("Trigger", {10, 1, 10}, {4, 2, 4}, "Untagged");
    trigger->get<BoxCollider>()->isTrigger = true;
    Entity* body = wall("Falling thing", {-10, 1, -10}, {4, 2, 4}, "Untagged");
    body->add<Rigidbody>();
    agent("Walker", {10, 0, -10});  // agents carry colliders of their own in the game; never obstacles
    world.find("Walker")->add<CapsuleCollider>();
    ASSERT_TRUE(nav().buildFromScene());
    EXPECT_EQ(nav().obstacleCount(), 1);

    Vec3 onMesh;
    // The centre of the part is no longer on the mesh, so the answer is a point on the rim of the
    // hole.
    ASSERT_TRUE(nav().nearestPoint({0, 0, 0}, onMesh));
    // Off the part's half width by the agent's radius, less what simplifying the outline may cut (0.4 m).
    EXPECT_GE(std::max(std::fabs(onMesh.x), std::fabs(onMesh.z)), 2.0f + 0.5f - 0.4f) << onMesh.x << " " << onMesh.z;
    // These are the middles of the three things that must not be carved out. If one were, the
    // nearest point would lie at its rim, well over 1 cm away.
    for (Vec3 free : {Vec3{10, 0, 10}, Vec3{-10, 0, -10}, Vec3{10, 0, -10}}) {
        ASSERT_TRUE(nav().nearestPoint(free, onMesh));
        EXPECT_NEAR(horizontalDistance(onMesh, free), 0, 0.01f);
    }
}

TEST_F(NavWorld, APathGoesAroundAnObstacle) {
    flatGround();
    wall("Wall", {0, 1.5f, 0}, {2, 3, 16});
    ASSERT_TRUE(nav().buildFromScene());
    std::vector<Vec3> corners;
    Vec3 from{-8, 0, 0}, to{8, 0, 0};
    ASSERT_TRUE(nav().findPath(from, to, corners));
    EXPECT_GE(corners.size(), 3u);
    // The straight line is 16 m. Going round an end of the wall at z = 8 takes at least 2 *
    // sqrt(49 + 64) + 2, about 23.3 m, so 20 m separates a detour from a path through the wall.
    EXPECT_GT(pathLength(from, corners), 16.0f + 4.0f);
    EXPECT_NEAR(horizontalDistance(corners.back(), to), 0, 0.01f);
}

TEST_F(NavWorld, ARemovedOrDestroyedObstacleOpensThePathAndLaterCollidersNeverBlock) {
    flatGround();
    // Walls from edge to edge cut the ground in two.
    Entity* first = wall("Castle gate", {-4, 1.5f, 0}, {2, 3, 41});
    // At 41 m the walls overhang the 40 m ground, so no gap is left at their ends. They make three
    // strips, and x = -12, 0 and 12 lie one in each.
    Entity* second = wall("Castle wall", {4, 1.5f, 0}, {2, 3, 41});
    ASSERT_TRUE(nav().buildFromScene());
    std::vector<Vec3> corners;
    EXPECT_FALSE(nav().findPath({-12, 0, 0}, {12, 0, 0}, corners));
    EXPECT_FALSE(nav().findPath({-12, 0, 0}, {0, 0, 0}, corners));

    EXPECT_TRUE(nav().removeObstacle(*first));
    EXPECT_FALSE(nav().removeObstacle(*first)) << "already gone";
    // Only the gate is gone: the middle strip can be reached, while the far one is still behind
    // the second wall.
    EXPECT_TRUE(nav().findPath({-12, 0, 0}, {0, 0, 0}, corners));
    EXPECT_FALSE(nav().findPath({-12, 0, 0}, {12, 0, 0}, corners));

    // The fallen part's pieces, spawned after the build, block nothing.
    wall("Castle gate fracture", {-4, 1.5f, 0}, {2, 3, 41}, "Untagged");
    // This obstacle goes by destroying its entity, without a call to removeObstacle. A frame runs
    // before the count is checked, by which time the navigation must have dropped it.
    world.destroy(second);
    world.runFrame(frame);
    EXPECT_EQ(nav().obstacleCount(), 0);
    EXPECT_TRUE(nav().findPath({-12, 0, 0}, {12, 0, 0}, corners));
}

TEST_F(NavWorld, RemovingTheObstaclesOfAParentTakesThoseOfItsChildren) {
    flatGround();
    Entity* castle = world.createEntity("Castle");
    Entity* part = wall("Tower", {5, 1.5f, 5}, {2, 3, 2});
    part->setParent(castle);
    wall("Other", {-5, 1.5f, -5}, {2, 3, 2});
    ASSERT_TRUE(nav().buildFromScene());
    ASSERT_EQ(nav().obstacleCount(), 2);
    // The castle has no collider of its own, so success here can only come from its child; the
    // unrelated wall has to remain.
    EXPECT_TRUE(nav().removeObstacle(*castle));
    EXPECT_EQ(nav().obstacleCount(), 1);
}

// Ground that is there but gives nothing: no mesh, one line saying why, and agents that stand without harm.
struct BrokenGroundCase {
    const char* name;
    void (*make)(Entity& ground);
    // Matched as a part of the line, so the text around it may change without breaking the case.
    const char* reason;  // what the line names
};

TEST_F(NavWorld, MalformedOrEmptyGroundGivesNoMeshAndOneClearLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The makers are plain function pointers, so their lambdas can't capture a local. A static
    // needs no capture and carries the value in.
    static float nanValue;
    nanValue = nan;
    const BrokenGroundCase cases[] = {
        {"no collider", [](Entity&) {}, "have no collider"},
        {"empty mesh", [](Entity& g) { g.add<MeshCollider>(); }, "gives no usable triangle"},
        {"indices past the vertices",
         [](Entity& g) {
             auto* m = g.add<MeshCollider>();
             m->vertices = {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}};
             // Three malformed groups: 7 is past the last vertex, -1 is negative, and the final 2,
             // 1 lacks a third index.
             m->triangles = {0, 1, 7, -1, 0, 1, 2, 1};
         },
         "gives no usable triangle (3 malformed)"},
        {"not a number",
         [](Entity& g) {
             auto* m = g.add<MeshCollider>();
             m->vertices = {{0, 0, 0}, {10, nanValue, 0}, {0, 0, 10}};
             m->triangles = {0, 1, 2};
         },
         "gives no usable triangle (1 malformed)"},
        {"flat to nothing",
         [](Entity& g) {
             g.add<PlaneCollider>()->size = {0, 0};
         },
         "gives no usable triangle"},
        {"only round shapes", [](Entity& g) { g.add<SphereCollider>(); }, "gives no usable triangle"},
        {"a wall, no floor",
         [](Entity& g) {
             auto* m = g.add<MeshCollider>();
             // The triangles are well formed but stand upright, so they pass the usable check and
             // fail the later one for walkable ground, with another reason.
             m->vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
             m->triangles = {0, 1, 2, 0, 2, 3};
         },
         "nothing on the ground is walkable"},
    };
    for (const BrokenGroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        Assets none{assets.root()};
        World w{none};
        // A capture per case, so the count of one line isn't mixed with the lines of earlier
        // cases.
        LogCapture lines;
        Entity* g = w.createEntity("Ground");
        g->setTag(std::string(NavigationSystem::groundTag));
        c.make(*g);
        Entity* e = w.createEntity("Walker");
        e->setPosition({1, 0, 1});
        NavMeshAgent* a = e->add<NavMeshAgent>();
        EXPECT_FALSE(w.navigation().buildFromScene());
        EXPECT_FALSE(w.navigation().hasMesh());
        // ASSERT is needed here, as the checks below read the first line and would index an empty
        // list without it.
        ASSERT_EQ(linesStartingWith(lines, noMeshPrefix), 1) << (lines.lines.empty() ? "" : lines.lines[0]);
        EXPECT_EQ(lines.lines.size(), 1u) << lines.lines.back();
        EXPECT_NE(lines.lines[0].find(c.reason), std::string::npos) << lines.lines[0];
        EXPECT_FALSE(a->setDestination({5, 0, 5}));
        for (int i = 0; i < 10; ++i) w.runFrame(frame);
        // Exact comparison: without a mesh the agent must not be moved at all, not even by a small
        // drop or rounding.
        EXPECT_EQ(e->position(), (Vec3{1, 0, 1}));
        EXPECT_FALSE(a->isOnNavMesh());
    }
}

TEST_F(NavWorld, AScenesWithoutGroundBuildsNothingAndSaysNothing) {
    wall("Base", {0, 0, 0}, {2, 2, 2}, "Base");
    agent("Walker", {0, 0, 0});
    EXPECT_FALSE(nav().buildFromScene());
    // A scene without ground is a normal case and stays silent, unlike ground that gives no mesh.
    // The message after << is evaluated only on failure, when a first line exists.
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
    run(0.1f);
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
}

TEST_F(NavWorld, ASceneLoadBuildsTheMeshOfItsGround) {
    // The process id keeps test runs that happen at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("crown-nav-scene-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the load reads it.
    std::ofstream(dir / "battle.json") << R"({"entities": [
      {"name": "Ground", "tag": "Battle ground",
       "components": [{"type": "PlaneCollider", "fields": {"size": [20, 20]}}]},
      {"name": "Walker", "position": [-5, 0, 0],
       "components": [{"type": "NavMeshAgent", "fields": {"speed": 4, "stoppingDistance": 0.5}}]}
    ]})";
    std::ofstream(dir / "campaign.json") << R"({"entities": [
      {"name": "Base", "tag": "Base", "components": [{"type": "BoxCollider", "fields": {}}]}
    ]})";
    std::string error;
    ASSERT_TRUE(world.loadSceneFileNow((dir / "battle.json").string(), error)) << error;
    // Nothing here calls buildFromScene; the load itself must have built the mesh.
    EXPECT_TRUE(nav().hasMesh());
    NavMeshAgent* a = world.find("Walker")->get<NavMeshAgent>();
    EXPECT_EQ(a->speed, 4);
    ASSERT_TRUE(a->setDestination({5, 0, 0}));
    // 10 m at 4 m/s takes 2.5 s, which leaves time in the 4 s for starting and braking.
    run(4);
    EXPECT_LE(horizontalDistance(world.find("Walker")->position(), {5, 0, 0}), 0.5f + 0.05f);

    ASSERT_TRUE(world.loadSceneFileNow((dir / "campaign.json").string(), error)) << error;
    // The second scene has no ground, so the mesh of the first must be dropped and not kept, and
    // without a line in the log.
    EXPECT_FALSE(nav().hasMesh());
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
    std::filesystem::remove_all(dir);
}

// ---- Agents -----------------------------------------------------------------------------------------------

TEST_F(NavWorld, AnAgentWalksAroundAnObstacleAndStopsWithinItsStoppingDistance) {
    flatGround();
    const Vec3 wallCentre{0, 1.5f, 0}, wallSize{2, 3, 16};
    wall("Wall", wallCentre, wallSize);
    NavMeshAgent* a = agent("Walker", {-8, 0, 0}, 1.5f);
    ASSERT_TRUE(nav().buildFromScene());
    const Vec3 goal{8, 0, 0};
    ASSERT_TRUE(a->setDestination(goal));
    Entity& e = a->entity();
    bool enteredWall = false, moved = false;
    for (int i = 0; i < 60 * 20; ++i) {
        world.runFrame(frame);
        Vec3 p = e.position();
        // Looks at each frame, because an agent cutting a corner would be inside only briefly and
        // its end position would not show it. It tests the agent's centre against the wall itself,
        // without adding the agent's radius.
        enteredWall |= std::fabs(p.x - wallCentre.x) < wallSize.x / 2 && std::fabs(p.z - wallCentre.z) < wallSize.z / 2;
        if (a->velocity().length() > 0.1f) {
            moved = true;
            // The cap applies to each moving frame; the slack is for float rounding.
            EXPECT_LE(a->velocity().length(), a->speed + 0.01f);
        }
    }
    EXPECT_TRUE(moved);
    EXPECT_FALSE(enteredWall);
    // Together with the next line this sets a band of 1 to 1.55 m from the goal: close enough to
    // count as arrived, but not walked on to the point.
    EXPECT_LE(horizontalDistance(e.position(), goal), 1.5f + 0.05f);
    EXPECT_GT(horizontalDistance(e.position(), goal), 1.0f) << "holds at its stopping distance, not on the point";
    EXPECT_LE(a->remainingDistance(), 1.5f + 0.05f);
    EXPECT_LT(a->velocity().length(), 0.05f);
}

// An agent holding at its stopping distance whose destination ends up just beyond it, by a small move of the
// destination or a shorter stopping distance, walks in again: a caller that acts once within reach must never
// wait on an agent that stands just outside it.
struct BeyondReachCase {
    const char* name;
    float destinationMove;  // metres the destination moves away from the agent while it holds
    float stoppingAfter;    // the stopping distance from then on
};

// The test library finds this function by the type of its argument and prints the name of a case
// instead of its raw bytes.
void PrintTo(const BeyondReachCase& c, std::ostream* os) {
    *os << c.name;
}

// NavWorld already brings in the test base class, so only the parameter interface is added; TEST_P
// needs both.
class HeldBeyondReach : public NavWorld, public ::testing::WithParamInterface<BeyondReachCase> {};

TEST_P(HeldBeyondReach, WalksBackWithinItsStoppingDistance) {
    const BeyondReachCase& c = GetParam();
    // The agent starts 5 cm inside its reach, so it has no reason to walk, and a small change is
    // enough to put it outside.
    constexpr float stopping = 1.5f, heldAt = 1.45f;
    flatGround();
    const Vec3 goal{0, 0, 0};
    NavMeshAgent* a = agent("Walker", {-heldAt, 0, 0}, stopping);
    ASSERT_TRUE(nav().buildFromScene());
    ASSERT_TRUE(a->setDestination(goal));
    run(0.5f);
    Entity& e = a->entity();
    ASSERT_NEAR(horizontalDistance(e.position(), goal), heldAt, 0.01f) << "already within reach: it holds";

    // The agent stands at negative x, so moving the goal towards positive x widens the gap: 1.45 +
    // 0.08 = 1.53, just past 1.5.
    const Vec3 moved = goal + Vec3{c.destinationMove, 0, 0};
    a->stoppingDistance = c.stoppingAfter;
    a->setDestination(moved);
    // Guards the table: a case that left the agent within reach would pass below without testing
    // anything. With both changes at once, 1.5 against 1.42 still qualifies.
    ASSERT_GT(horizontalDistance(e.position(), moved), c.stoppingAfter) << "the case must put it beyond reach";
    run(2);
    // No slack, unlike in the walking test above: a caller comparing with the stopping distance
    // would wait forever on an agent a centimetre outside it.
    EXPECT_LE(horizontalDistance(e.position(), moved), c.stoppingAfter);
    EXPECT_LE(a->remainingDistance(), c.stoppingAfter);
    EXPECT_LT(a->velocity().length(), 0.05f) << "and holds there again";
}

// The names become part of the test names, so they must be unique and made of letters and digits,
// without spaces.
INSTANTIATE_TEST_SUITE_P(NavWorld, HeldBeyondReach,
                         ::testing::Values(BeyondReachCase{"DestinationMovedLessThanTheReplanDistance", 0.08f, 1.5f},
                                           BeyondReachCase{"DestinationMovedPastTheReplanDistance", 0.2f, 1.5f},
                                           BeyondReachCase{"StoppingDistanceShortened", 0, 1.4f},
                                           BeyondReachCase{"BothAtOnce", 0.05f, 1.42f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The last stretch to an agent that stands where the walker is going: the crowd's avoidance must not keep the
// walker off the very neighbour it walks to.
TEST_F(NavWorld, AnAgentClosesInOnAStandingAgentThatIsItsDestination) {
    flatGround();
    NavMeshAgent* standing = agent("Standing", {0, 0, 0});
    // Starts 10 cm outside its stopping distance, so only a short step is missing, and it leads
    // straight at the other agent.
    NavMeshAgent* walker = agent("Walker", {-1.6f, 0, 0}, 1.5f);
    ASSERT_TRUE(nav().buildFromScene());
    run(0.1f);
    for (int i = 0; i < 120; ++i) {
        // Set again each frame from the current position, as a pursuer would do, so repeating
        // nearly the same destination must not hold up the walk.
        walker->setDestination(standing->entity().position());
        world.runFrame(frame);
    }
    EXPECT_LE(horizontalDistance(walker->entity().position(), standing->entity().position()), 1.5f);
}

TEST_F(NavWorld, RemainingDistanceFollowsThePathNotTheStraightLine) {
    flatGround();
    wall("Wall", {0, 1.5f, 0}, {2, 3, 16});
    NavMeshAgent* a = agent("Walker", {-8, 0, 0});
    ASSERT_TRUE(nav().buildFromScene());
    EXPECT_EQ(a->remainingDistance(), 0) << "no destination yet";
    ASSERT_TRUE(a->setDestination({8, 0, 0}));
    run(0.2f);
    // After 0.2 s the agent is still near its start. The straight line is at most about 16 m and
    // the way round over 23 m, so a value above 20 can only be the path.
    EXPECT_GT(a->remainingDistance(), 16.0f + 4.0f);
}

TEST_F(NavWorld, ADestinationOffTheMeshSnapsToItsNearestPoint) {
    flatGround(20);
    NavMeshAgent* a = agent("Walker", {0, 0, 0});
    ASSERT_TRUE(nav().buildFromScene());
    // The target is 20 m past the edge of the ground and 6 m above it; its z of 2 is over the
    // ground and so must be kept.
    ASSERT_TRUE(a->setDestination({30, 6, 2}));
    Vec3 d = a->destination();
    EXPECT_NEAR(d.y, 0, 0.3f);
    EXPECT_NEAR(d.z, 2, 0.01f);
    // The ground ends at x = 10 and the mesh may stop somewhat short of it, so the point has to
    // lie in the last metre.
    EXPECT_GT(d.x, 9.0f);
    EXPECT_LE(d.x, 10.0f);
    run(5);
    // The crowd's avoidance keeps an agent its radius off the mesh's edge.
    EXPECT_LE(horizontalDistance(a->entity().position(), d), a->radius + 0.1f);
    EXPECT_FALSE(a->setDestination({500, 0, 0})) << "beyond any reach";
    // A refused destination leaves the earlier one in force, with exactly the same value.
    EXPECT_EQ(a->destination(), d);
}

TEST_F(NavWorld, AStoppedAgentStandsUntilReleased) {
    flatGround();
    NavMeshAgent* a = agent("Walker", {-8, 0, 0});
    ASSERT_TRUE(nav().buildFromScene());
    a->setDestination({8, 0, 0});
    // Stopped after the destination is set, so the destination must be kept: the release below
    // starts the walk without setting it again.
    a->stop();
    run(1);
    EXPECT_NEAR(a->entity().position().x, -8, 0.01f);
    a->release();
    run(1);
    EXPECT_GT(a->entity().position().x, -7.0f);
    a->stop();
    // A walking agent needs time to brake, so the held position is read only after this second.
    run(1);
    float held = a->entity().position().x;
    run(1);
    EXPECT_NEAR(a->entity().position().x, held, 0.01f) << "stopped agents brake and stand";
    EXPECT_TRUE(a->isStopped());
}

TEST_F(NavWorld, TimeScaleZeroFreezesAgents) {
    flatGround();
    NavMeshAgent* a = agent("Walker", {-8, 0, 0});
    ASSERT_TRUE(nav().buildFromScene());
    a->setDestination({8, 0, 0});
    run(0.5f);
    Vec3 before = a->entity().position();
    world.time.timeScale = 0;
    // These frames still pass a full step; only the time scale keeps it from reaching the agents,
    // hence the exact comparison.
    run(2);
    EXPECT_EQ(a->entity().position(), before);
    world.time.timeScale = 1;
    run(0.5f);
    // The walk goes on by itself, so the freeze must not have dropped the destination.
    EXPECT_GT(a->entity().position().x, before.x + 0.5f);
}

TEST_F(NavWorld, TheCrowdRefusesAgentsPastItsMaximumAndSaysSoOnce) {
    flatGround();
    // Set before the build; the crowd then holds two of the three agents.
    nav().setMaxAgents(2);
    NavMeshAgent* a = agent("First", {-8, 0, -4});
    NavMeshAgent* b = agent("Second", {-8, 0, 0});
    NavMeshAgent* c = agent("Third", {-8, 0, 4});
    ASSERT_TRUE(nav().buildFromScene());
    // The refused agent gets a destination as well: setting one depends on the mesh, not on a
    // place in the crowd.
    for (NavMeshAgent* x : {a, b, c}) EXPECT_TRUE(x->setDestination(x->entity().position() + Vec3{10, 0, 0}));
    run(2);
    // The third agent stays refused for all of the 2 s, so a line per frame would show up as a
    // count far above 1.
    EXPECT_EQ(log.count("Navigation: the crowd is full (2 agents); \"Third\" stands still"), 1);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_FALSE(c->isOnNavMesh());
    EXPECT_GT(a->entity().position().x, -6.0f);
    EXPECT_EQ(c->entity().position(), (Vec3{-8, 0, 4}));
    EXPECT_EQ(c->velocity(), Vec3{});
    // From x = -8 to 2 is 10 m. The path is known even though the agent isn't in the crowd and
    // doesn't move.
    EXPECT_NEAR(c->remainingDistance(), 10, 0.01f);
    EXPECT_EQ(nav().crowdAgentCount(), 2);

    // Room made by a departure lets the refused agent in.
    world.destroy(&a->entity());
    run(1);
    EXPECT_TRUE(c->isOnNavMesh());
    EXPECT_GT(c->entity().position().x, -7.5f);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(NavWorld, AnAgentMovedByHandWalksOnFromThere) {
    flatGround();
    NavMeshAgent* a = agent("Walker", {-8, 0, 0});
    ASSERT_TRUE(nav().buildFromScene());
    a->setDestination({8, 0, 8});
    run(0.5f);
    // Put elsewhere in the middle of a walk. The checks need the agent to go on from here instead
    // of being pulled back to where the crowd last had it.
    a->entity().setPosition({6, 0, 6});
    run(0.1f);
    EXPECT_LT(horizontalDistance(a->entity().position(), {6, 0, 6}), 0.5f);
    run(3);
    // The rest of the way is about 2.8 m, and with a stopping distance of 0 it has to end on the
    // goal itself.
    EXPECT_LT(horizontalDistance(a->entity().position(), {8, 0, 8}), 0.1f);
}

TEST_F(NavWorld, AnAgentTurnsToFaceWhereItWalks) {
    flatGround();
    NavMeshAgent* a = agent("Walker", {0, 0, 0});
    ASSERT_TRUE(nav().buildFromScene());
    a->setDestination({10, 0, 0});
    run(1.5f);
    Vec3 f = a->entity().forward();
    // Walking along +x is a yaw of 90. The slack of 0.05 allows the turn to be about 18 degrees
    // short, and the next check rules out any tilt.
    EXPECT_NEAR(f.x, 1, 0.05f);
    EXPECT_NEAR(f.y, 0, 0.01f);
}

}  // namespace
}  // namespace crown
