// Engine costs the game leans on every frame: ticking many components, tag lookups, spawning and destroying
// templates, the memory of one entity, and routines. Heap traffic is counted by replacing the global
// allocator in this executable, so a figure of zero allocations means zero.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/scene/assets.h"
#include "summaryReporter.h"

// ---- Bench components -----------------------------------------------------------------------------------

// The cheapest component that still ticks: what the frame loop costs on its own.
class BenchTicker : public crown::Component {
    CROWN_COMPONENT(BenchTicker)
public:
    float rate = 1;
    float elapsed = 0;
    // At rate 1, elapsed equals the simulated seconds since the first tick, which
    // frameTenThousandTickers compares with the number of frames it ran.
    void update() override { elapsed += rate * world().time.deltaTime; }
};

void BenchTicker::declare(crown::ClassBuilder<BenchTicker>& b) {
    // The string is the key used under "fields" in the fixture's probe template, so the two must
    // be renamed together. elapsed is left undeclared, being a running total and not a setting.
    b.field("rate", &BenchTicker::rate);
}

class RoutineProbe : public crown::Component {
    CROWN_COMPONENT(RoutineProbe)
public:
    int32_t finished = 0;
    // A coroutine that suspends once and resumes in a later frame. The count goes up after the
    // wait, so it tells how many routines came back and not how many were started. The body
    // touches the probe through this, so the probe has to outlive its running routines.
    crown::Routine waitOneFrame() {
        co_await crown::nextFrame();
        ++finished;
    }
};

void RoutineProbe::declare(crown::ClassBuilder<RoutineProbe>& b) {
    b.field("finished", &RoutineProbe::finished);
}

namespace {

constexpr float frameSeconds = 1.0f / 60;
// Divides evenly by tagCount: 10000 / 10 gives 1000 entities per tag. printSummary writes 10000
// and 1000 as plain text in its labels, so a change here must be made there too.
constexpr int crowdSize = 10000;
constexpr int tagCount = 10;
// Frames run before the first allocation snapshot, so that lists growing to their working size are
// not charged to the measured frames.
constexpr int warmUpFrames = 5;

// Must run before the benchmarks, because the probe template refers to BenchTicker by its name in
// JSON.
void registerBenchComponents() {
    crown::classOf<BenchTicker>();
    crown::classOf<RoutineProbe>();
}

std::string tagName(int i) {
    // The remainder makes the names repeat: 3, 13 and 23 all give "tag3". TaggedCrowd uses this
    // both to tag its soldiers and, with 0 to 9, to list each tag once.
    return "tag" + std::to_string(i % tagCount);
}

// A throwaway assets folder holding one small template: a root with a ticker and two children.
class FixtureAssets {
public:
    FixtureAssets() {
        std::string pattern = (std::filesystem::temp_directory_path() / "crown-engine-bench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer, and pattern then holds the real path. On failure folder stays empty.
        if (!mkdtemp(pattern.data())) return;
        folder = pattern;
        std::filesystem::create_directories(folder + "/scenes");
        std::filesystem::create_directories(folder + "/templates");
        write("scenes/build.json", R"({"scenes": []})");
        // One root with two children makes three entities per spawn, the number entitiesPerProbe
        // states. Only the root carries a component, and its rate of 2 overrides the class default
        // of 1.
        write("templates/probe.json", R"({"entities": [
  {"id": "root", "name": "Probe", "tag": "Probe",
   "components": [{"type": "BenchTicker", "fields": {"rate": 2}}],
   "children": [
     {"id": "left", "name": "Left", "position": [-1, 0, 0]},
     {"id": "right", "name": "Right", "position": [1, 0, 0]}
   ]}
]})");
    }
    ~FixtureAssets() {
        // The overload taking an error code reports a failed removal through it and not by a
        // filesystem exception, which would end the program if it left a destructor.
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    // The folder name doubles as the success flag: it is empty if mkdtemp failed, and write()
    // empties it when the stream reports an error.
    bool ok() const { return !folder.empty(); }
    std::string folder;

private:
    void write(const std::string& relative, const char* text) {
        std::ofstream out(folder + "/" + relative);
        out << text;
        if (!out) folder.clear();
    }
};

// Must equal the number of entities in templates/probe.json (root, left, right). The per-entity
// figures are divided by it, so a child added there without a change here would inflate them.
constexpr int entitiesPerProbe = 3;

// ---- 1. One frame ---------------------------------------------------------------------------------------

void frameTenThousandTickers(benchmark::State& state) {
    // The order of these three locals matters: each is built from the one before, and they are
    // destroyed in reverse, so the world goes first and the folder is deleted last.
    FixtureAssets fixture;
    crown::Assets assets(fixture.folder);
    crown::World world(assets);
    std::vector<BenchTicker*> tickers;
    for (int i = 0; i < crowdSize; ++i) tickers.push_back(world.createEntity("Soldier")->add<BenchTicker>());
    for (int i = 0; i < warmUpFrames; ++i) world.runFrame(frameSeconds);

    // Both snapshots stand directly around the loop, so the setup above and the check below stay
    // out of the allocation count.
    AllocSnapshot before = allocNow();
    for (auto _ : state) world.runFrame(frameSeconds);
    AllocSnapshot after = allocNow();

    // The warm-up frames ticked as well, so they are part of the expected time. With 55 iterations
    // that is 60 frames or 1 s, and the tolerance is 0.001 + 0.0001 s, well under one frame of
    // 0.0167 s. It has a relative part because rounding builds up as elapsed is summed in floats.
    float expected = frameSeconds * static_cast<float>(warmUpFrames + state.iterations());
    if (std::abs(tickers.front()->elapsed - expected) > expected * 1e-3f + 1e-4f)
        return state.SkipWithError("the tickers did not tick once per frame");
    state.counters["entities"] = crowdSize;
    // Divided as doubles, so a single allocation in a thousand frames still shows as 0.001 and
    // does not vanish into the zero that the summary asks for.
    state.counters["allocsPerFrame"] =
        static_cast<double>(after.count - before.count) / static_cast<double>(state.iterations());
}
BENCHMARK(frameTenThousandTickers)->Unit(benchmark::kMicrosecond);

// A frame while a component waits for its first tick on an inactive entity, as a hidden panel's does for a
// whole match: the start list is worked through every frame.
void frameWhileAStartWaits(benchmark::State& state) {
    FixtureAssets fixture;
    crown::Assets assets(fixture.folder);
    crown::World world(assets);
    for (int i = 0; i < 100; ++i) world.createEntity("Soldier")->add<BenchTicker>();
    crown::Entity* hidden = world.createEntity("Hidden panel");
    BenchTicker* waiting = hidden->add<BenchTicker>();
    // Switched off before any frame has run, so the component has not had its first tick and is
    // still waiting when the timed frames begin.
    hidden->setActive(false);
    for (int i = 0; i < warmUpFrames; ++i) world.runFrame(frameSeconds);
    AllocSnapshot before = allocNow();
    for (auto _ : state) world.runFrame(frameSeconds);
    AllocSnapshot after = allocNow();
    // An exact comparison is right here: elapsed starts at 0 and changes only in update(), so any
    // other value means a tick happened.
    if (waiting->elapsed != 0) return state.SkipWithError("the component on the inactive entity ticked");
    state.counters["allocsPerFrame"] =
        static_cast<double>(after.count - before.count) / static_cast<double>(state.iterations());
}
BENCHMARK(frameWhileAStartWaits)->Unit(benchmark::kMicrosecond);

// ---- 2. Tag lookup --------------------------------------------------------------------------------------

struct TaggedCrowd {
    TaggedCrowd() : assets(fixture.folder), world(assets) {
        for (int i = 0; i < crowdSize; ++i) world.createEntity("Soldier")->setTag(tagName(i));
        // The names are built up front so that the timed lookups don't pay for making strings.
        for (int i = 0; i < tagCount; ++i) tags.push_back(tagName(i));
        world.runFrame(frameSeconds);
    }
    // Members are initialised in the order declared here, whatever the initialiser list says:
    // assets needs the fixture's folder and world needs assets. Moving fixture below them would
    // hand assets a string that is not yet constructed.
    FixtureAssets fixture;
    crown::Assets assets;
    crown::World world;
    std::vector<std::string> tags;
};

void findWithTag(benchmark::State& state) {
    TaggedCrowd crowd;
    size_t next = 0;
    AllocSnapshot before = allocNow();
    for (auto _ : state) {
        // Keeps the optimiser from dropping a lookup whose result is not otherwise used.
        benchmark::DoNotOptimize(crowd.world.findWithTag(crowd.tags[next]));
        // Steps through the tags in turn, going from index 9 back to 0, so the figure is an
        // average over all ten and not the cost of one favoured tag. A comparison does the
        // wrapping, which spares the timed loop a division.
        next = next + 1 == crowd.tags.size() ? 0 : next + 1;
    }
    AllocSnapshot after = allocNow();
    state.counters["allocsPerCall"] =
        static_cast<double>(after.count - before.count) / static_cast<double>(state.iterations());
}
BENCHMARK(findWithTag)->Unit(benchmark::kNanosecond);

void findAllWithTagReused(benchmark::State& state) {
    TaggedCrowd crowd;
    std::vector<crown::Entity*> found;
    size_t next = 0;
    crowd.world.findAllWithTag(crowd.tags[0], found);  // the vector reaches its working size once
    AllocSnapshot before = allocNow();
    for (auto _ : state) {
        crowd.world.findAllWithTag(crowd.tags[next], found);
        benchmark::DoNotOptimize(found.data());
        next = next + 1 == crowd.tags.size() ? 0 : next + 1;
    }
    AllocSnapshot after = allocNow();
    // found holds the result of the last timed call, 10000 / 10 = 1000 entities. This would also
    // catch a findAllWithTag that appended to the vector, since the untimed call before the loop
    // has already filled it once.
    if (found.size() != crowdSize / tagCount) return state.SkipWithError("wrong number of tagged entities found");
    state.counters["found"] = static_cast<double>(found.size());
    state.counters["allocsPerCall"] =
        static_cast<double>(after.count - before.count) / static_cast<double>(state.iterations());
}
BENCHMARK(findAllWithTagReused)->Unit(benchmark::kMicrosecond);

// ---- 3. Spawn and destroy -------------------------------------------------------------------------------

struct SpawnBench {
    // One batch spawned and cleaned up first, so the world's lists have their working size.
    SpawnBench() : assets(fixture.folder), world(assets) {
        // The template's file name in the fixture, without folder and extension.
        probe.name = "probe";
        std::vector<crown::Entity*> warm;
        // All 100 are alive together before the first is destroyed, the same peak of 300 entities
        // that spawnOnly and destroyAndCleanup reach with probesPerBatch. A larger batch there
        // needs a larger one here, or list growth would enter their figures.
        for (int i = 0; i < 100; ++i) warm.push_back(world.spawn(probe, {}, {}));
        for (crown::Entity* e : warm) world.destroy(e);
        // Destroyed probes are released in the end-of-frame cleanup, so without this frame the
        // benchmarks would start with 100 dead probes still to clear.
        world.runFrame(frameSeconds);
    }
    FixtureAssets fixture;
    crown::Assets assets;
    crown::World world;
    crown::TemplateRef probe;
};

// Adds the per-entity counters shared by the three spawn benchmarks. entitiesPerIteration counts
// entities, not probes: 3 for a single probe, 300 for a batch of 100. Callers that do work with
// the clock paused must take its allocations out of after first, as the counts are used here as
// given.
void setPerEntity(benchmark::State& state, double entitiesPerIteration, const AllocSnapshot& before,
                  const AllocSnapshot& after) {
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entitiesPerIteration));
    // The value is per iteration: the library multiplies it by the iterations and divides by the
    // time, and kInvert turns entities per second into seconds per entity. A batch of 300 that
    // takes 60 us gives 0.2 us.
    state.counters["perEntity"] = benchmark::Counter(
        entitiesPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocsPerEntity"] = static_cast<double>(after.count - before.count) /
                                        (static_cast<double>(state.iterations()) * entitiesPerIteration);
}

// The whole life of one short-lived spawn, the way a projectile or a hit effect lives.
void spawnDestroyFrame(benchmark::State& state) {
    SpawnBench b;
    // One probe is spawned outside the loop to prove that the template works, so that a broken
    // fixture ends in an error and not in a figure for spawning nothing.
    crown::Entity* first = b.fixture.ok() ? b.world.spawn(b.probe, {}, {}) : nullptr;
    if (!first) return state.SkipWithError("the probe template did not spawn");
    b.world.destroy(first);
    // Clears the trial probe, so the world is empty when the loop begins and the entity count
    // checked after it speaks for the loop's own probes.
    b.world.runFrame(frameSeconds);
    AllocSnapshot before = allocNow();
    for (auto _ : state) {
        crown::Entity* e = b.world.spawn(b.probe, {1, 0, 1}, crown::Quat::identity());
        b.world.destroy(e);
        // The frame belongs to the measured life, since the cleanup happens in it. The figure
        // therefore includes the fixed cost of running a frame in an otherwise empty world.
        b.world.runFrame(frameSeconds);
    }
    AllocSnapshot after = allocNow();
    // Only roots are passed to destroy(), so a count of zero also shows that the two children went
    // with each of them.
    if (b.world.entityCount() != 0) return state.SkipWithError("destroyed probes are still counted");
    setPerEntity(state, entitiesPerProbe, before, after);
}
BENCHMARK(spawnDestroyFrame)->Unit(benchmark::kMicrosecond);

// Pausing and resuming the timer has a cost of its own, so the benchmarks that do so handle 100
// probes, or 300 entities, per pause to make its share small.
constexpr int probesPerBatch = 100;

void spawnOnly(benchmark::State& state) {
    SpawnBench b;
    std::vector<crown::Entity*> spawned;
    // Room for a whole batch is taken before the first snapshot, so push_back does not allocate in
    // the loop. clear() keeps that capacity for the next round.
    spawned.reserve(probesPerBatch);
    // PauseTiming stops the clock but not the allocation counter. What is allocated during the
    // pauses is therefore summed here and subtracted after the loop.
    uint64_t untimedAllocs = 0;
    AllocSnapshot before = allocNow();
    for (auto _ : state) {
        for (int i = 0; i < probesPerBatch; ++i) spawned.push_back(b.world.spawn(b.probe, {1, 0, 1}, {}));
        state.PauseTiming();
        uint64_t mark = allocNow().count;
        for (crown::Entity* e : spawned) b.world.destroy(e);
        spawned.clear();
        b.world.runFrame(frameSeconds);
        untimedAllocs += allocNow().count - mark;
        state.ResumeTiming();
    }
    AllocSnapshot after = allocNow();
    // With 1500 allocations in all and 300 of them made in the pauses, 1200 are left for the
    // spawns. Only count is corrected, the one field setPerEntity reads.
    after.count -= untimedAllocs;
    setPerEntity(state, probesPerBatch * entitiesPerProbe, before, after);
}
BENCHMARK(spawnOnly)->Unit(benchmark::kMicrosecond);

// Destroying marks the probes at once; their memory goes in the end-of-frame cleanup, which is timed here.
void destroyAndCleanup(benchmark::State& state) {
    SpawnBench b;
    std::vector<crown::Entity*> spawned;
    spawned.reserve(probesPerBatch);
    uint64_t untimedAllocs = 0;
    AllocSnapshot before = allocNow();
    for (auto _ : state) {
        // The mirror image of spawnOnly: here the spawning is paused and counted as untimed, while
        // destroy() and the frame that frees the memory run on the clock.
        state.PauseTiming();
        uint64_t mark = allocNow().count;
        for (int i = 0; i < probesPerBatch; ++i) spawned.push_back(b.world.spawn(b.probe, {1, 0, 1}, {}));
        untimedAllocs += allocNow().count - mark;
        state.ResumeTiming();
        for (crown::Entity* e : spawned) b.world.destroy(e);
        b.world.runFrame(frameSeconds);
        // After the cleanup these pointers no longer refer to live entities, so they are dropped
        // before the next batch is added.
        spawned.clear();
    }
    AllocSnapshot after = allocNow();
    after.count -= untimedAllocs;
    setPerEntity(state, probesPerBatch * entitiesPerProbe, before, after);
}
BENCHMARK(destroyAndCleanup)->Unit(benchmark::kMicrosecond);

// ---- 5. Routines ----------------------------------------------------------------------------------------

// Starts `range(0)` routines that wait one frame, then runs that frame; the batch spreads the frame's own cost.
void routineWaitOneFrame(benchmark::State& state) {
    FixtureAssets fixture;
    crown::Assets assets(fixture.folder);
    crown::World world(assets);
    auto* probe = world.createEntity("Herald")->add<RoutineProbe>();
    const int batch = static_cast<int>(state.range(0));
    // The warm-up starts full batches, not bare frames, so that whatever holds waiting routines
    // has grown to this batch size before allocations are counted. These runs add to finished too.
    for (int f = 0; f < warmUpFrames; ++f) {
        for (int i = 0; i < batch; ++i) probe->startRoutine(probe->waitOneFrame());
        world.runFrame(frameSeconds);
    }
    AllocSnapshot before = allocNow();
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) probe->startRoutine(probe->waitOneFrame());
        // Resumes the batch just started, so each batch ends before the next begins and the number
        // of live routines stays at or below batch.
        world.runFrame(frameSeconds);
    }
    AllocSnapshot after = allocNow();
    // With a batch of 100 and 1000 iterations, finished must be 100 * (5 + 1000) = 100500. The
    // live count is checked as well, since a routine could have passed its increment and still not
    // have been released.
    if (probe->finished != batch * (warmUpFrames + state.iterations()) || world.liveRoutineCount() != 0)
        return state.SkipWithError("routines did not end after one frame");
    double runs = static_cast<double>(state.iterations()) * batch;
    // Seconds per routine, with the frame's own cost shared among the batch: Arg(1) puts all of it
    // on one routine, Arg(100) a hundredth on each.
    state.counters["perRun"] =
        benchmark::Counter(batch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocsPerRun"] = static_cast<double>(after.count - before.count) / runs;
}
BENCHMARK(routineWaitOneFrame)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// ---- 6. Crowds: nearest tagged entity --------------------------------------------------------------------

// A crowd of tagged soldiers spread over a square field that grows with their number, so that the density
// stays the same. With `depth` 1 each soldier stands in a squad of eight, one parent deep, as spawned
// soldiers stand under their template root.
struct Crowd {
    static constexpr int squadSize = 8;
    // `count` soldiers of each tag, mixed over one field.
    Crowd(int count, int depth, std::vector<const char*> tags = {"Enemy"}) : assets(fixture.folder), world(assets) {
        // The fixed seed gives the same layout for the same arguments, so nearestScan and
        // nearestGrid search identical crowds. The draws are consumed in sequence, so adding or
        // reordering one moves everything placed after it.
        crown::Random draws(11);
        // The side grows with the square root of the number: 400 soldiers get 40 m, 1600 get 80 m,
        // which is 4 square metres each in both cases. The number counts all tags together.
        const float side = std::sqrt(static_cast<float>(count * static_cast<int>(tags.size()))) * spacing;
        crown::Entity* squad = nullptr;
        for (int i = 0; i < count * static_cast<int>(tags.size()); ++i) {
            crown::Vec3 at{draws.range(0.0f, side), 0, draws.range(0.0f, side)};
            crown::Entity* e = world.createEntity("Soldier");
            // Tags are dealt in turn, so each gets exactly count soldiers, and with two tags a
            // full squad of eight holds four of each.
            e->setTag(tags[static_cast<size_t>(i) % tags.size()]);
            if (depth > 0) {
                // Every eighth soldier opens a new squad at the position just drawn for it; the
                // other seven leave theirs unused. For 100 soldiers that makes 13 squads, the last
                // with four members. Any depth above 0 gives this same single level of parents.
                if (i % squadSize == 0) {
                    squad = world.createEntity("Squad");
                    squad->setPosition(at);
                    // A random turn makes a soldier's world position depend on the squad's
                    // rotation as well as on its place.
                    squad->setEulerAngles({0, draws.range(0.0f, 360.0f), 0});
                    squads.push_back(squad);
                }
                e->setParent(squad, false);
                // Set after setParent, because the offset is meant in the squad's space: up to 2 m
                // from its centre along each axis.
                e->setLocalPosition({draws.range(-2.0f, 2.0f), 0, draws.range(-2.0f, 2.0f)});
            } else {
                e->setPosition(at);
            }
            soldiers.push_back(e);
        }
        for (int i = 0; i < probeCount; ++i) probes.push_back({draws.range(0.0f, side), 0, draws.range(0.0f, side)});
        world.runFrame(frameSeconds);
    }
    // Everyone takes a small step, as a marching crowd does every frame.
    void march(int frame) {
        // The x step changes sign every frame and cancels over two, while z adds up: 0.005 m a
        // frame is 5 m after 1000 frames. The search points in probes stay where they are.
        const crown::Vec3 step{frame % 2 ? 0.01f : -0.01f, 0, 0.005f};
        // With squads only the parents are moved and the soldiers follow as their children. Moving
        // both would make each soldier step twice.
        if (squads.empty())
            for (crown::Entity* e : soldiers) e->translate(step);
        else
            for (crown::Entity* s : squads) s->translate(step);
    }
    static constexpr float spacing = 2;  // metres per soldier along each side of the field
    static constexpr int probeCount = 64;
    FixtureAssets fixture;
    crown::Assets assets;
    crown::World world;
    std::vector<crown::Entity*> soldiers, squads;
    std::vector<crown::Vec3> probes;
};

// The nearest of the tag the way game code finds it without an index: every member, in tag order, the first
// of equal distances winning.
crown::Entity* nearestByScan(crown::World& world, std::string_view tag, crown::Vec3 from,
                             std::vector<crown::Entity*>& scratch) {
    // scratch belongs to the caller so that its capacity survives from one search to the next.
    world.findAllWithTag(tag, scratch);
    crown::Entity* best = nullptr;
    float bestDistance = 0;
    for (crown::Entity* e : scratch) {
        // Squared lengths order the same way as lengths, so the square root can be left out.
        float d = (e->position() - from).sqrLength();
        // The first member is taken whatever its distance, so bestDistance needs no huge starting
        // value. The strict comparison then keeps the earlier of two equals. With no member of the
        // tag the result is null.
        if (!best || d < bestDistance) {
            best = e;
            bestDistance = d;
        }
    }
    return best;
}

// range(0) soldiers, range(1) parents deep; every iteration the crowd steps and 64 searches run.
void nearestScan(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<crown::Entity*> scratch;
    int frame = 0;
    for (auto _ : state) {
        // The crowd moves before each round of searches, so positions have just changed when they
        // are read. The step is part of the measured time.
        crowd.march(++frame);
        for (crown::Vec3 p : crowd.probes) benchmark::DoNotOptimize(nearestByScan(crowd.world, "Enemy", p, scratch));
    }
    const double searches = static_cast<double>(state.iterations()) * Crowd::probeCount;
    // kIsRate divides by time but does not multiply by the iterations, so the total is worked out
    // by hand. For 1600 soldiers one iteration counts 64 * 1600 = 102400 looks at an entity, and
    // the inverted rate is seconds per look.
    state.counters["perSearchPerEntity"] = benchmark::Counter(
        searches * static_cast<double>(state.range(0)), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Runs every count with every depth, eight runs in all. Their names end in count and depth, as in
// nearestScan/400/1, and printSummary looks them up by that text, so its lists must change with
// these.
BENCHMARK(nearestScan)->ArgsProduct({{100, 400, 1600, 6400}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The searches of the same crowd through the world's grid of the tag.
void nearestGrid(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int frame = 0;
    for (auto _ : state) {
        crowd.march(++frame);
        for (crown::Vec3 p : crowd.probes) benchmark::DoNotOptimize(crowd.world.findNearestWithTag("Enemy", p));
    }
    // Divided by the searches alone and not by the crowd's size as in nearestScan, so the two
    // counters have different units and can't be compared directly.
    state.counters["perSearch"] = benchmark::Counter(static_cast<double>(state.iterations()) * Crowd::probeCount,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(nearestGrid)->ArgsProduct({{100, 400, 1600, 6400}, {0, 1}})->Unit(benchmark::kMicrosecond);

// A battle's frame: range(0) knights and as many enemies march, one parent deep, and every knight looks for
// its nearest enemy, through the grid (range(1) 0) or by a look at every enemy (1). The cost is per soldier.
void crowdSeek(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool scan = state.range(1) != 0;
    // count applies to each tag, so 100 here means 200 soldiers in 25 squads, knights and enemies
    // mixed.
    Crowd crowd(count, 1, {"Knight", "Enemy"});
    std::vector<crown::Entity*> knights;
    // Collected once before the timing. The pointers stay good because no soldier is destroyed
    // during the run.
    crowd.world.findAllWithTag("Knight", knights);
    int frame = 0;
    // The grid is made on the first search, and its lists reach their working size in the first frame.
    crowd.march(++frame);
    crowd.world.findNearestWithTag("Enemy", {});
    AllocSnapshot before = allocNow();
    for (auto _ : state) {
        crowd.march(++frame);
        // For 1600 knights a scan weighs 1600 enemies per knight, 2.56 million distances a frame,
        // which is the growth the grid is there to avoid.
        for (crown::Entity* k : knights)
            benchmark::DoNotOptimize(scan ? crowd.world.scanNearestWithTag("Enemy", k->position())
                                          : crowd.world.findNearestWithTag("Enemy", k->position()));
    }
    AllocSnapshot after = allocNow();
    // Twice count, because both sides march even though only the knights search. The figure is
    // therefore about half of what one knight's search costs, with the march shared by all.
    state.counters["perSoldier"] =
        benchmark::Counter(2.0 * count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocsPerFrame"] =
        static_cast<double>(after.count - before.count) / static_cast<double>(state.iterations());
}
BENCHMARK(crowdSeek)->ArgsProduct({{100, 400, 1600, 6400}, {0, 1}})->Unit(benchmark::kMicrosecond);

// ---- 4. Entity memory -----------------------------------------------------------------------------------

struct EntityMemory {
    double bytesPerEntity = 0;  // requested through operator new, averaged, world list growth included
    double blocksPerEntity = 0;
    double liveBytesPerEntity = 0;  // what stays held afterwards, malloc rounding included
    uint64_t typicalBytes = 0;      // the most common single-entity figure: the entity's own blocks
    uint64_t typicalBlocks = 0;
};

EntityMemory measureEntityMemory() {
    FixtureAssets fixture;
    crown::Assets assets(fixture.folder);
    crown::World world(assets);
    // Counts how often each pair of bytes and blocks was seen for a single entity.
    std::map<std::pair<uint64_t, uint64_t>, int> seen;
    AllocSnapshot before = allocNow();
    for (int i = 0; i < crowdSize; ++i) {
        AllocSnapshot a = allocNow();
        world.createEntity("Soldier")->add<BenchTicker>();
        AllocSnapshot b = allocNow();
        // A new map node is allocated after b and before the next a, so the map's own memory stays
        // out of the single-entity figures.
        ++seen[{b.bytes - a.bytes, b.count - a.count}];
    }
    AllocSnapshot after = allocNow();
    EntityMemory m;
    m.bytesPerEntity = static_cast<double>(after.bytes - before.bytes) / crowdSize;
    m.blocksPerEntity = static_cast<double>(after.count - before.count) / crowdSize;
    m.liveBytesPerEntity = static_cast<double>(after.live - before.live) / crowdSize;
    int best = 0;
    // Picks the most frequent pair. An entity whose creation made a world list grow shows an
    // unusually large figure, which raises the average but not this one. On a tie the smaller pair
    // wins, as the map runs in ascending order and the comparison is strict.
    for (auto& [key, times] : seen)
        if (times > best) {
            best = times;
            m.typicalBytes = key.first;
            m.typicalBlocks = key.second;
        }
    return m;
}

// ---- Summary --------------------------------------------------------------------------------------------

// One line per figure: label, value, unit, then the target and whether it was met when there is one.
void line(const char* label, double value, const char* unit, const char* target = nullptr, bool met = true) {
    if (target)
        std::printf("  %-36s %10.2f %-22s target %-10s %s\n", label, value, unit, target, met ? "ok" : "MISSED");
    else
        std::printf("  %-36s %10.2f %s\n", label, value, unit);
}

void printSummary(const SummaryReporter& rep, const EntityMemory& mem) {
    // The timings of spawnOnly and destroyAndCleanup are per iteration, that is per 100 probes, so
    // they are divided by 300 to get one entity.
    const double batchEntities = probesPerBatch * entitiesPerProbe;
    std::printf("\n---- engine figures (real time, one core, %s) ----------------------------------\n",
                rep.shownLabel().c_str());
    // A benchmark left out by a filter on the command line has no result, and its lines are then
    // skipped. The same holds for the sections below.
    if (auto* r = rep.find("frameTenThousandTickers")) {
        double us = rep.nanos(*r) / 1e3;
        double allocs = rep.counter(*r, "allocsPerFrame");
        line("frame, 10000 ticking entities", us, "us", "< 1000 us", us < 1000);
        // Comparing a double with 0 is exact here, because the counter is a whole number divided
        // by the iterations. One allocation in the entire run is enough to miss the target.
        line("  heap allocations per frame", allocs, "", "0", allocs == 0);
    }
    if (auto* r = rep.find("frameWhileAStartWaits")) {
        double allocs = rep.counter(*r, "allocsPerFrame");
        line("frame while a start waits", rep.nanos(*r) / 1e3, "us");
        line("  heap allocations per frame", allocs, "", "0", allocs == 0);
    }
    if (auto* r = rep.find("findWithTag")) {
        line("findWithTag, 10 tags of 1000", rep.nanos(*r), "ns per call");
        line("  heap allocations per call", rep.counter(*r, "allocsPerCall"), "");
    }
    if (auto* r = rep.find("findAllWithTagReused")) {
        line("findAllWithTag, reused vector", rep.nanos(*r), "ns per call, 1000 found");
        line("  heap allocations per call", rep.counter(*r, "allocsPerCall"), "");
    }
    if (auto* r = rep.find("spawnDestroyFrame")) {
        line("spawn + destroy + frame", rep.nanos(*r) / entitiesPerProbe, "ns per entity");
        line("  heap allocations per entity", rep.counter(*r, "allocsPerEntity"), "");
    }
    if (auto* r = rep.find("spawnOnly")) {
        line("spawn alone", rep.nanos(*r) / batchEntities, "ns per entity");
        line("  heap allocations per entity", rep.counter(*r, "allocsPerEntity"), "");
    }
    if (auto* r = rep.find("destroyAndCleanup")) {
        line("destroy + end-of-frame cleanup", rep.nanos(*r) / batchEntities, "ns per entity");
        line("  heap allocations per entity", rep.counter(*r, "allocsPerEntity"), "");
    }
    for (int batch : {1, 100}) {
        // The name carries the argument, so this list must match the Arg values
        // routineWaitOneFrame is registered with.
        auto* r = rep.find("routineWaitOneFrame/" + std::to_string(batch));
        if (!r) continue;
        double allocs = rep.counter(*r, "allocsPerRun");
        std::string label = "routine waiting one frame, x" + std::to_string(batch);
        line(label.c_str(), rep.nanos(*r) / batch, "ns per run");
        line("  heap allocations per run", allocs, "", "0", allocs == 0);
    }
    for (int depth : {0, 1})
        for (int count : {100, 400, 1600, 6400}) {
            auto* r = rep.find("nearestScan/" + std::to_string(count) + "/" + std::to_string(depth));
            if (!r) continue;
            std::string label = "nearest by scan, " + std::to_string(count) + (depth ? " one parent deep" : " roots");
            // The counter holds seconds, hence the factor 1e9 for nanoseconds.
            line(label.c_str(), rep.counter(*r, "perSearchPerEntity") * 1e9, "ns per search per entity");
        }
    for (int depth : {0, 1})
        for (int count : {100, 400, 1600, 6400}) {
            auto* r = rep.find("nearestGrid/" + std::to_string(count) + "/" + std::to_string(depth));
            if (!r) continue;
            std::string label = "nearest by grid, " + std::to_string(count) + (depth ? " one parent deep" : " roots");
            line(label.c_str(), rep.counter(*r, "perSearch") * 1e9, "ns per search");
        }
    for (int scan : {0, 1}) {
        std::vector<double> perSoldier;
        for (int count : {100, 400, 1600, 6400}) {
            auto* r = rep.find("crowdSeek/" + std::to_string(count) + "/" + std::to_string(scan));
            if (!r) continue;
            double ns = rep.counter(*r, "perSoldier") * 1e9;
            perSoldier.push_back(ns);
            std::string label = std::string(scan ? "seek by scan, " : "seek by grid, ") + std::to_string(count) +
                                " + " + std::to_string(count);
            line(label.c_str(), ns, "ns per soldier per frame");
            // The grid's lists reach their size in the first frames and when the crowd is sorted again.
            if (!scan) line("  heap allocations per frame, growth included", rep.counter(*r, "allocsPerFrame"), "");
        }
        // A ratio of highest to lowest says nothing about a single size, so a filtered run with
        // fewer than two results prints none.
        if (perSoldier.size() < 2) continue;
        auto [low, high] = std::minmax_element(perSoldier.begin(), perSoldier.end());
        // Costs between 120 and 174 ns give 174 / 120 = 1.45, within the limit of 1.5. A lowest
        // cost of zero gives 0 in place of a division by zero, and the test for spread > 0 below
        // then reports it as missed.
        double spread = *low > 0 ? *high / *low : 0;
        // The scan gets no target: each knight looks at every enemy, so its cost per soldier is
        // expected to rise with the crowd.
        if (scan)
            line("  per-soldier cost by scan, highest / lowest", spread, "x");
        else
            line("  per-soldier cost by grid, highest / lowest", spread, "x", "<= 1.5 (flat)",
                 spread > 0 && spread <= 1.5);
    }
    line("entity + one component, average", mem.bytesPerEntity, "bytes", "< 512", mem.bytesPerEntity < 512);
    line("  of which its own blocks", static_cast<double>(mem.typicalBytes), "bytes");
    line("  held, malloc rounding included", mem.liveBytesPerEntity, "bytes");
    line("  heap blocks per entity", mem.blocksPerEntity, "");
    // This and the next size are shares of the bytes already reported, not to be added to them.
    line("  sizeof(Entity), counted above", static_cast<double>(sizeof(crown::Entity)), "bytes");
    line("  sizeof(BenchTicker), counted above", static_cast<double>(sizeof(BenchTicker)), "bytes");
    std::printf("entity with one component: %.0f bytes\n", mem.bytesPerEntity);
    std::printf("----------------------------------------------------------------------------------------------\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Log lines go to stderr, apart from the figures printed on stdout.
    crown::Log::addStderr();
    registerBenchComponents();
    // Removes the library's own flags from argv, so whatever is left when the next line checks is
    // unknown and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // On a terminal the defaults add colour to the table. Piped or redirected output keeps the
    // table without the colour codes.
    SummaryReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                   : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Counts bytes and not time, so it runs once outside the benchmark loop, and it does so
    // whatever filter was given.
    EntityMemory memory = measureEntityMemory();
    reporter.printSummaries([&] { printSummary(reporter, memory); });
    benchmark::Shutdown();
    return 0;
}
