// The online duel's soldiers on one core: the master's frame with 200, 500 and 1,000 soldiers fighting on the
// battlefield, the bytes a second the master sends towards the client at those counts (the room messages as the
// client encodes them; the transport's own headers come on top), and how far the client's copies stand from
// the master's soldiers when the state arrives three times a second, 100 ms late.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "duel/Unit.h"
#include "game/gameComponents.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/render/camera.h"
#include "platform/room/networkView.h"
#include "platform/room/offlineLink.h"
#include "platform/room/roomClient.h"
#include "platform/scene/assets.h"
#include "summaryReporter.h"

namespace {

using crown::Entity;
using crown::Vec3;

constexpr float frameSeconds = 1.0f / 60;
constexpr int streamsPerSecond = 3;
constexpr int sendsPerSecond = 30;
constexpr double streamDelaySeconds = 0.1;
#ifdef NDEBUG
constexpr bool shortRun = false;
#else
constexpr bool shortRun = true;
#endif
// The armies start 40 m apart and meet within this; the figures are taken in the melee that follows.
constexpr float approachSeconds = shortRun ? 1 : 8;
constexpr float errorSeconds = shortRun ? 2 : 15;
// Five game seconds of melee.
constexpr int measuredFrames = shortRun ? 30 : 300;
// Soldiers that never fall keep the count as asked for the whole run.
constexpr float undying = 1e9f;
const char* const kinds[] = {"duel/swordsman", "duel/archer", "duel/heavy", "duel/skeleton"};

// The offline room's link, counting what the client hands it to send.
class CountingLink : public crown::RoomLink {
public:
    bool open() override { return inner.open(); }
    void close() override { inner.close(); }
    void send(std::vector<uint8_t> packet, uint8_t channel, bool reliable) override {
        bytes += packet.size();
        ++packets;
        inner.send(std::move(packet), channel, reliable);
    }
    void flush() override { inner.flush(); }
    void poll(std::vector<crown::LinkEvent>& out) override { inner.poll(out); }

    uint64_t bytes = 0;
    uint64_t packets = 0;

private:
    crown::OfflineLink inner;
};

// One device's battlefield: a flat walkable field and, on the master, a room of its own.
struct Field {
    explicit Field(bool master) {
        world.setPreferenceStore(&prefs);
        world.random.seed(1);
        Entity* ground = world.createEntity("Ground");
        ground->setTag("Battle ground");
        ground->add<crown::PlaneCollider>()->size = {260, 140};
        for (int side = 0; side < 2; ++side) {
            Entity* castle = world.createEntity("Castle");
            castle->setPosition({side == 0 ? -110.0f : 110.0f, 0, 0});
            for (int i = 0; i < 3; ++i) {
                Entity* part = world.createEntity("Part");
                part->setParent(castle, false);
                part->setLocalPosition({0, 0, -20.0f + 20.0f * i});
                part->setTag(side == 0 ? "Master castle" : "Client castle");
            }
        }
        // The own castle's camera rig over the field, as the health bars turn to it.
        Entity* eye = world.createEntity("Castle camera");
        eye->setTag("MainCamera");
        eye->setPosition({0, 60, -70});
        eye->lookAt({});
        eye->add<crown::Camera>();
        world.navigation().buildFromScene();
        if (!master) return;
        auto counting = std::make_unique<CountingLink>();
        link = counting.get();
        room = std::make_unique<crown::RoomClient>(world, std::move(counting));
        world.setRoomService(room.get());
        room->connect("1");
        for (int i = 0; i < 60 && !room->isConnectedAndReady(); ++i) world.runFrame(frameSeconds);
        room->createRoom(2);
        for (int i = 0; i < 60 && !room->inRoom(); ++i) world.runFrame(frameSeconds);
        room->setSerializationRate(streamsPerSecond);
        room->setSendRate(sendsPerSecond);
    }
    ~Field() {
        world.setRoomService(nullptr);
        room.reset();
    }

    // Soldier i of `count`: the first half on the master's side at negative x, the rest facing them.
    static Vec3 placeOf(int i, int count) {
        const bool masterSide = i < count / 2;
        const int k = masterSide ? i : i - count / 2;
        const int perRow = 25;
        const float x = 20.0f + 2.5f * static_cast<float>(k / perRow);
        const float z = -36.0f + 3.0f * static_cast<float>(k % perRow);
        return {masterSide ? -x : x, 0, z};
    }

    Unit* spawn(int i, int count) {
        const char* kind = kinds[i % std::size(kinds)];
        const Vec3 at = placeOf(i, count);
        Entity* e = room ? room->instantiate(kind, at, crown::Quat::identity())
                         : world.spawn(kind, at, crown::Quat::identity());
        auto* u = e ? e->get<Unit>() : nullptr;
        if (!u) return nullptr;
        u->health = undying;
        u->local = i < count / 2;
        return u;
    }

    void runSeconds(float seconds) {
        for (int f = 0; f < static_cast<int>(seconds / frameSeconds); ++f) world.runFrame(frameSeconds);
    }

    crown::Assets assets{CROWN_SOURCE_ASSETS};
    crown::MemoryPreferenceStore prefs;
    crown::World world{assets};
    std::unique_ptr<crown::RoomClient> room;
    CountingLink* link = nullptr;
};

// The master's frame in the melee, and what it sends towards the client meanwhile: every stream update and call
// the room client hands its link during the timed frames.
void masterFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Field field(true);
    for (int i = 0; i < count; ++i)
        if (!field.spawn(i, count)) return state.SkipWithError("a soldier template did not spawn");
    field.runSeconds(approachSeconds);
    const uint64_t bytes0 = field.link->bytes, packets0 = field.link->packets;
    int frames = 0;
    for (auto _ : state) {
        field.world.runFrame(frameSeconds);
        ++frames;
    }
    const double gameSeconds = frames * static_cast<double>(frameSeconds);
    int fighting = 0;
    for (auto& e : field.world.allEntities())
        if (auto* u = e->isDestroyed() ? nullptr : e->get<Unit>(); u && u->isAttacking()) ++fighting;
    state.counters["soldiers"] = count;
    state.counters["attacking"] = fighting;
    state.counters["bytesPerSecond"] = static_cast<double>(field.link->bytes - bytes0) / gameSeconds;
    state.counters["packetsPerSecond"] = static_cast<double>(field.link->packets - packets0) / gameSeconds;
}

// The master's soldiers write their state three times a second; each update reaches the client's copy 100 ms
// later, as the room would carry it. Every frame after the copies' first second, the distance from each copy to
// its soldier is one sample.
void clientError(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double mean = 0, p95 = 0, worst = 0;
    for (auto _ : state) {
        Field master(true), client(false);
        std::vector<crown::Ref<Unit>> soldiers, copies;
        for (int i = 0; i < count; ++i) {
            soldiers.emplace_back(master.spawn(i, count));
            Unit* copy = client.spawn(i, count);
            copy->SetLocalState(!soldiers.back()->local);
            copies.emplace_back(copy);
        }
        struct Pending {
            double at;
            size_t index;
            std::vector<crown::CallValue> values;
        };
        std::deque<Pending> inFlight;
        std::vector<float> samples;
        const int frames = static_cast<int>(errorSeconds / frameSeconds);
        const int framesPerStream = static_cast<int>(1 / (frameSeconds * streamsPerSecond));
        for (int f = 0; f < frames; ++f) {
            master.world.runFrame(frameSeconds);
            const double now = master.world.time.time;
            if (f % framesPerStream == 0)
                for (size_t i = 0; i < soldiers.size(); ++i) {
                    if (!soldiers[i]) continue;
                    Pending p{now + streamDelaySeconds, i, {}};
                    soldiers[i]->entity().get<crown::NetworkView>()->writeState(p.values);
                    inFlight.push_back(std::move(p));
                }
            while (!inFlight.empty() && inFlight.front().at <= client.world.time.time + 1e-9) {
                const Pending& p = inFlight.front();
                if (copies[p.index]) copies[p.index]->entity().get<crown::NetworkView>()->readState(p.values);
                inFlight.pop_front();
            }
            client.world.runFrame(frameSeconds);
            for (size_t i = 0; i < soldiers.size(); ++i)
                if (soldiers[i] && copies[i] && copies[i]->clientStarted)
                    samples.push_back(
                        crown::distance(soldiers[i]->entity().position(), copies[i]->entity().position()));
        }
        if (samples.empty()) return state.SkipWithError("no copy ever followed its stream");
        std::sort(samples.begin(), samples.end());
        double sum = 0;
        for (float s : samples) sum += s;
        mean = sum / static_cast<double>(samples.size());
        p95 = samples[samples.size() * 95 / 100];
        worst = samples.back();
    }
    state.counters["soldiers"] = count;
    state.counters["meanMetres"] = mean;
    state.counters["p95Metres"] = p95;
    state.counters["worstMetres"] = worst;
}

const std::vector<int64_t> soldierCounts = {200, 500, 1000};
constexpr int64_t errorSoldiers = 200;

void registerBenchmarks() {
    for (int64_t n : soldierCounts) {
        benchmark::RegisterBenchmark("masterFrame", masterFrame)
            ->Arg(n)
            ->Iterations(measuredFrames)
            ->Unit(benchmark::kMillisecond);
    }
    // The copies' error is each soldier's own: one count shows it.
    for (int64_t n : {errorSoldiers})
        benchmark::RegisterBenchmark("clientError", clientError)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
}

// A benchmark's name with its argument and its fixed iterations, built by appending: GCC 12 warns falsely about
// "text" + std::string.
std::string runName(const char* benchmark, int64_t soldiers, int iterations) {
    std::string name(benchmark);
    name.append("/").append(std::to_string(soldiers)).append("/iterations:").append(std::to_string(iterations));
    return name;
}

void printSummary(const SummaryReporter& reporter) {
    std::printf("  soldiers  master frame wall / cpu (ms)  wire bytes/s per client  stream packets/s\n");
    for (int64_t n : soldierCounts) {
        const auto* frame = reporter.find(runName("masterFrame", n, measuredFrames));
        if (!frame) continue;
        std::printf("  %8lld %17.2f / %-12.2f %24.0f %17.0f\n", static_cast<long long>(n),
                    SummaryReporter::micros(*frame) / 1e3,
                    frame->GetAdjustedCPUTime() * 1e3 / benchmark::GetTimeUnitMultiplier(frame->time_unit),
                    SummaryReporter::counter(*frame, "bytesPerSecond"),
                    SummaryReporter::counter(*frame, "packetsPerSecond"));
    }
    if (const auto* error = reporter.find(runName("clientError", errorSoldiers, 1)))
        std::printf(
            "  copies of %lld soldiers, %d streams/s, %.0f ms late: error mean %.2f m, p95 %.2f m, worst %.2f m\n",
            static_cast<long long>(errorSoldiers), streamsPerSecond, streamDelaySeconds * 1e3,
            SummaryReporter::counter(*error, "meanMetres"), SummaryReporter::counter(*error, "p95Metres"),
            SummaryReporter::counter(*error, "worstMetres"));
}

}  // namespace

int main(int argc, char** argv) {
    crown::registerGameComponents();
    registerBenchmarks();
    return runWithSummaries(argc, argv, [](const SummaryReporter& r) { printSummary(r); });
}
