// A battle's costs on one core: the choice of an opponent by a look at every one against the tag grid's answer;
// whole frames of two armies fighting on a battle field (navigation, targeting, combat and the pose of every
// soldier as a drawing would ask for it, but no drawing); the frame in which a bomb leaves 500 enemies at 0
// lives; and the heap traffic of a fighting frame. Heap traffic is counted by replacing the global allocator in
// this executable, so a figure of zero allocations means zero.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "battleground/Character.h"
#include "battleground/targetSearch.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "platform/random/random.h"
#include "platform/render/camera.h"
#include "platform/scene/assets.h"
#include "summaryReporter.h"

namespace {

constexpr float frameSeconds = 1.0f / 60.0f;
constexpr float fieldSize = 240;
constexpr int fieldCells = 60;  // 4 m squares of terrain
constexpr int armyColumns = 100;
constexpr float columnSpacing = 1.5f, rowSpacing = 1.6f, gap = 4;
#ifdef NDEBUG
constexpr bool shortRun = false;
#else
// A build with assertions (the sanitizer build that ./test runs briefly) only checks that each benchmark runs.
constexpr bool shortRun = true;
#endif
constexpr int bombVictims = shortRun ? 50 : 500;
constexpr int fightingFrames = shortRun ? 4 : 240;

void battleSizes(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 2000, 4000, 8000})
        if (!shortRun || n == 1000) b->Arg(n);
}

// ---- Choosing an opponent -------------------------------------------------------------------------------

// Both armies scattered over the field; searches are made from the knights' places, in turn.
struct ScatteredArmies {
    crown::Assets assets{CROWN_SOURCE_ASSETS};
    crown::World world{assets};
    std::vector<crown::Entity*> knights;
    explicit ScatteredArmies(int soldiers) {
        crown::Random random(static_cast<uint64_t>(soldiers));
        const float half = fieldSize * 0.4f;
        for (int i = 0; i < soldiers; ++i) {
            crown::Entity* e = world.createEntity("Soldier");
            e->setTag(i % 2 ? "Enemy" : "Knight");
            e->setPosition({random.range(-half, half), 0, random.range(-half, half)});
            if (i % 2 == 0) knights.push_back(e);
        }
    }
};

void targetByScan(benchmark::State& state) {
    ScatteredArmies armies(static_cast<int>(state.range(0)));
    std::vector<crown::Entity*> enemies;
    size_t next = 0;
    for (auto _ : state) {
        crown::Entity* from = armies.knights[next++ % armies.knights.size()];
        benchmark::DoNotOptimize(crown::scanForTarget(armies.world, "Enemy", from->position(), nullptr, enemies));
    }
    state.counters["soldiers"] = static_cast<double>(state.range(0));
}
BENCHMARK(targetByScan)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000);

void targetByGrid(benchmark::State& state) {
    ScatteredArmies armies(static_cast<int>(state.range(0)));
    size_t next = 0;
    for (auto _ : state) {
        crown::Entity* from = armies.knights[next++ % armies.knights.size()];
        benchmark::DoNotOptimize(crown::searchForTarget(armies.world, "Enemy", from->position(), nullptr));
    }
    state.counters["soldiers"] = static_cast<double>(state.range(0));
}
BENCHMARK(targetByGrid)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000);

// ---- Whole battles --------------------------------------------------------------------------------------

// A sound device as a sound card is one: a fixed set of voices, so that playing allocates nothing. The
// headless device keeps a history of every clip for tests, which grows with every sound a soldier switches to.
class FixedVoices : public crown::AudioDevice {
public:
    // The game clock the voices run on.
    const double* clock = nullptr;
    int play(const std::string& clip, float, bool loop) override {
        if (clip.empty()) return 0;
        for (size_t tries = 0; tries < voices.size(); ++tries) {
            next = next % (voices.size() - 1) + 1;  // voice 0 means none
            Voice& v = voices[next];
            if (v.used && (v.loop || v.until > *clock)) continue;
            v = {true, loop, *clock + 1};
            return static_cast<int>(next);
        }
        return 0;
    }
    void stop(int voice) override {
        if (voice > 0 && static_cast<size_t>(voice) < voices.size()) voices[static_cast<size_t>(voice)].used = false;
    }
    bool isPlaying(int voice) const override {
        if (voice <= 0 || static_cast<size_t>(voice) >= voices.size()) return false;
        const Voice& v = voices[static_cast<size_t>(voice)];
        return v.used && (v.loop || v.until > *clock);
    }
    void setVolume(int, float) override {}
    void setMasterVolume(float volume) override { master = volume; }
    float masterVolume() const override { return master; }

private:
    struct Voice {
        bool used = false;
        bool loop = false;
        double until = 0;
    };
    std::vector<Voice> voices = std::vector<Voice>(32768);
    size_t next = 0;
    float master = 1;
};

float hillAt(float x, float z) {
    const float dx = x - 30, dz = z - 20;
    return 6 * std::exp(-(dx * dx + dz * dz) / (2 * 30 * 30));
}

// A battle field with a hill, a camera over it and two armies of swordsmen and heavies in blocks facing each
// other across a gap: within a second they meet and fight along the whole front.
struct Battle {
    crown::Assets assets{CROWN_SOURCE_ASSETS};
    FixedVoices sound;  // outlives the world, whose sources stop their voices as they go
    crown::World world{assets};
    std::vector<crown::Ref<crown::Entity>> enemies;
    std::vector<crown::Ref<crown::Animator>> animators;
    int soldiers = 0;

    explicit Battle(int count) {
        sound.clock = &world.time.time;
        world.setAudioDevice(&sound);
        crown::Entity* ground = world.createEntity("Terrain");
        ground->setTag(std::string(crown::NavigationSystem::groundTag));
        auto* mesh = ground->add<crown::MeshCollider>();
        const float step = fieldSize / fieldCells, half = fieldSize / 2;
        for (int j = 0; j <= fieldCells; ++j)
            for (int i = 0; i <= fieldCells; ++i) {
                const float x = -half + step * static_cast<float>(i), z = -half + step * static_cast<float>(j);
                mesh->vertices.push_back({x, hillAt(x, z), z});
            }
        for (int j = 0; j < fieldCells; ++j)
            for (int i = 0; i < fieldCells; ++i) {
                const int a = j * (fieldCells + 1) + i, b = a + 1, c = a + fieldCells + 1, d = c + 1;
                mesh->triangles.insert(mesh->triangles.end(), {a, c, b, b, c, d});
            }
        crown::Entity* camera = world.createEntity("Main Camera");
        camera->setTag("MainCamera");
        camera->add<crown::Camera>();
        camera->setPosition({0, 60, -120});
        world.navigation().setMaxAgents(count + 16);
        world.navigation().buildFromScene();

        const int perSide = count / 2;
        for (int n = 0; n < perSide * 2; ++n) {
            const int side = n % 2, k = n / 2;
            const bool heavy = k % 10 == 9;
            const char* kind = heavy ? (side ? "battleground/heavy_enemy" : "battleground/heavy_player")
                                     : (side ? "battleground/swordsman_enemy" : "battleground/swordsman_player");
            const float x = (static_cast<float>(k % armyColumns) - armyColumns / 2.0f) * columnSpacing;
            const float z = (side ? 1.0f : -1.0f) * (gap + rowSpacing * static_cast<float>(k / armyColumns));
            crown::Entity* e = world.spawn(kind, {x, hillAt(x, z), z}, crown::Quat::euler(0, side ? 180.0f : 0, 0));
            if (!e) continue;
            ++soldiers;
            if (side) enemies.push_back(e);
            if (auto* a = e->get<crown::Animator>()) animators.push_back(a);
        }
    }

    // One frame, and the pose of every soldier, which a drawing of the frame would ask for.
    void frame() {
        world.runFrame(frameSeconds);
        for (const crown::Ref<crown::Animator>& a : animators)
            if (a) benchmark::DoNotOptimize(a->boneMatrices().data());
    }
    // Counted into a list kept between calls, so that counting allocates nothing once it has room.
    int alive() {
        int n = 0;
        for (const char* tag : {"Knight", "Enemy"}) {
            world.findAllWithTag(tag, counted);
            n += static_cast<int>(counted.size());
        }
        return n;
    }
    std::vector<crown::Entity*> counted;
};

constexpr int meetingFrames = shortRun ? 4 : 90;

void battleFrame(benchmark::State& state) {
    Battle battle(static_cast<int>(state.range(0)));
    for (int f = 0; f < meetingFrames; ++f) battle.frame();
    const int before = battle.soldiers;
    // Deaths spawn their remains, which allocates; the frames nobody dies in must not.
    int64_t soldierTicks = 0, quietTicks = 0, deaths = 0;
    uint64_t quietAllocations = 0, deathAllocations = 0;
    int alive = battle.alive();
    for (auto _ : state) {
        soldierTicks += alive;
        const AllocSnapshot startOfFrame = allocNow();
        battle.frame();
        const uint64_t allocations = allocNow().count - startOfFrame.count;
        state.PauseTiming();
        const int now = battle.alive();
        if (now == alive) {
            quietTicks += alive;
            quietAllocations += allocations;
        } else {
            deaths += alive - now;
            deathAllocations += allocations;
        }
        alive = now;
        state.ResumeTiming();
    }
    state.counters["soldiers"] = before;
    state.counters["alive at end"] = alive;
    state.counters["ns/soldier"] =
        benchmark::Counter(static_cast<double>(soldierTicks) / static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs/soldier tick"] =
        static_cast<double>(quietAllocations) / static_cast<double>(std::max<int64_t>(quietTicks, 1));
    state.counters["allocs/death"] =
        static_cast<double>(deathAllocations) / static_cast<double>(std::max<int64_t>(deaths, 1));
    state.counters["quiet frames"] = static_cast<double>(quietTicks) / std::max(1.0, static_cast<double>(before));
}
BENCHMARK(battleFrame)->Apply(battleSizes)->Iterations(fightingFrames)->Unit(benchmark::kMillisecond);

// A bomb leaves 500 enemies spread along the army at 0 lives: the frame that handles their deaths, each of
// which asks every other soldier to choose its opponent again. Three bombs, some frames apart.
void bombFrame(benchmark::State& state) {
    Battle battle(static_cast<int>(state.range(0)));
    for (int f = 0; f < meetingFrames; ++f) battle.frame();
    size_t next = 0;
    double worstAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int f = 0; f < 20; ++f) battle.frame();
        std::vector<Character*> victims;
        for (size_t tries = 0; victims.size() < bombVictims && tries < battle.enemies.size(); ++tries) {
            crown::Entity* e = battle.enemies[(next += 7) % battle.enemies.size()].get();
            if (Character* c = e ? e->get<Character>() : nullptr; c && c->lives >= 1) victims.push_back(c);
        }
        for (Character* c : victims) c->lives = 0;
        state.ResumeTiming();
        battle.frame();
        state.PauseTiming();
        auto started = std::chrono::steady_clock::now();
        battle.frame();  // the survivors whose opponents died choose again on their own
        worstAfter = std::max(
            worstAfter, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        state.ResumeTiming();
    }
    state.counters["soldiers"] = battle.soldiers;
    state.counters["next frame ms"] = worstAfter;
}
BENCHMARK(bombFrame)->Arg(shortRun ? 1000 : 8000)->Iterations(shortRun ? 1 : 3)->Unit(benchmark::kMillisecond);

void printSummary(const SummaryReporter& reporter) {
    std::printf("\nBattle summary (%s)\n", reporter.shownLabel().c_str());
    std::printf("  choosing an opponent   soldiers   scan ns   grid ns   faster\n");
    for (int n : {500, 1000, 2000, 4000, 8000}) {
        const auto* scan = reporter.find("targetByScan/" + std::to_string(n));
        const auto* grid = reporter.find("targetByGrid/" + std::to_string(n));
        if (!scan || !grid) continue;
        const double s = SummaryReporter::nanos(*scan), g = SummaryReporter::nanos(*grid);
        std::printf("                         %8d  %8.0f  %8.0f  %6.0fx\n", n, s, g, s / g);
    }
    std::printf("  fighting frame         soldiers   ms/tick   ns/soldier   allocs/soldier tick   allocs/death\n");
    for (int n : {1000, 2000, 4000, 8000}) {
        const auto* run =
            reporter.find("battleFrame/" + std::to_string(n) + "/iterations:" + std::to_string(fightingFrames));
        if (!run) continue;
        std::printf("                         %8d  %8.2f  %11.0f  %20.4f  %13.1f\n", n,
                    SummaryReporter::micros(*run) / 1e3, SummaryReporter::counter(*run, "ns/soldier") * 1e9,
                    SummaryReporter::counter(*run, "allocs/soldier tick"),
                    SummaryReporter::counter(*run, "allocs/death"));
    }
    for (auto& [name, bomb] : reporter.all()) {
        if (name.rfind("bombFrame/", 0) != 0) continue;
        std::printf("  bomb of %d among %.0f: the frame %.2f ms, the next one %.2f ms\n", bombVictims,
                    SummaryReporter::counter(bomb, "soldiers"), SummaryReporter::micros(bomb) / 1e3,
                    SummaryReporter::counter(bomb, "next frame ms"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    crown::registerGameComponents();
    return runWithSummaries(argc, argv, [](const SummaryReporter& r) { printSummary(r); });
}
