// A soldier's choice of opponent from the tag grid: the first member within the lock reach in tag order, else
// the nearest by distance() with the first of equal distances, on scenes built to hit ties, the edge of the lock
// reach and distances that differ squared but not once rounded; also with members left out by a mark.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/core/world.h"
#include "platform/random/random.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

constexpr float lockReach = 2;

std::string fixtureRoot() {
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/engine").string();
}

// The choice as a soldier makes it by walking every opponent: a running minimum of distance(), where a strictly
// nearer one becomes the target unless the target it already has is within the lock reach.
Entity* chooseByWalking(const World& world, const std::string& tag, Vec3 from, Entity* current) {
    float least = std::numeric_limits<float>::infinity();
    for (Entity* e : world.findAllWithTag(tag)) {
        const float d = distance(e->position(), from);
        if (!(d < least)) continue;
        least = d;
        if (!(current && distance(current->position(), from) <= lockReach)) current = e;
    }
    return current;
}

class TargetSearchTest : public ::testing::Test {
protected:
    Entity* opponent(Vec3 at, const char* tag = "Enemy") {
        Entity* e = world.createEntity(std::string(tag) + std::to_string(world.entityCount()));
        e->setPosition(at);
        e->setTag(tag);
        return e;
    }
    // The grid, the scan and the walk agree for a soldier at `from` with no target yet.
    void expectAgree(Vec3 from, uint64_t before = UINT64_MAX) {
        Entity* gridded = world.findTargetWithTag("Enemy", from, lockReach, before);
        Entity* scanned = world.scanTargetWithTag("Enemy", from, lockReach, before);
        EXPECT_EQ(gridded, scanned) << "at (" << from.x << ", " << from.y << ", " << from.z << ")";
        if (before == UINT64_MAX) {
            Entity* walked = chooseByWalking(world, "Enemy", from, nullptr);
            EXPECT_EQ(gridded, walked) << "at (" << from.x << ", " << from.y << ", " << from.z << "): grid "
                                       << (gridded ? gridded->name() : "none") << ", walk "
                                       << (walked ? walked->name() : "none");
        }
    }

    Assets assets{fixtureRoot()};
    World world{assets};
};

TEST_F(TargetSearchTest, TheFirstWithinTheLockReachWinsOverANearerOneListedLater) {
    Entity* first = opponent({1.9f, 0, 0});
    Entity* nearer = opponent({0.5f, 0, 0});
    EXPECT_EQ(world.findTargetWithTag("Enemy", {0, 0, 0}, lockReach), first);
    EXPECT_EQ(chooseByWalking(world, "Enemy", {0, 0, 0}, nullptr), first);
    // Out of the reach, the nearer one wins again.
    first->setPosition({2.1f, 0, 0});
    EXPECT_EQ(world.findTargetWithTag("Enemy", {0, 0, 0}, lockReach), nearer);
    (void)nearer;
}

TEST_F(TargetSearchTest, TheLockReachIncludesItsEdgeAndHeightCounts) {
    Entity* edge = opponent({2, 0, 0});
    Entity* nearer = opponent({0, 0, 1});
    EXPECT_EQ(world.findTargetWithTag("Enemy", {0, 0, 0}, lockReach), edge);
    edge->setPosition({std::nextafter(2.0f, 3.0f), 0, 0});
    EXPECT_EQ(world.findTargetWithTag("Enemy", {0, 0, 0}, lockReach), nearer);
    // Over the point on the ground plane, but too high above it to be within the reach.
    edge->setPosition({0, 2.5f, 0});
    EXPECT_EQ(world.findTargetWithTag("Enemy", {0, 0, 0}, lockReach), nearer);
    expectAgree({0, 0, 0});
}

TEST_F(TargetSearchTest, DistancesThatRoundAlikeTieAndTheFirstListedWins) {
    // Two opponents whose squared distances differ in the last bit but whose distances round to one value:
    // ranked by squared distance the later one would win.
    Random random(7);
    int pairs = 0;
    for (int attempt = 0; attempt < 2000 && pairs < 12; ++attempt) {
        const float a = random.range(3.0f, 40.0f), b = random.range(3.0f, 40.0f);
        const float d = std::sqrt(a * a + b * b);
        float a2 = a;
        for (int step = 0; step < 4; ++step) {
            a2 = std::nextafter(a2, 0.0f);
            const float sq2 = a2 * a2 + b * b;
            if (sq2 != a * a + b * b && std::sqrt(sq2) == d) {
                World& w = world;
                for (Entity* e : w.findAllWithTag("Enemy")) w.destroy(e);
                Entity* fartherSquared = opponent({a, 0, b});
                Entity* nearerSquared = opponent({a2, 0, b});
                EXPECT_EQ(world.findTargetWithTag("Enemy", {0, 0, 0}, lockReach), fartherSquared);
                EXPECT_EQ(chooseByWalking(world, "Enemy", {0, 0, 0}, nullptr), fartherSquared);
                (void)nearerSquared;
                ++pairs;
                break;
            }
        }
    }
    EXPECT_GE(pairs, 12);
}

TEST_F(TargetSearchTest, OnlyMembersBeforeTheMarkCountAndNoneLeavesNull) {
    EXPECT_EQ(world.findTargetWithTag("Enemy", {0, 0, 0}, lockReach), nullptr);
    Entity* old = opponent({10, 0, 0});
    const uint64_t mark = world.tagMark("Enemy");
    Entity* late = opponent({1, 0, 0});
    EXPECT_EQ(world.findTargetWithTag("Enemy", {0, 0, 0}, lockReach, mark), old);
    EXPECT_EQ(world.scanTargetWithTag("Enemy", {0, 0, 0}, lockReach, mark), old);
    EXPECT_EQ(world.findTargetWithTag("Enemy", {0, 0, 0}, lockReach), late);
    // A member that takes the tag again goes to the end of the order, past the mark.
    old->setTag("Knight");
    old->setTag("Enemy");
    EXPECT_EQ(world.findTargetWithTag("Enemy", {0, 0, 0}, lockReach, mark), nullptr);
    EXPECT_EQ(world.scanTargetWithTag("Enemy", {0, 0, 0}, lockReach, mark), nullptr);
}

// Random scenes on a coarse lattice, so that equal distances and distances of exactly the lock reach are common,
// searched from points on the lattice and off it, while the members move, turn inactive and die.
TEST_F(TargetSearchTest, AgreesWithTheWalkOnRandomScenes) {
    struct Case {
        int members;
        float spread;
        float lattice;
    };
    for (const Case& c :
         {Case{3, 4, 1}, Case{40, 10, 0.5f}, Case{300, 30, 1}, Case{1500, 80, 0.25f}, Case{200, 6, 2}}) {
        SCOPED_TRACE(std::to_string(c.members) + " members over " + std::to_string(c.spread) + " m");
        Random random(static_cast<uint32_t>(c.members));
        auto onLattice = [&] { return std::round(random.range(-c.spread, c.spread) / c.lattice) * c.lattice; };
        std::vector<Entity*> members;
        for (int i = 0; i < c.members; ++i) members.push_back(opponent({onLattice(), onLattice() * 0.1f, onLattice()}));
        for (int round = 0; round < 4; ++round) {
            for (int q = 0; q < 150; ++q) {
                Vec3 from = q % 3 ? Vec3{onLattice(), 0, onLattice()}
                                  : Vec3{random.range(-c.spread, c.spread), random.range(-1.0f, 1.0f),
                                         random.range(-c.spread, c.spread)};
                expectAgree(from);
            }
            const uint64_t mark = world.tagMark("Enemy");
            for (int i = 0; i < 5; ++i) members.push_back(opponent({onLattice(), 0, onLattice()}));
            for (int q = 0; q < 30; ++q) expectAgree({onLattice(), 0, onLattice()}, mark);
            for (Entity* e : members) {
                if (e->isDestroyed()) continue;
                const float roll = random.range(0.0f, 1.0f);
                if (roll < 0.3f)
                    e->setPosition({onLattice(), 0, onLattice()});
                else if (roll < 0.35f)
                    e->setActive(!e->activeSelf());
                else if (roll < 0.38f)
                    world.destroy(e);
            }
        }
        for (Entity* e : members) world.destroy(e);
        world.runFrame(0.016f);
    }
}

}  // namespace
}  // namespace crown
