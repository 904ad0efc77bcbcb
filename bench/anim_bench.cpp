// Animation costs of a battle for 1,000 / 4,000 / 8,000 soldiers, in ns per soldier: the controller update alone
// (parameters set as the soldier's tick sets them, then the late-tick advance), and the update with the pose of a
// soldier-sized rig evaluated into skin matrices, the same with the game's own soldier rigs, and both through Animator
// components in a world. The heap traffic of the updates is counted (it must be zero).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "crownBuildPaths.h"
#include "game/art/soldierArt.h"
#include "platform/anim/animatedPose.h"
#include "platform/anim/animator.h"
#include "platform/anim/animatorController.h"
#include "platform/anim/animatorPlayback.h"
#include "platform/core/platformComponents.h"
#include "platform/core/world.h"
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

// A soldier's rig: body, head, two arms and two legs of two bones each, and a weapon: 12 bones. Each clip keys
// every bone's rotation five times and the body's height five times, like a generated walk cycle.
std::shared_ptr<const crown::Rig> soldierRig() {
    auto rig = std::make_shared<crown::Rig>();
    crown::Skeleton& s = rig->skeleton;
    int hips = s.addBone("hips", -1, {0, 1, 0});
    int body = s.addBone("body", hips, {0, 0.3f, 0});
    s.addBone("head", body, {0, 0.5f, 0});
    for (float side : {-1.0f, 1.0f}) {
        int upper = s.addBone("upperArm", body, {0.25f * side, 0.4f, 0});
        int lower = s.addBone("lowerArm", upper, {0, -0.3f, 0});
        if (side > 0) s.addBone("weapon", lower, {0, -0.3f, 0.1f});
        int thigh = s.addBone("thigh", hips, {0.12f * side, -0.1f, 0});
        s.addBone("shin", thigh, {0, -0.45f, 0});
    }
    const char* clips[] = {"run", "attack", "summon", "die"};
    for (int c = 0; c < 4; ++c) {
        crown::AnimationClip clip;
        clip.name = clips[c];
        clip.length = c == 3 ? 1.2f : 1.0f;
        clip.loop = c != 3;
        for (int bone = 0; bone < s.boneCount(); ++bone) {
            crown::BoneChannel& ch = clip.channel(bone);
            for (int k = 0; k <= 4; ++k) {
                float t = clip.length * static_cast<float>(k) / 4;
                float swing = 25.0f * std::sin(static_cast<float>(k + bone + c) * 1.3f);
                ch.rotations.push_back({t, crown::Quat::euler(swing, 0.3f * swing, 0)});
            }
            if (bone == hips)
                for (int k = 0; k <= 4; ++k)
                    ch.translations.push_back(
                        {clip.length * static_cast<float>(k) / 4, {0, 1 + 0.05f * static_cast<float>(k % 2), 0}});
        }
        rig->clips.push_back(std::move(clip));
    }
    return rig;
}

// What a fighting soldier does to its controller: the attack flag flips as targets come and go, a wizard
// summons now and then; each soldier is at its own point of that cycle.
struct Soldier {
    crown::AnimatorPlayback playback;
    crown::AnimatedPose pose;
    int phase;
};

void setLikeASoldier(Soldier& s, int frame, int attacking, int spawning) {
    int t = (frame + s.phase) % 240;
    s.playback.setBool(attacking, t < 150);
    s.playback.setBool(spawning, t >= 200);
}

enum class Rigs { bench, game };

void animate(benchmark::State& state, bool withPose, Rigs rigs = Rigs::bench) {
    auto controller = soldierController();
    if (!controller) {
        state.SkipWithError("the soldier controller does not load");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    std::vector<Soldier> soldiers;
    soldiers.reserve(static_cast<size_t>(count));
    auto rig = soldierRig();
    std::vector<std::shared_ptr<const crown::Rig>> gameRigs;
    for (crown::art::SoldierKind kind : crown::art::soldierKinds) gameRigs.push_back(crown::art::makeSoldierRig(kind));
    for (int i = 0; i < count; ++i) {
        crown::AnimatorPlayback playback(controller);
        auto used = rigs == Rigs::game ? gameRigs[static_cast<size_t>(i) % gameRigs.size()] : rig;
        crown::AnimatedPose pose(withPose ? used : nullptr, controller.get());
        soldiers.push_back({std::move(playback), std::move(pose), (i * 37) % 240});
    }
    const int attacking = soldiers[0].playback.parameterIndex("Attacking");
    const int spawning = soldiers[0].playback.parameterIndex("Spawning");

    int frame = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        AllocSnapshot before = allocNow();
        for (Soldier& s : soldiers) {
            setLikeASoldier(s, frame, attacking, spawning);
            s.playback.update(frameSeconds);
            if (withPose) s.pose.evaluate(s.playback);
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
void controllerUpdate(benchmark::State& state) {
    animate(state, false);
}
void controllerAndPose(benchmark::State& state) {
    animate(state, true);
}
// The game's own soldier rigs (7 bones, the five kinds in turn) instead of the 12-bone one.
void controllerAndGamePose(benchmark::State& state) {
    animate(state, true, Rigs::game);
}
BENCHMARK(controllerUpdate)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(controllerAndPose)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(controllerAndGamePose)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);

// The same through the engine: Animator components on soldiers of a world, their bools set by name as game code
// sets them, the frame's late tick advancing them, and each model's bone matrices read as a renderer reads them.
void animatorsInAWorld(benchmark::State& state) {
    crown::registerPlatformComponents();
    crown::RigLibrary::instance().add("benchSoldier", soldierRig());
    crown::Assets assets(CROWN_SOURCE_ASSETS);
    crown::World world(assets);
    const int count = static_cast<int>(state.range(0));
    std::vector<crown::Animator*> animators;
    for (int i = 0; i < count; ++i) {
        crown::Animator* a = world.createEntity("Soldier")->add<crown::Animator>();
        a->controller = "soldier";
        a->rig = "benchSoldier";
        a->rebind();
        animators.push_back(a);
    }
    // The first frames start the components and size the world's own lists.
    for (int i = 0; i < 3; ++i) world.runFrame(frameSeconds);
    int frame = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        AllocSnapshot before = allocNow();
        for (int i = 0; i < count; ++i) {
            int t = (frame + (i * 37) % 240) % 240;
            animators[static_cast<size_t>(i)]->setBool("Attacking", t < 150);
            animators[static_cast<size_t>(i)]->setBool("Spawning", t >= 200);
        }
        world.runFrame(frameSeconds);
        for (crown::Animator* a : animators) benchmark::DoNotOptimize(a->boneMatrices().data());
        allocations += allocNow().count - before.count;
        ++frame;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["ns/soldier"] =
        benchmark::Counter(frames * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
    crown::RigLibrary::instance().clear();
}
BENCHMARK(animatorsInAWorld)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
