// Battle-ground costs on one core: a level's load (the scene, its navigation mesh, the art made for it, and the
// first frame that starts everything) and whole matches played by the battle-ground bot, as game seconds per
// wall-clock second. The summary names the slowest level to load and the level the bot plays slowest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "battleground/battlegroundBot.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/world.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/scene/assets.h"
#include "summaryReporter.h"

namespace {

constexpr float frameSeconds = 1.0f / 60;
constexpr uint64_t levelSeed = 1;
constexpr int levelCount = 17;
#ifdef NDEBUG
constexpr bool shortRun = false;
#else
// A build with assertions (the sanitizer build that ./test runs briefly) only checks that each benchmark runs.
constexpr bool shortRun = true;
#endif
// Ten game minutes, the longest a level may take the bot.
constexpr double matchSeconds = shortRun ? 5 : 600;
constexpr int loadRepetitions = shortRun ? 1 : 5;

std::string levelName(int n) {
    return "scene" + std::to_string(n);
}

int levelsMeasured() {
    return shortRun ? 1 : levelCount;
}

// The scene read, built and started: the load and the first frame, which builds the navigation mesh and the
// art the level's components make when they start.
void levelLoad(benchmark::State& state, const std::string& name) {
    double entities = 0;
    for (auto _ : state) {
        state.PauseTiming();
        crown::Assets assets(CROWN_SOURCE_ASSETS);
        crown::MemoryPreferenceStore prefs;
        auto world = std::make_unique<crown::World>(assets);
        world->setPreferenceStore(&prefs);
        world->random.seed(levelSeed);
        state.ResumeTiming();
        std::string error;
        if (!world->loadSceneNow(name, error)) return state.SkipWithError(error.c_str());
        world->runFrame(frameSeconds);
        state.PauseTiming();
        entities = static_cast<double>(world->entityCount());
        world.reset();
        state.ResumeTiming();
    }
    state.counters["entities"] = entities;
}

// A whole match with the bot, from the start panel until a result panel shows (or ten game minutes).
void botMatch(benchmark::State& state, const std::string& name) {
    double game = 0, wall = 0, won = 0, entities = 0;
    for (auto _ : state) {
        crown::Assets assets(CROWN_SOURCE_ASSETS);
        crown::MemoryPreferenceStore prefs;
        crown::World world(assets);
        world.setPreferenceStore(&prefs);
        world.random.seed(levelSeed);
        std::string error;
        if (!world.loadSceneNow(name, error)) return state.SkipWithError(error.c_str());
        crown::BattlegroundBot bot(world);
        world.setInputSource(&bot);
        const auto started = std::chrono::steady_clock::now();
        double peak = 0;
        while (world.time.timeSinceLevelLoad() < matchSeconds && bot.matchResult() == "undecided") {
            world.runFrame(frameSeconds);
            peak = std::max(peak, static_cast<double>(world.entityCount()));
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        game += world.time.timeSinceLevelLoad();
        won = bot.matchResult() == "victory" ? 1 : 0;
        entities = peak;
        world.setInputSource(nullptr);
    }
    state.counters["gameSeconds"] = game / static_cast<double>(state.iterations());
    state.counters["gamePerWall"] = wall > 0 ? game / wall : 0;
    state.counters["won"] = won;
    state.counters["peakEntities"] = entities;
}

void registerBenchmarks() {
    for (int n = 1; n <= levelsMeasured(); ++n) {
        const std::string name = levelName(n);
        benchmark::RegisterBenchmark(("levelLoad/" + name).c_str(), levelLoad, name)
            ->Iterations(loadRepetitions)
            ->Unit(benchmark::kMillisecond);
    }
    for (int n = 1; n <= levelsMeasured(); ++n) {
        const std::string name = levelName(n);
        benchmark::RegisterBenchmark(("botMatch/" + name).c_str(), botMatch, name)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
}

void printSummary(const SummaryReporter& reporter) {
    std::printf("\nBattle ground summary (%s)\n", reporter.shownLabel().c_str());
    std::printf("  level      load ms   entities   match game s   game s per wall s   won\n");
    std::string slowestLoad, slowestMatch;
    double slowestLoadMs = 0, lowestRatio = 0;
    for (int n = 1; n <= levelsMeasured(); ++n) {
        const std::string name = levelName(n);
        const auto* load = reporter.find("levelLoad/" + name + "/iterations:" + std::to_string(loadRepetitions));
        const auto* match = reporter.find("botMatch/" + name + "/iterations:1");
        if (!load || !match) continue;
        const double ms = SummaryReporter::micros(*load) / 1e3;
        const double ratio = SummaryReporter::counter(*match, "gamePerWall");
        std::printf("  %-8s %9.1f %10.0f %14.1f %19.0f %5.0f\n", name.c_str(), ms,
                    SummaryReporter::counter(*load, "entities"), SummaryReporter::counter(*match, "gameSeconds"), ratio,
                    SummaryReporter::counter(*match, "won"));
        if (ms > slowestLoadMs) {
            slowestLoadMs = ms;
            slowestLoad = name;
        }
        if (slowestMatch.empty() || ratio < lowestRatio) {
            lowestRatio = ratio;
            slowestMatch = name;
        }
    }
    if (slowestLoad.empty()) return;
    std::printf("  slowest load: %s, %.1f ms (target under 300 ms)\n", slowestLoad.c_str(), slowestLoadMs);
    std::printf("  slowest match: %s, %.0fx real time (target at least 200x)\n", slowestMatch.c_str(), lowestRatio);
}

}  // namespace

int main(int argc, char** argv) {
    crown::registerGameComponents();
    registerBenchmarks();
    return runWithSummaries(argc, argv, [](const SummaryReporter& r) { printSummary(r); });
}
