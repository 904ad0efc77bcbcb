// Navigation costs: building the mesh of a battle field the size the levels have (200 x 200 m with a hill and
// thirty castle parts), reopening the ground under a fallen part, a crowd update with hundreds to thousands of
// agents walking across it, and what a campaign level's load pays for navigation (it has no walkable ground).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/scene/assets.h"
#include "summaryReporter.h"

namespace {

constexpr float fieldSize = 200;
constexpr int fieldCells = 100;  // 2 m squares of terrain
constexpr float hillHeight = 8, hillSpread = 25;
constexpr int partsPerCastle = 15;
constexpr float frameSeconds = 1.0f / 60.0f;
#ifdef NDEBUG
constexpr bool shortRun = false;
#else
// A build with assertions (the sanitizer build that ./test runs briefly) only checks that each benchmark runs.
constexpr bool shortRun = true;
#endif

void crowdSizes(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 2000, 4000, 8000})
        if (!shortRun || n == 1000) b->Arg(n);
}

float hillAt(float x, float z) {
    const float dx = x - 20, dz = z - 10;
    return hillHeight * std::exp(-(dx * dx + dz * dz) / (2 * hillSpread * hillSpread));
}

// The ground: a terrain with one hill, fed to a mesh collider as a terrain generator would.
void addField(crown::World& world) {
    crown::Entity* ground = world.createEntity("Terrain");
    ground->setTag(std::string(crown::NavigationSystem::groundTag));
    auto* mesh = ground->add<crown::MeshCollider>();
    const float step = fieldSize / fieldCells, half = fieldSize / 2;
    for (int j = 0; j <= fieldCells; ++j)
        for (int i = 0; i <= fieldCells; ++i) {
            float x = -half + step * i, z = -half + step * j;
            mesh->vertices.push_back({x, hillAt(x, z), z});
        }
    for (int j = 0; j < fieldCells; ++j)
        for (int i = 0; i < fieldCells; ++i) {
            int a = j * (fieldCells + 1) + i, b = a + 1, c = a + fieldCells + 1, d = c + 1;
            mesh->triangles.insert(mesh->triangles.end(), {a, c, b, b, c, d});
        }
}

// Two castles of walls and towers facing each other across the field.
std::vector<crown::Entity*> addCastles(crown::World& world) {
    std::vector<crown::Entity*> parts;
    for (int side = 0; side < 2; ++side) {
        const float z = side ? 75.0f : -75.0f;
        for (int p = 0; p < partsPerCastle; ++p) {
            crown::Entity* part = world.createEntity("Castle part " + std::to_string(p));
            part->setTag(side ? "Enemy Castle" : "Player Castle");
            const bool tower = p % 3 == 0;
            const float x = -42.0f + 6.0f * static_cast<float>(p);
            part->setPosition({x, hillAt(x, z) + 3, z + (tower ? 0.0f : 2.0f)});
            part->setEulerAngles({0, 15.0f * static_cast<float>(p % 4), 0});
            part->add<crown::BoxCollider>()->size = tower ? crown::Vec3{5, 8, 5} : crown::Vec3{6, 5, 1.5f};
            parts.push_back(part);
        }
    }
    return parts;
}

struct BattleField {
    crown::Assets assets{CROWN_SOURCE_ASSETS};
    crown::World world{assets};
    std::vector<crown::Entity*> parts;
    BattleField() {
        addField(world);
        parts = addCastles(world);
    }
};

void buildBattleFieldMesh(benchmark::State& state) {
    BattleField field;
    for (auto _ : state) {
        if (!field.world.navigation().buildFromScene()) state.SkipWithError("no mesh");
    }
    const crown::NavMeshStats& stats = field.world.navigation().stats();
    state.counters["ms"] = stats.buildMilliseconds;
    state.counters["tiles"] = stats.tiles;
    state.counters["polygons"] = stats.polygons;
    state.counters["obstacles"] = stats.obstacles;
}
BENCHMARK(buildBattleFieldMesh)->Unit(benchmark::kMillisecond);

// A castle part falls: its obstacle goes and the tiles under it are built again.
void removeFallenPart(benchmark::State& state) {
    BattleField field;
    crown::NavigationSystem& nav = field.world.navigation();
    size_t next = field.parts.size();
    for (auto _ : state) {
        if (next == field.parts.size()) {
            state.PauseTiming();
            nav.buildFromScene();
            next = 0;
            state.ResumeTiming();
        }
        nav.removeObstacle(*field.parts[next++]);
    }
}
BENCHMARK(removeFallenPart)->Unit(benchmark::kMicrosecond);

// Agents in a block in the middle of the field, each walking to a point across it.
void crowdUpdate(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0));
    BattleField field;
    crown::NavigationSystem& nav = field.world.navigation();
    nav.setMaxAgents(agents);
    nav.buildFromScene();
    std::vector<crown::NavMeshAgent*> walkers;
    const int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(agents))));
    for (int n = 0; n < agents; ++n) {
        crown::Entity* e = field.world.createEntity("Soldier");
        const float x = -60.0f + 120.0f * static_cast<float>(n % perRow) / static_cast<float>(perRow);
        const float z = -50.0f + 100.0f * static_cast<float>(n / perRow) / static_cast<float>(perRow);
        e->setPosition({x, hillAt(x, z), z});
        walkers.push_back(e->add<crown::NavMeshAgent>());
    }
    for (size_t n = 0; n < walkers.size(); ++n) {
        crown::Vec3 p = walkers[n]->entity().position();
        walkers[n]->setDestination({-p.x, 0, -p.z});
    }
    // Let every path be planned before timing the steady walk.
    for (int f = 0; f < (shortRun ? 5 : 60); ++f) nav.update(frameSeconds);
    for (auto _ : state) nav.update(frameSeconds);
    state.counters["agents"] = nav.crowdAgentCount();
    state.counters["ns/agent"] = benchmark::Counter(
        static_cast<double>(agents), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(crowdUpdate)->Apply(crowdSizes)->Iterations(shortRun ? 5 : 120)->Unit(benchmark::kMillisecond);

// Two armies facing each other across a gap, each soldier walking at the nearest opponent and holding within
// reach of it: the march, the clash and the melee of a battle, where the crowd is at its densest. The same frames
// are timed for every size, from the first step on.
void crowdBattle(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0));
    BattleField field;
    crown::NavigationSystem& nav = field.world.navigation();
    nav.setMaxAgents(agents);
    nav.buildFromScene();
    struct Soldier {
        crown::NavMeshAgent* agent;
        const char* opponents;
    };
    std::vector<Soldier> soldiers;
    const int perSide = agents / 2, perRow = 120;
    for (int n = 0; n < perSide * 2; ++n) {
        const int side = n % 2, k = n / 2;
        crown::Entity* e = field.world.createEntity("Soldier");
        e->setTag(side ? "Enemy" : "Knight");
        const float x = -72.0f + 1.2f * static_cast<float>(k % perRow);
        const float z = (side ? 1.0f : -1.0f) * (4.0f + 1.4f * static_cast<float>(k / perRow));
        e->setPosition({x, hillAt(x, z), z});
        auto* agent = e->add<crown::NavMeshAgent>();
        agent->stoppingDistance = 1.2f;
        soldiers.push_back({agent, side ? "Knight" : "Enemy"});
    }
    // Only the crowd's part of a frame is timed; the search for opponents is the battle bench's.
    for (auto _ : state) {
        for (Soldier& s : soldiers) {
            crown::Entity& e = s.agent->entity();
            if (crown::Entity* foe = field.world.findNearestWithTag(s.opponents, e.position()))
                s.agent->setDestination(foe->position());
        }
        auto started = std::chrono::steady_clock::now();
        nav.update(frameSeconds);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    int holding = 0;
    for (Soldier& s : soldiers) holding += s.agent->remainingDistance() <= s.agent->stoppingDistance + 0.5f;
    state.counters["agents"] = nav.crowdAgentCount();
    state.counters["in reach"] = holding;
    state.counters["ns/agent"] = benchmark::Counter(
        static_cast<double>(agents), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(crowdBattle)
    ->Apply(crowdSizes)
    ->Iterations(shortRun ? 5 : 300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A campaign level has no walkable ground: its load must not pay for navigation. The load is timed whole, and
// the navigation part of it on its own.
void campaignLevelLoad(benchmark::State& state) {
    crown::Assets assets(CROWN_SOURCE_ASSETS);
    crown::MemoryPreferenceStore prefs;
    crown::World world(assets);
    world.setPreferenceStore(&prefs);
    std::string error;
    double navigationSeconds = 0;
    for (auto _ : state) {
        if (!world.loadSceneNow("CampaignOne_Level_1", error)) state.SkipWithError(error.c_str());
        auto started = std::chrono::steady_clock::now();
        world.navigation().buildFromScene();
        navigationSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    state.counters["navigation ns"] = 1e9 * navigationSeconds / static_cast<double>(state.iterations());
    state.counters["has mesh"] = world.navigation().hasMesh();
}
BENCHMARK(campaignLevelLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    crown::registerGameComponents();
    return runWithSummaries(argc, argv, [](const SummaryReporter&) {});
}
