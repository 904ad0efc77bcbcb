// Campaign costs: whole levels played by the campaign bot, a crowded field of marching columns, and the memory
// one column takes. Heap traffic is counted by replacing the global allocator in this executable. The game's
// log is on (every line is built and handed to a sink) but the sink drops the lines.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "campaign/baseManager.h"
#include "campaign/campaignBot.h"
#include "campaign/gameManager.h"
#include "campaign/globalTouchManager.h"
#include "campaign/troopMover.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/random/random.h"
#include "platform/scene/assets.h"
#include "platform/scene/sceneLoader.h"
#include "summaryReporter.h"

namespace {

using crown::Entity;
using crown::Vec3;

// Step handed to runFrame for each frame, so game time advances by a fixed amount however long a
// frame takes on the wall clock.
constexpr float frameSeconds = 1.0f / 60;
// Used to turn game time into a number of physics ticks and as the step movementStep sets by hand.
// At 60 frames a second it makes about 0.83 ticks a frame (0.01667 / 0.02).
constexpr double physicsStep = 0.02;
constexpr double twentyMinutes = 20 * 60;
// Each world below is seeded with this before its scene loads, so that repeated runs draw the same
// random numbers and can be compared.
constexpr uint64_t levelSeed = 1;

// ---- 1. Whole levels --------------------------------------------------------------------------------------

struct LevelRun {
    double gameSeconds = 0;
    // Covers reading the assets, building the world, loading and playing. Stays 0 when the scene
    // fails to load.
    double wallSeconds = 0;
    // The game's winOrLose text, "UNDECIDED", or a text starting with "load error", a prefix that
    // wholeLevel tests for.
    std::string result;
};

// Loads a level and lets the bot play it until the match is decided (or for twenty minutes, or for all of
// `seconds` when `untilDecided` is off), timing load and play.
LevelRun playLevel(const std::string& name, bool untilDecided, double seconds = twentyMinutes) {
    auto started = std::chrono::steady_clock::now();
    crown::Assets assets(CROWN_SOURCE_ASSETS);
    // Declared before the world that is given its address, so it is destroyed after it.
    crown::MemoryPreferenceStore prefs;
    crown::World world(assets);
    world.setPreferenceStore(&prefs);
    world.random.seed(levelSeed);
    LevelRun run;
    std::string error;
    if (!world.loadSceneNow(name, error)) {
        run.result = "load error: " + error;
        return run;
    }
    crown::CampaignBot bot(world);
    world.setInputSource(&bot);
    // The finished flag is static, so it is read without looking up the manager entity. With
    // `untilDecided` off it is ignored and time alone ends the loop. Time is checked before each
    // frame, so play may run past `seconds` by up to one frame.
    while (world.time.timeSinceLevelLoad() < seconds && !(untilDecided && gameManager::GameIsFinished))
        world.runFrame(frameSeconds);
    // The bot is declared after the world and so destroyed first; the world must not keep a
    // pointer to it.
    world.setInputSource(nullptr);
    run.gameSeconds = world.time.timeSinceLevelLoad();
    run.result = gameManager::GameIsFinished ? gameManager::winOrLose : "UNDECIDED";
    // Taken before the world is destroyed, so the teardown is not part of this figure.
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return run;
}

// Gives 21 names: ten levels of each of two campaigns and the endless one. main registers a
// benchmark for each.
std::vector<std::string> campaignLevels() {
    std::vector<std::string> names;
    for (const char* campaign : {"One", "Two"})
        for (int n = 1; n <= 10; ++n)
            names.push_back("Campaign" + std::string(campaign) + "_Level_" + std::to_string(n));
    names.push_back("endless-01");
    return names;
}

// Plays the level once per iteration and reports its own figures as counters, from the times
// playLevel took rather than the library's timer.
void wholeLevel(benchmark::State& state, const std::string& name, bool untilDecided) {
    double game = 0, wall = 0;
    std::string result;
    for (auto _ : state) {
        LevelRun run = playLevel(name, untilDecided);
        // A failed load ends the benchmark here, before any counter is set.
        if (run.result.rfind("load error", 0) == 0) return state.SkipWithError(run.result.c_str());
        game += run.gameSeconds;
        wall += run.wallSeconds;
        result = run.result;
    }
    auto runs = static_cast<double>(state.iterations());
    // The average length of one match, while gamePerWall divides the totals. Two runs of 300 game
    // seconds taking 0.2 s and 0.3 s give 300 here and 600 / 0.5 = 1200 there.
    state.counters["gameSeconds"] = game / runs;
    state.counters["gamePerWall"] = wall > 0 ? game / wall : 0;
    // Judged by the last iteration alone, since `result` is overwritten by each run.
    state.counters["won"] = result == "WIN" ? 1 : 0;
}

// The bot's own heap traffic in a running match: each of its input calls counted apart from the frame around it.
class CountingBot final : public crown::InputSource {
public:
    explicit CountingBot(crown::World& world) : bot(world) {}
    // The real bot plays whether or not counting is on; the switch decides only if the difference
    // is added. The difference covers everything allocated between the two snapshots.
    void fill(crown::InputState& state, crown::World& world) override {
        AllocSnapshot before = allocNow();
        bot.fill(state, world);
        if (counting) allocations += allocNow().count - before.count;
    }
    crown::CampaignBot bot;
    bool counting = false;
    // Grows for as long as counting is on and is never reset here, so a caller wanting one frame's
    // share subtracts an earlier reading.
    uint64_t allocations = 0;
};

// Frames before counting starts: the bot reads the map and sizes its buffers on its first plans.
constexpr int botWarmUpFrames = 120;

// Plays a match to its end and divides two allocation counts by its frames: what CountingBot saw
// inside the input calls, and everything the frames allocated, the bot included.
void botAllocations(benchmark::State& state, const std::string& name) {
    double botPerFrame = 0, framePerFrame = 0;
    for (auto _ : state) {
        crown::Assets assets(CROWN_SOURCE_ASSETS);
        crown::MemoryPreferenceStore prefs;
        crown::World world(assets);
        world.setPreferenceStore(&prefs);
        world.random.seed(levelSeed);
        std::string error;
        if (!world.loadSceneNow(name, error)) return state.SkipWithError(error.c_str());
        CountingBot bot(world);
        world.setInputSource(&bot);
        for (int f = 0; f < botWarmUpFrames; ++f) world.runFrame(frameSeconds);
        // Switched on together with the snapshot below, so that both figures cover the same
        // frames.
        bot.counting = true;
        AllocSnapshot before = allocNow();
        uint64_t frames = 0;
        // The frames are counted as they run because the length of the match is not known
        // beforehand.
        for (; !gameManager::GameIsFinished && world.time.timeSinceLevelLoad() < twentyMinutes; ++frames)
            world.runFrame(frameSeconds);
        AllocSnapshot after = allocNow();
        world.setInputSource(nullptr);
        // No frames are counted if the match was decided during the warm-up; the figure is then 0
        // instead of a division by zero.
        botPerFrame = frames ? static_cast<double>(bot.allocations) / static_cast<double>(frames) : 0;
        framePerFrame = frames ? static_cast<double>(after.count - before.count) / static_cast<double>(frames) : 0;
    }
    state.counters["botAllocsPerFrame"] = botPerFrame;
    state.counters["allocsPerFrame"] = framePerFrame;
}

// Game seconds played before timing and counting begin, so the start of the match does not weigh
// on the per-frame figures.
constexpr double matchWarmUpSeconds = 5;
constexpr int matchFrames = 1800;  // half a game minute, before the bot has won

// Frames of a level in play with the bot tapping. Frames in which nothing was spawned show what the engine
// and the game allocate on their own; spawning columns is measured below.
void matchFrames_(benchmark::State& state, const std::string& name) {
    // Sums over all iterations: `total` has every allocation of the measured frames, `bot` the
    // part made in input calls, and `quiet` what is left in frames without a net gain of entities.
    uint64_t total = 0, bot = 0, quiet = 0, quietFrames = 0, frames = 0;
    for (auto _ : state) {
        // Loading and warm-up are kept off the clock; timing resumes right before the measured
        // frames.
        state.PauseTiming();
        crown::Assets assets(CROWN_SOURCE_ASSETS);
        crown::MemoryPreferenceStore prefs;
        crown::World world(assets);
        world.setPreferenceStore(&prefs);
        world.random.seed(levelSeed);
        std::string error;
        if (!world.loadSceneNow(name, error)) return state.SkipWithError(error.c_str());
        CountingBot counted(world);
        world.setInputSource(&counted);
        while (world.time.timeSinceLevelLoad() < matchWarmUpSeconds) world.runFrame(frameSeconds);
        counted.counting = true;
        state.ResumeTiming();
        uint64_t start = allocNow().count;
        for (int f = 0; f < matchFrames && !gameManager::GameIsFinished; ++f) {
            // Read before the frame so that a rise in the count afterwards marks it as one that
            // spawned something.
            size_t entitiesBefore = world.entityCount();
            uint64_t mark = allocNow().count, botMark = counted.allocations;
            world.runFrame(frameSeconds);
            ++frames;
            // The net count decides. From 300 entities to 302 is a spawning frame, while 300 to
            // 300 or 299 is a quiet one.
            if (world.entityCount() <= entitiesBefore) {
                // The bot's share is taken off, leaving engine and game. If the frame allocated 12
                // blocks and the bot 4 of them, 8 are added.
                quiet += allocNow().count - mark - (counted.allocations - botMark);
                ++quietFrames;
            }
        }
        // Unlike `quiet`, this still holds the bot's allocations.
        total += allocNow().count - start;
        bot += counted.allocations;
        state.PauseTiming();
        world.setInputSource(nullptr);
        // The library's timer has to be running when an iteration ends and when the next one calls
        // PauseTiming.
        state.ResumeTiming();
    }
    // Gives 0 for an empty divisor, as when no frame was quiet.
    auto perFrame = [&](uint64_t n, uint64_t of) { return of ? static_cast<double>(n) / static_cast<double>(of) : 0; };
    state.counters["allocsPerFrame"] = perFrame(total, frames);
    state.counters["botAllocsPerFrame"] = perFrame(bot, frames);
    // Divided by the quiet frames, not by all of them, so a match with many spawns does not make
    // this figure look smaller.
    state.counters["quietAllocsPerFrame"] = perFrame(quiet, quietFrames);
    // A share, not a number: 1700 quiet frames of 1800 give 0.94.
    state.counters["quietFrames"] = perFrame(quietFrames, frames);
}

// ---- 2. A crowded field -----------------------------------------------------------------------------------

constexpr int fieldColumns = 20;
constexpr int fieldRows = 10;
constexpr float fieldSpacing = 3;
constexpr int routeCount = 24;
// Three crossings of the field, at one waypoint for each of its 20 columns.
constexpr int routeWaypoints = 60;

// Centres the grid on the origin: (0, 0) gives x -28.5, z -13.5 and (19, 9) gives x 28.5, z 13.5,
// inside the 80 by 40 background plane.
Vec3 gridPoint(int column, int row) {
    return {-28.5f + fieldSpacing * static_cast<float>(column), 0, -13.5f + fieldSpacing * static_cast<float>(row)};
}

// Writes a position as a JSON array with three decimals: the first grid point becomes [-28.500,
// 0.000, -13.500].
std::string vecText(Vec3 v) {
    char text[96];
    std::snprintf(text, sizeof text, "[%.3f, %.3f, %.3f]", v.x, v.y, v.z);
    return text;
}

// 200 bases on a grid, ground bases joined to their four neighbours by roads of three waypoints; both
// commanders deciding four times a second; and long winding routes that the benchmark's own columns walk, so
// that they stay on the field.
std::string crowdedFieldScene(bool commanders) {
    // The entity list is left open here. Each entity appended later brings its own leading comma,
    // so parts can be left out without breaking the JSON.
    std::string text = R"({"entities": [
  {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [0, 40, 0], "rotation": [90, 0, 0],
   "components": [{"type": "Camera", "fields": {"fieldOfView": 60}}]},
  {"id": "background", "name": "Background", "tag": "Deactivator", "position": [0, -0.05, 0],
   "components": [{"type": "PlaneCollider", "fields": {"size": [80, 40]}}]},
  {"id": "graph", "name": "___SceneGraph", "components": [{"type": "sceneGraph"}]},
  {"id": "touch", "name": "GlobalTouchManager", "tag": "GlobalTouchManager", "components": [{"type": "globalTouchManager"}]},
  {"id": "monitor", "name": "GameManager", "components": [{"type": "gameManager"}]})";
    // Without the two commanders nothing in this scene text sets up a mastermind, which
    // movementStep and the memory measurement use to keep to their own columns.
    if (commanders)
        text += R"(,
  {"id": "enemyAI", "name": "EnemyAI", "components": [{"type": "enemyMastermind", "fields": {
     "troops": "campaign/troops", "checkPeriod": 0.25, "chanceForWildSelection": 0.2}}]},
  {"id": "outlanderAI", "name": "OutlanderAI", "components": [{"type": "outlanderMastermind", "fields": {
     "troops": "campaign/troops", "checkPeriod": 0.25, "chanceForWildSelection": 0.2, "outlanderIsInTheScene": true}}]})";
    // Node ids count from 1, row by row: (0, 0) is 1, (19, 0) is 20 and (19, 9) is 200. Bases,
    // reach lists and road ids all take them from here and so agree.
    auto node = [](int c, int r) { return r * fieldColumns + c + 1; };
    for (int r = 0; r < fieldRows; ++r) {
        for (int c = 0; c < fieldColumns; ++c) {
            int id = node(c, r);
            // The left six columns are captured and the right six enemy. The eight between are
            // outlander in the first three rows and neutral below: 60, 60, 24 and 56 bases.
            const char* side = c < 6 ? "captured" : c >= 14 ? "enemy" : r < 3 ? "outlander" : "neutral";
            // Ids 9, 18 and so on up to 198, 22 bases in all. They get empty reach and path lists
            // and no roads of their own.
            bool aerial = id % 9 == 0;
            // `reach` and `paths` go inside the base's own fields, while `roads` holds whole
            // entities that can be written only after the base is closed.
            std::string reach, paths, roads;
            if (!aerial) {
                const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (auto& s : steps) {
                    int nc = c + s[0], nr = r + s[1];
                    // Neighbours beyond the edge are dropped, so a corner base has two roads and
                    // other edge bases three.
                    if (nc < 0 || nr < 0 || nc >= fieldColumns || nr >= fieldRows) continue;
                    int other = node(nc, nr);
                    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string.
                    std::string pathId = "p";
                    pathId.append(std::to_string(id)).append("_").append(std::to_string(other));
                    // This list and `paths` grow together, so entry i of one belongs to entry i of
                    // the other.
                    reach += (reach.empty() ? "" : ", ") + std::to_string(other);
                    paths += (paths.empty() ? "\"" : ", \"") + pathId + "\"";
                    Vec3 a = gridPoint(c, r), b = gridPoint(nc, nr);
                    // Each direction has a road of its own, for instance p1_2 and p2_1, when both
                    // ends are ground bases. The leading comma is for its place after the base.
                    roads += ",\n  {\"id\": \"" + pathId + "\", \"name\": \"Path\", \"components\": [{\"type\": " +
                             "\"pathManager\", \"fields\": {\"fromNodeID\": " + std::to_string(id) +
                             ", \"toNodeID\": " + std::to_string(other) + "}}], \"children\": [";
                    for (int k = 1; k <= 3; ++k) {
                        // The waypoints lie at one third, two thirds and the far end, so the last
                        // is the neighbour itself. From x -28.5 to -25.5 they are -27.5, -26.5 and
                        // -25.5. spawnRoadColumn finds its destination from that last one.
                        float t = static_cast<float>(k) / 3;
                        roads += std::string(k > 1 ? ", " : "") +
                                 "{\"name\": \"wp\", \"position\": " + vecText(a + (b - a) * t) + "}";
                    }
                    roads += "]}";
                }
            }
            // A base takes the campaign/base template and overrides the fields that differ. Its
            // path ids name road entities that follow it in the text.
            text += ",\n  {\"id\": \"b" + std::to_string(id) +
                    "\", \"template\": \"campaign/base\", \"position\": " + vecText(gridPoint(c, r)) +
                    ", \"components\": [{\"type\": \"baseManager\", \"fields\": {\"baseAlliance\": \"" + side +
                    "\", \"baseAppliance\": \"" + (aerial ? "aerial" : "ground") +
                    "\", \"nodeID\": " + std::to_string(id) + ", \"nodesInReach\": [" + reach +
                    "], \"pathsToNodesInReach\": [" + paths +
                    "], \"baseCapacity\": 100, \"baseStartingPopulation\": 40, \"baseProductionSpeed\": 1}}]}" + roads;
        }
    }
    // Routes are plain entities whose children are the waypoints in walking order. They are
    // separate from the roads and belong to no base.
    for (int k = 0; k < routeCount; ++k) {
        text += ",\n  {\"id\": \"route" + std::to_string(k) + "\", \"name\": \"Route\", \"children\": [";
        for (int w = 0; w < routeWaypoints; ++w) {
            // Back and forth across the field, one row further each time.
            int lap = w / fieldColumns;
            int along = w % fieldColumns;
            // Odd laps run backwards, so the walk turns at the edge: waypoint 19 is in column 19
            // of lap 0, and waypoint 20 is again in column 19, one row on.
            int c = lap % 2 == 0 ? along : fieldColumns - 1 - along;
            // Rows wrap around: route 9 starts in row 9 and makes its second lap in row 0. The
            // offset keeps waypoints beside the bases rather than on them.
            Vec3 p = gridPoint(c, (k + lap) % fieldRows) + Vec3{0.7f, 0, 0.9f};
            text += std::string(w ? ", " : "") + "{\"name\": \"wp\", \"position\": " + vecText(p) + "}";
        }
        text += "]}";
    }
    return text + "\n]}";
}

// Owns the world built from crowdedFieldScene and the columns put into it. Callers check `loaded`
// first, then keep the number of marching columns up with topUp, or send columns along the roads
// with spawnRoadColumn.
class CrowdedField {
public:
    explicit CrowdedField(bool commanders) : assets(CROWN_SOURCE_ASSETS), world(assets) {
        world.setPreferenceStore(&prefs);
        world.random.seed(levelSeed);
        std::vector<crown::LoadIssue> issues;
        loaded = crown::loadSceneText(world, crowdedFieldScene(commanders), "crowded field", issues);
        for (auto& issue : issues) std::fprintf(stderr, "crowded field: %s\n", issue.text().c_str());
        // Any reported issue counts as a failure, even when the loader itself succeeded, because a
        // field with parts missing would give figures for something else.
        loaded = loaded && issues.empty();
        world.findAllWithTag("Base", bases);
        for (int k = 0; k < routeCount; ++k) routes.push_back(world.findByFileId("route" + std::to_string(k)));
        // The field must have all 200 bases, since spawnColumn computes indices into them.
        // `routes.back()` being set shows that the last route was found.
        loaded = loaded && bases.size() == fieldColumns * fieldRows && routes.back();
    }

    // A column of the benchmark's: mostly ground columns on a winding route, some flying across the field.
    Entity* spawnColumn() {
        // Values 0 to 2 make a ground column and 3 a flying one, so about three in four walk.
        int pick = static_cast<int>(draws.range(0, 4));
        auto side = static_cast<troopMover::troopSide>(draws.range(0, 3));
        if (pick < 3) {
            Entity* route = routes[static_cast<size_t>(draws.range(0, routeCount))];
            // Scattered by up to 1 around the first waypoint in x and z, so columns on the same
            // route do not all start on one spot.
            Vec3 start = route->child(0)->position() + Vec3{draws.range(-1.0f, 1.0f), 0, draws.range(-1.0f, 1.0f)};
            Entity* e = world.spawn("campaign/troops", start, crown::Quat::identity());
            // Dereferenced without a test: the campaign/troops template has to carry a troopMover.
            troopMover& m = *e->get<troopMover>();
            m.pathToFollow = route;
            // The waypoint lies 0.7 and 0.9 off its grid point, a squared distance of 1.3. The
            // next nearest base is at 2.1² + 0.7² = 4.9, so the base of that grid point is chosen.
            m.destination = nearestBase(route->child(route->childCount() - 1)->position());
            // These columns are sent by no base, so the column itself serves as its start point.
            m.startPoint = e;
            m.troopAlliance = side;
            m.troopAppliance = troopMover::troopType::ground;
            m.troopPower = 5;
            m.speed = 1;
            return e;
        }
        int row = static_cast<int>(draws.range(0, fieldRows));
        // Starts 2 to the left of the first column of bases, at x -30.5.
        Entity* e = world.spawn("campaign/troops", gridPoint(0, row) - Vec3{2, 0, 0}, crown::Quat::identity());
        troopMover& m = *e->get<troopMover>();
        // Takes the bases to be in scene order, row by row: row 4 gives 4 * 20 + 19 = 99, the last
        // base of that row. The target row is drawn apart from the starting row, so flights cross
        // the field at a slant.
        m.destination = bases[static_cast<size_t>(draws.range(0, fieldRows)) * fieldColumns + fieldColumns - 1];
        m.startPoint = e;
        m.troopAlliance = side;
        m.troopAppliance = troopMover::troopType::aerial;
        m.troopPower = 5;
        m.speed = 2;
        return e;
    }

    // A column as a player's send makes one: from a ground base along one of its roads, named the same way.
    Entity* spawnRoadColumn() {
        // Draws again until a base with roads turns up. Only the 22 aerial bases have none, so
        // this ends soon; a scene without any roads would keep it looping forever.
        for (;;) {
            Entity* from = bases[static_cast<size_t>(draws.range(0, static_cast<int>(bases.size())))];
            baseManager& b = *from->get<baseManager>();
            if (b.pathsToNodesInReach.empty()) continue;
            // The first road leads to the right-hand neighbour, or to the left-hand one for a base
            // in the last column, following the order of `steps` in the scene text.
            Entity* road = b.pathsToNodesInReach.front().get();
            Entity* e = world.spawn("campaign/troops", from->position(), crown::Quat::identity());
            // The name has at least 19 characters, more than libstdc++ keeps inside a string, so
            // its heap block is part of what the memory measurement sees.
            e->setName("PlayerGroundTroop_" + std::to_string(draws.range(1, 10001)));
            troopMover& m = *e->get<troopMover>();
            m.destination = nearestBase(road->child(road->childCount() - 1)->position());
            m.startPoint = from;
            m.pathToFollow = road;
            m.troopAlliance = troopMover::troopSide::player;
            m.troopAppliance = troopMover::troopType::ground;
            m.troopPower = 5;
            m.speed = 1;
            return e;
        }
    }

    // Brings the benchmark's own columns back to `count` after some arrived.
    void topUp(int count) {
        // References to columns that are gone test false and are dropped first; otherwise they
        // would be counted as still marching. Nothing is removed if more than `count` remain.
        std::erase_if(mine, [](const crown::Ref<Entity>& r) { return !r; });
        while (static_cast<int>(mine.size()) < count) mine.emplace_back(spawnColumn());
    }

    // Counts by tag, so columns the commanders sent are included along with the benchmark's own.
    size_t columnsOnField() {
        world.findAllWithTag("Troop", scratch);
        return scratch.size();
    }

    // Declared ahead of `world`, as `prefs` is: the world is built from the assets and given the
    // store's address, and members are destroyed in reverse order.
    crown::Assets assets;
    crown::MemoryPreferenceStore prefs;
    crown::World world;
    bool loaded = false;
    std::vector<Entity*> bases;
    std::vector<Entity*> routes;
    // Held as references that can be tested, because a column may be gone after any frame.
    std::vector<crown::Ref<Entity>> mine;

private:
    // Looks at every base and compares squared distances, which order the same way as distances
    // and need no root. On a tie the earlier base stays; with no bases the result is null.
    Entity* nearestBase(Vec3 p) const {
        Entity* best = nullptr;
        float bestDistance = 0;
        for (Entity* b : bases) {
            float d = (b->position() - p).sqrLength();
            if (!best || d < bestDistance) {
                best = b;
                bestDistance = d;
            }
        }
        return best;
    }

    // A generator apart from the world's, so draws made by the game do not change which columns
    // the benchmark asks for.
    crown::Random draws{7};
    // Kept between calls so that its room can be used again by the next search.
    std::vector<Entity*> scratch;
};

// Half a game second at 60 frames a second.
constexpr int topUpEvery = 30;
constexpr int settleFrames = 10;

// One frame of the crowded field with `range(0)` of the benchmark's columns marching.
void crowdedFrame(benchmark::State& state) {
    // With commanders, so the frames include their decisions and the columns they send. The run
    // with 0 own columns measures that share for printSummary to subtract.
    CrowdedField field(true);
    if (!field.loaded) return state.SkipWithError("the crowded field did not load");
    const int count = static_cast<int>(state.range(0));
    field.topUp(count);
    for (int f = 0; f < settleFrames; ++f) field.world.runFrame(frameSeconds);
    double columns = 0;
    int samples = 0;
    int sinceTopUp = 0;
    const double startTime = field.world.time.time;
    AllocSnapshot before = allocNow();
    for (auto _ : state) {
        field.world.runFrame(frameSeconds);
        if (++sinceTopUp == topUpEvery) {
            state.PauseTiming();
            // Sampled before the top-up, so columns that arrived since the last one are missing
            // from the count, as they were from the frames just timed.
            columns += static_cast<double>(field.columnsOnField());
            ++samples;
            // Pausing stops the clock but not the allocation counter, so blocks allocated here are
            // part of allocsPerFrame.
            field.topUp(count);
            sinceTopUp = 0;
            state.ResumeTiming();
        }
    }
    AllocSnapshot after = allocNow();
    // A run shorter than 30 frames never reaches a top-up; the field as it stands at the end is
    // then the one sample.
    if (samples == 0) {
        columns = static_cast<double>(field.columnsOnField());
        samples = 1;
    }
    auto frames = static_cast<double>(state.iterations());
    // Whole physics steps passed on the game clock. From 0.1667 to 1.1667 that is 58 - 8 = 50
    // ticks for 60 frames. The tiny addition keeps a time that rounding left just under a multiple
    // of 0.02 from losing its tick.
    double ticks =
        std::floor((field.world.time.time + 1e-9) / physicsStep) - std::floor((startTime + 1e-9) / physicsStep);
    state.counters["columns"] = columns / samples;
    state.counters["physicsPerFrame"] = ticks / frames;
    state.counters["allocsPerFrame"] = static_cast<double>(after.count - before.count) / frames;
}
// printSummary looks these up by exact name, such as crowdedFrame/500, and uses the 0 run as its
// baseline. Fixing the iterations or the use of real time would add a suffix to the names.
BENCHMARK(crowdedFrame)->Arg(0)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The movement step alone, called directly on every marching column: what one physics tick costs a column.
void movementStep(benchmark::State& state) {
    CrowdedField field(false);
    if (!field.loaded) return state.SkipWithError("the crowded field did not load");
    const int count = static_cast<int>(state.range(0));
    field.topUp(count);
    // Whole frames run first, so that the columns are marching before their step is called by
    // hand.
    for (int f = 0; f < settleFrames; ++f) field.world.runFrame(frameSeconds);
    // Flying columns are left out so that the figure is for walking ones; the columns counter is
    // therefore below the number asked for.
    std::vector<troopMover*> movers;
    for (auto& r : field.mine)
        if (r && r->get<troopMover>()->troopAppliance == troopMover::troopType::ground)
            movers.push_back(r->get<troopMover>());
    // No frame runs in the loop below to set the time step, so it is set once to the length of a
    // physics tick.
    field.world.time.deltaTime = static_cast<float>(physicsStep);
    int64_t steps = 0;
    for (auto _ : state) {
        for (troopMover* m : movers) m->fixedUpdate();
        steps += static_cast<int64_t>(movers.size());
    }
    // Rate and invert together give seconds per step: 1,000,000 steps in 0.05 s are reported as
    // 5e-8, which the summary shows as 50 ns.
    state.counters["perColumn"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["columns"] = static_cast<double>(movers.size());
}
BENCHMARK(movementStep)->Arg(500)->Arg(4000)->Unit(benchmark::kMicrosecond);

// ---- 3. The memory of one column --------------------------------------------------------------------------

struct ColumnMemory {
    double liveBytes = 0;       // held once the columns march, malloc rounding and world list growth included
    double requestedBytes = 0;  // asked for through operator new while spawning and starting, freed or not
    // Calls to the allocator while spawning and starting, less those of the same number of quiet
    // frames.
    double blocks = 0;
    double entities = 0;
};

// Enough columns that costs paid once, such as a list growing, are spread thin in the average.
constexpr int memoryColumns = 1000;
constexpr int memoryFrames = 6;  // long enough for every column to have started and read its waypoints

// Columns on the roads of the field, as the bases send them, once they have started and read their waypoints.
ColumnMemory measureColumnMemory() {
    // Commanders would send columns of their own and blur the difference between the two
    // measurements.
    CrowdedField field(false);
    ColumnMemory m;
    // All figures stay 0, which the summary shows as a missed target because it asks for more than
    // 0 bytes.
    if (!field.loaded) return m;
    for (int f = 0; f < settleFrames; ++f) field.world.runFrame(frameSeconds);
    // What the frames cost without new columns, taken off below.
    AllocSnapshot quietBefore = allocNow();
    // The same number of frames as after the spawning below, so the two differences can be
    // subtracted directly.
    for (int f = 0; f < memoryFrames; ++f) field.world.runFrame(frameSeconds);
    AllocSnapshot quietAfter = allocNow();
    size_t entitiesBefore = field.world.entityCount();
    std::vector<crown::Ref<Entity>> columns;
    // Reserved before the snapshot, so this list's own memory is not charged to the columns.
    columns.reserve(memoryColumns);
    AllocSnapshot before = allocNow();
    for (int i = 0; i < memoryColumns; ++i) columns.emplace_back(field.spawnRoadColumn());
    for (int f = 0; f < memoryFrames; ++f) field.world.runFrame(frameSeconds);
    AllocSnapshot after = allocNow();
    for (auto& c : columns)
        if (!c) return m;  // one arrived already: the figures would not be of columns in flight
    double n = memoryColumns;
    // Growth over the measured stretch less growth over the quiet one. Subtracting in doubles lets
    // the result fall below zero instead of wrapping around.
    auto less = [](uint64_t a, uint64_t b, uint64_t quietA, uint64_t quietB) {
        return static_cast<double>(b - a) - static_cast<double>(quietB - quietA);
    };
    // If the heap holds 4,000,000 bytes more after the columns and the quiet frames added 100,000,
    // one column holds 3900.
    m.liveBytes =
        (static_cast<double>(after.live - before.live) - static_cast<double>(quietAfter.live - quietBefore.live)) / n;
    m.requestedBytes = less(before.bytes, after.bytes, quietBefore.bytes, quietAfter.bytes) / n;
    m.blocks = less(before.count, after.count, quietBefore.count, quietAfter.count) / n;
    // Counts children too, so a column with parts of its own gives more than 1. Quiet frames are
    // not taken off here.
    m.entities = static_cast<double>(field.world.entityCount() - entitiesBefore) / n;
    return m;
}

// ---- Summary ----------------------------------------------------------------------------------------------

void line(const std::string& label, double value, const char* unit, const char* target = nullptr, bool met = true) {
    // `target` is text to print; the caller does the comparison and passes it as `met`, which is
    // ignored when there is no target.
    if (target)
        std::printf("  %-42s %10.2f %-20s target %-12s %s\n", label.c_str(), value, unit, target,
                    met ? "ok" : "MISSED");
    else
        std::printf("  %-42s %10.2f %s\n", label.c_str(), value, unit);
}

// Finds runs by the start of their names or by the full name, and reads the counters the
// benchmarks stored. Groups whose runs were filtered out on the command line are skipped; the
// memory figures are printed regardless.
void printSummary(const SummaryReporter& rep, const ColumnMemory& memory) {
    std::printf("\n---- campaign figures (real time, one core, %s) ------------------------------------\n",
                rep.shownLabel().c_str());
#ifndef NDEBUG
    std::printf("  (a build with assertions, probably the sanitizer build: the targets are for the release build)\n");
#endif
    double slowest = 0, totalGame = 0, totalWall = 0;
    std::string slowestName;
    int won = 0, played = 0;
    for (auto& [name, run] : rep.all()) {
        if (name.rfind("level/", 0) != 0) continue;
        double rate = SummaryReporter::counter(run, "gamePerWall");
        double game = SummaryReporter::counter(run, "gameSeconds");
        ++played;
        won += SummaryReporter::counter(run, "won") > 0 ? 1 : 0;
        totalGame += game;
        // Recovers wall time from the two counters: 300 game seconds at 1500 times real time took
        // 0.2 s.
        totalWall += rate > 0 ? game / rate : 0;
        // The empty name lets the first level in, whatever its rate.
        if (slowestName.empty() || rate < slowest) {
            slowest = rate;
            slowestName = name.substr(6);
        }
    }
    if (played > 0) {
        // Total over total, so slow levels weigh by the time they took. Two levels of 300 game
        // seconds in 0.1 s and 0.3 s give 1500, where the mean of their rates would be 2000.
        double rate = totalWall > 0 ? totalGame / totalWall : 0;
        line("levels played by the bot until decided", played, "levels");
        line("  of which won", won, "levels");
        line("  game seconds per wall second, all", rate, "x realtime", ">= 1000", rate >= 1000);
        line("  slowest: " + slowestName, slowest, "x realtime", ">= 1000", slowest >= 1000);
    }
    for (auto& [name, run] : rep.all()) {
        if (name.rfind("twentyMinutes/", 0) != 0) continue;
        double rate = SummaryReporter::counter(run, "gamePerWall");
        // Scaled to exactly 1200 game seconds from the measured rate; a rate of 1000 gives the 1.2
        // s of the target.
        double seconds = rate > 0 ? twentyMinutes / rate : 0;
        line("20 game minutes of " + name.substr(14), seconds, "s wall", "<= 1.2 s", seconds > 0 && seconds <= 1.2);
    }
    for (auto& [name, run] : rep.all()) {
        if (name.rfind("botAllocations/", 0) != 0) continue;
        double bot = SummaryReporter::counter(run, "botAllocsPerFrame");
        // Cuts out the part between the first slash and the next, dropping suffixes such as
        // iterations:1. Without a second slash the rest of the name is taken.
        std::string level = name.substr(15, name.find('/', 15) - 15);
        line("heap allocations per frame, " + level, SummaryReporter::counter(run, "allocsPerFrame"), "");
        // Compared with exactly 0, so a single allocation by the bot in the whole match misses the
        // target.
        line("  of which the bot's", bot, "", "0", bot == 0);
    }
    for (auto& [name, run] : rep.all()) {
        if (name.rfind("matchFrames/", 0) != 0) continue;
        std::string level = name.substr(12, name.find('/', 12) - 12);
        double quiet = SummaryReporter::counter(run, "quietAllocsPerFrame");
        line("match " + level + ", heap allocations per frame", SummaryReporter::counter(run, "allocsPerFrame"), "");
        line("  of which the bot's", SummaryReporter::counter(run, "botAllocsPerFrame"), "");
        // What engine and game allocate with the bot's share removed; one block in any quiet frame
        // misses the target.
        line("  frames without a spawn, the rest", quiet, "", "0", quiet == 0);
    }
    // Null when the run without columns was filtered out; the per-column lines are then left out
    // for lack of a baseline.
    const SummaryReporter::Run* none = rep.find("crowdedFrame/0");
    std::vector<double> perColumn;
    for (int count : {0, 500, 1000, 2000, 4000}) {
        const SummaryReporter::Run* r = rep.find("crowdedFrame/" + std::to_string(count));
        if (!r) continue;
        double us = SummaryReporter::micros(*r);
        double columns = SummaryReporter::counter(*r, "columns");
        if (count == 2000)
            line("frame, 2000 columns (" + std::to_string(static_cast<int>(columns)) + " on the field)", us, "us",
                 "< 2000 us", us < 2000);
        else
            line("frame, " + std::to_string(count) + " columns (" + std::to_string(static_cast<int>(columns)) +
                     " on the field)",
                 us, "us");
        if (count > 0 && none) {
            // Columns beyond those the commanders have on the field in the baseline run, not the
            // number asked for.
            double extra = columns - SummaryReporter::counter(*none, "columns");
            // With 1200 us against a baseline of 200 us and 2000 extra columns, 1000 us are shared
            // out as 500 ns each. No extra columns gives 0.
            double ns = extra > 0 ? (us - SummaryReporter::micros(*none)) * 1e3 / extra : 0;
            double ticks = SummaryReporter::counter(*r, "physicsPerFrame");
            perColumn.push_back(ns);
            line("  per column per frame", ns, "ns");
            // Charges the whole per-frame cost to the physics ticks: 500 ns at 0.83 ticks a frame
            // is about 600 ns a tick.
            line("  per column per physics tick (all of it)", ticks > 0 ? ns / ticks : 0, "ns");
            line("  heap allocations per frame", SummaryReporter::counter(*r, "allocsPerFrame"), "");
        }
    }
    // Checks that cost grows in step with the number of columns. Lowest 500 ns and highest 600 ns
    // give 1.2, within the target; a lowest cost of 0 or less gives 0, which counts as missed.
    if (perColumn.size() >= 2) {
        auto [low, high] = std::minmax_element(perColumn.begin(), perColumn.end());
        double spread = *low > 0 ? *high / *low : 0;
        line("  per-column cost, highest / lowest", spread, "x", "<= 1.5 (flat)", spread > 0 && spread <= 1.5);
    }
    for (int count : {500, 4000}) {
        const SummaryReporter::Run* r = rep.find("movementStep/" + std::to_string(count));
        if (!r) continue;
        line("movement step alone, " + std::to_string(count) + " columns",
             SummaryReporter::counter(*r, "perColumn") * 1e9, "ns per column");
    }
    line("one column in flight, held", memory.liveBytes, "bytes", "< 4096",
         memory.liveBytes > 0 && memory.liveBytes < 4096);
    line("  allocated to spawn and start it", memory.requestedBytes, "bytes, freed or not");
    line("  heap allocations to spawn and start it", memory.blocks, "");
    line("  entities (the column and its children)", memory.entities, "");
    line("  sizeof(troopMover)", static_cast<double>(sizeof(troopMover)), "bytes");
    line("  sizeof(Entity)", static_cast<double>(sizeof(Entity)), "bytes");
    std::printf(
        "---------------------------------------------------------------------------------------------------\n");
}

}  // namespace

// Component types are registered before any scene is loaded, and benchmarks before the library
// runs them. The column memory is measured after all benchmarks have finished, and the summary
// printed last.
int main(int argc, char** argv) {
    crown::registerGameComponents();
    crown::Log::clearSinks();
    // The line's address is passed to DoNotOptimize so the compiler cannot discard the work of
    // building a text nobody reads.
    crown::Log::addSink([](std::string_view line) { benchmark::DoNotOptimize(line.data()); });
    for (const std::string& name : campaignLevels())
        benchmark::RegisterBenchmark(("level/" + name).c_str(),
                                     [name](benchmark::State& s) { wholeLevel(s, name, true); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    // The longest level, played on for the full twenty minutes as the bot table runs it.
    benchmark::RegisterBenchmark("twentyMinutes/CampaignTwo_Level_7",
                                 [](benchmark::State& s) { wholeLevel(s, "CampaignTwo_Level_7", false); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // One iteration each, as a single one already plays a match to its end and averages over its
    // frames. The lambda copies the name because it runs long after this loop.
    for (const char* name : {"CampaignOne_Level_10", "CampaignTwo_Level_7"})
        benchmark::RegisterBenchmark((std::string("botAllocations/") + name).c_str(),
                                     [name](benchmark::State& s) { botAllocations(s, name); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    for (const char* name : {"CampaignOne_Level_5", "CampaignTwo_Level_7"})
        benchmark::RegisterBenchmark((std::string("matchFrames/") + name).c_str(),
                                     [name](benchmark::State& s) { matchFrames_(s, name); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    // A mistyped option ends the program before any benchmark has run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Colour is used when writing to a terminal; output sent to a file or a pipe gets plain
    // aligned columns without colour codes.
    SummaryReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                   : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    ColumnMemory memory = measureColumnMemory();
    reporter.printSummaries([&] { printSummary(reporter, memory); });
    benchmark::Shutdown();
    return 0;
}
