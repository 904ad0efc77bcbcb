// Physics costs of a battle: one physics step (bodies move, trigger enter events) and one ray cast, among 100 to
// 6,400 colliders laid out as a battle field is: soldiers' capsules walking every step on kinematic bodies,
// arrows flying on bodies with small trigger boxes, castle parts and trees standing still, and the ground. The
// field grows with the count so that the colliders stand as densely at every size; the target is a flat cost per
// collider for the step and a ray cost that does not grow with the count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/random/random.h"
#include "platform/scene/assets.h"
#include "summaryReporter.h"

namespace {

constexpr float stepSeconds = 0.02f;
constexpr float metresPerCollider = 6.0f;  // ground area per collider, as in a crowded battle
constexpr int raysPerBatch = 256;
const std::vector<int> counts{100, 400, 1600, 6400};

// A battle of `count` colliders: half soldiers, a fifth arrows, the rest standing parts, and the ground.
class Battle {
public:
    explicit Battle(int count) : side(std::sqrt(static_cast<float>(count) * metresPerCollider)) {
        random.seed(7);
        crown::Entity* ground = world.createEntity("Ground");
        ground->add<crown::PlaneCollider>()->size = {side + 20, side + 20};
        for (int i = 1; i < count; ++i) {
            const int kind = i % 10;
            if (kind < 5) {
                addSoldier();
            } else if (kind < 7) {
                addArrow();
            } else {
                addPart();
            }
        }
    }

    // One step as the frame runs it: soldiers walk, arrows that landed are shot again, then physics.
    void step() {
        for (size_t i = 0; i < soldiers.size(); ++i) {
            crown::Entity* s = soldiers[i];
            crown::Vec3 p = s->position() + headings[i] * (1.5f * stepSeconds);
            if (std::fabs(p.x) > side / 2 || std::fabs(p.z) > side / 2) headings[i] = -headings[i];
            s->setPosition(p);
        }
        for (crown::Rigidbody* arrow : arrows) {
            crown::Entity& e = arrow->entity();
            if (e.position().y < 0) shoot(*arrow);
        }
        world.physics().step(stepSeconds);
    }

    // A ray as the game casts them: a tap straight down onto the field, or a soldier looking ahead at chest height.
    crown::Ray ray(int i) {
        crown::Vec3 at = randomPoint();
        if (i % 2 == 0) return {at + crown::Vec3{0, 30, 0}, {0, -1, 0}};
        float angle = random.range(0.0f, 6.2831853f);
        return {at + crown::Vec3{0, 1.2f, 0}, {std::sin(angle), 0, std::cos(angle)}};
    }

    crown::World& physicsWorld() { return world; }

private:
    crown::Vec3 randomPoint() { return {random.range(-side / 2, side / 2), 0, random.range(-side / 2, side / 2)}; }
    void addSoldier() {
        crown::Entity* e = world.createEntity("Soldier");
        e->setPosition(randomPoint() + crown::Vec3{0, 1, 0});
        auto* body = e->add<crown::Rigidbody>();
        body->isKinematic = true;
        body->useGravity = false;
        auto* capsule = e->add<crown::CapsuleCollider>();
        capsule->radius = 0.4f;
        capsule->height = 1.8f;
        float angle = random.range(0.0f, 6.2831853f);
        soldiers.push_back(e);
        headings.push_back({std::sin(angle), 0, std::cos(angle)});
    }
    void addArrow() {
        crown::Entity* e = world.createEntity("Arrow");
        auto* body = e->add<crown::Rigidbody>();
        body->mass = 0.1f;
        auto* box = e->add<crown::BoxCollider>();
        box->isTrigger = true;
        box->size = {0.05f, 0.05f, 0.8f};
        arrows.push_back(body);
        shoot(*body);
        // Spread the arrows over their flight so that they do not all land in one step.
        for (int k = static_cast<int>(random.range(0.0f, 100.0f)); k > 0; --k) {
            body->velocity += crown::PhysicsSystem::gravity * stepSeconds;
            e->setPosition(e->position() + body->velocity * stepSeconds);
        }
    }
    void shoot(crown::Rigidbody& arrow) {
        arrow.entity().setPosition(randomPoint() + crown::Vec3{0, 1.5f, 0});
        float angle = random.range(0.0f, 6.2831853f);
        arrow.velocity = {12 * std::sin(angle), 10, 12 * std::cos(angle)};
    }
    void addPart() {
        crown::Entity* e = world.createEntity("Part");
        e->setPosition(randomPoint() + crown::Vec3{0, 1.5f, 0});
        e->setEulerAngles({0, random.range(0.0f, 90.0f), 0});
        e->add<crown::BoxCollider>()->size = {2, 3, 1};
    }

    crown::Assets assets{(std::filesystem::temp_directory_path() / "crown-physics-bench-no-assets").string()};
    crown::World world{assets};
    crown::Random random;
    float side;
    std::vector<crown::Entity*> soldiers;
    std::vector<crown::Vec3> headings;
    std::vector<crown::Rigidbody*> arrows;
};

void physicsStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Battle battle(count);
    for (int i = 0; i < 5; ++i) battle.step();
    for (auto _ : state) battle.step();
    state.counters["colliders"] = count;
    state.counters["ns_per_collider"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(physicsStep)->ArgName("colliders")->Arg(100)->Arg(400)->Arg(1600)->Arg(6400)->Unit(benchmark::kMicrosecond);

void rayCast(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Battle battle(count);
    battle.step();
    std::vector<crown::Ray> rays;
    for (int i = 0; i < raysPerBatch; ++i) rays.push_back(battle.ray(i));
    const crown::PhysicsSystem& physics = battle.physicsWorld().physics();
    int hits = 0;
    for (auto _ : state) {
        for (const crown::Ray& r : rays) {
            crown::RaycastHit hit;
            hits += physics.raycast(r, 60, hit);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hit_share"] =
        static_cast<double>(hits) / static_cast<double>(raysPerBatch * std::max<int64_t>(state.iterations(), 1));
    state.counters["ns_per_ray"] = benchmark::Counter(static_cast<double>(raysPerBatch) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(rayCast)->ArgName("colliders")->Arg(100)->Arg(400)->Arg(1600)->Arg(6400)->Unit(benchmark::kMicrosecond);

void printSummary(const SummaryReporter& reporter) {
    std::printf("\nPhysics among the colliders of a battle (%s)\n", reporter.shownLabel().c_str());
    std::printf("%10s %14s %16s %12s\n", "colliders", "step (us)", "ns per collider", "ray (ns)");
    for (int count : counts) {
        const std::string suffix = "/colliders:" + std::to_string(count);
        const auto* step = reporter.find("physicsStep" + suffix);
        const auto* ray = reporter.find("rayCast" + suffix);
        if (!step || !ray) continue;
        std::printf("%10d %14.1f %16.1f %12.1f\n", count, SummaryReporter::micros(*step),
                    SummaryReporter::nanos(*step) / count, SummaryReporter::nanos(*ray) / raysPerBatch);
    }
    // How flat the costs are: the largest field against the smallest (1 is perfectly flat).
    const auto* stepSmall = reporter.find("physicsStep/colliders:" + std::to_string(counts.front()));
    const auto* stepLarge = reporter.find("physicsStep/colliders:" + std::to_string(counts.back()));
    const auto* raySmall = reporter.find("rayCast/colliders:" + std::to_string(counts.front()));
    const auto* rayLarge = reporter.find("rayCast/colliders:" + std::to_string(counts.back()));
    if (!stepSmall || !stepLarge || !raySmall || !rayLarge) return;
    const double growth = static_cast<double>(counts.back()) / counts.front();
    std::printf("%dx the colliders: step cost per collider x%.2f, ray cost x%.2f\n", static_cast<int>(growth),
                SummaryReporter::nanos(*stepLarge) / SummaryReporter::nanos(*stepSmall) / growth,
                SummaryReporter::nanos(*rayLarge) / SummaryReporter::nanos(*raySmall));
}

}  // namespace

int main(int argc, char** argv) {
    return runWithSummaries(argc, argv, [](const SummaryReporter& r) { printSummary(r); });
}
