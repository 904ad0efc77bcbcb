// Animation costs of a battle: every soldier's controller update (its parameters set as the soldier's tick sets
// them, then the late-tick advance) for 1,000 / 4,000 / 8,000 soldiers, in ns per soldier, with the heap traffic
// of the updates counted (it must be zero).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "crownBuildPaths.h"
#include "platform/anim/animatorController.h"
#include "platform/anim/animatorPlayback.h"
#include "platform/scene/assets.h"

namespace {

constexpr float frameSeconds = 1.0f / 60;

std::shared_ptr<const crown::AnimatorController> soldierController() {
    static std::shared_ptr<const crown::AnimatorController> controller = [] {
        std::vector<crown::LoadIssue> issues;
        auto c = crown::loadAnimatorControllerFile(crown::animatorControllerPath(CROWN_SOURCE_ASSETS, "soldier"),
                                                   "soldier", issues);
        for (auto& i : issues) std::fprintf(stderr, "%s\n", i.text().c_str());
        return c;
    }();
    return controller;
}

// What a fighting soldier does to its controller: the attack flag flips as targets come and go, a wizard
// summons now and then; each soldier is at its own point of that cycle.
struct Soldier {
    crown::AnimatorPlayback playback;
    int phase;
};

void setLikeASoldier(Soldier& s, int frame, int attacking, int spawning) {
    int t = (frame + s.phase) % 240;
    s.playback.setBool(attacking, t < 150);
    s.playback.setBool(spawning, t >= 200);
}

void controllerUpdate(benchmark::State& state) {
    auto controller = soldierController();
    if (!controller) {
        state.SkipWithError("the soldier controller does not load");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    std::vector<Soldier> soldiers;
    soldiers.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) soldiers.push_back({crown::AnimatorPlayback(controller), (i * 37) % 240});
    const int attacking = soldiers[0].playback.parameterIndex("Attacking");
    const int spawning = soldiers[0].playback.parameterIndex("Spawning");

    int frame = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        AllocSnapshot before = allocNow();
        for (Soldier& s : soldiers) {
            setLikeASoldier(s, frame, attacking, spawning);
            s.playback.update(frameSeconds);
        }
        allocations += allocNow().count - before.count;
        ++frame;
        benchmark::DoNotOptimize(soldiers.data());
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["ns/soldier"] =
        benchmark::Counter(frames * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
}
BENCHMARK(controllerUpdate)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
