// The nearest active entity with a tag: the grid gives the answer of a look at every member, equal distances
// included, while the crowd moves, turns inactive, changes tags, changes parents and dies.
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

// The fixture folder is a sibling of the source assets folder, so the path is built from the
// parent of CROWN_SOURCE_ASSETS.
std::string fixtureRoot() {
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/engine").string();
}

class NearestTest : public ::testing::Test {
protected:
    // The parent is set before the local position, so "at" counts from the parent when there is
    // one and from the world's origin otherwise. The tag comes last, so the order of calls to this
    // helper is the order in which entities get the tag, which decides ties.
    Entity* soldier(const char* tag, Vec3 at, Entity* parent = nullptr) {
        Entity* e = world.createEntity(std::string(tag) + std::to_string(world.entityCount()));
        if (parent) e->setParent(parent, false);
        e->setLocalPosition(at);
        e->setTag(tag);
        return e;
    }
    // Both ways, with the point and the entity excluded, named for the failure message.
    void expectAgree(const std::string& tag, Vec3 point, const Entity* except = nullptr) {
        // The scan looks at every member and serves as the reference; the grid has to return the
        // same pointer, not merely an entity at the same distance.
        Entity* scanned = world.scanNearestWithTag(tag, point, except);
        Entity* gridded = world.findNearestWithTag(tag, point, except);
        EXPECT_EQ(gridded, scanned) << tag << " near (" << point.x << ", " << point.y << ", " << point.z << "): grid "
                                    << (gridded ? gridded->name() : "none") << ", scan "
                                    << (scanned ? scanned->name() : "none");
    }

    // Declared before the world, which is constructed from it, and therefore destroyed after it.
    Assets assets{fixtureRoot()};
    World world{assets};
};

TEST_F(NearestTest, OfEqualDistancesTheEntityThatGotTheTagFirstWins) {
    Entity* west = soldier("Enemy", {-1, 0, 0});
    Entity* east = soldier("Enemy", {1, 0, 0});
    Entity* far = soldier("Enemy", {0, 0, 9});
    EXPECT_EQ(world.findNearestWithTag("Enemy", {0, 0, 0}), west);
    // With west excluded, the other entity at distance 1 wins over the one at distance 9.
    EXPECT_EQ(world.findNearestWithTag("Enemy", {0, 0, 0}, west), east);
    // Getting the tag again puts it last.
    west->setTag("Untagged");
    west->setTag("Enemy");
    EXPECT_EQ(world.findNearestWithTag("Enemy", {0, 0, 0}), east);
    // Inactive entities are not found; the far one is all that is left.
    east->setActive(false);
    west->setActive(false);
    EXPECT_EQ(world.findNearestWithTag("Enemy", {0, 0, 0}), far);
    world.destroy(far);
    EXPECT_EQ(world.findNearestWithTag("Enemy", {0, 0, 0}), nullptr);
    EXPECT_EQ(world.findNearestWithTag("Nobody", {0, 0, 0}), nullptr);
}

TEST_F(NearestTest, AParentsMoveCarriesItsChildrenToTheirNewCells) {
    Entity* squad = world.createEntity("Squad");
    Entity* inSquad = soldier("Enemy", {0, 0, 0}, squad);
    Entity* alone = soldier("Enemy", {10, 0, 0});
    // Fifty more members of the tag, at x from -100 to -149 and z 100, too far away to win any
    // query of this test.
    for (int i = 0; i < 50; ++i) soldier("Enemy", {-100.0f - static_cast<float>(i), 0, 100});
    EXPECT_EQ(world.findNearestWithTag("Enemy", {9, 0, 0}), alone);
    // Only the parent is moved. The child is now 0.5 from the query point and the other soldier 1,
    // so the answer changes only if the child's own place in the grid follows its parent.
    squad->setPosition({9, 0, 0.5f});
    EXPECT_EQ(world.findNearestWithTag("Enemy", {9, 0, 0}), inSquad);
    squad->setEulerAngles({0, 90, 0});
    inSquad->setLocalPosition({0, 0, -30});  // turned with the squad: 30 m along -x
    EXPECT_EQ(world.findNearestWithTag("Enemy", {-21, 0, 0.5f}), inSquad);
    // Leaving the squad and moving away must take the entity out of its old cell: it ends about 87
    // from the query point, against 31 for the other soldier.
    inSquad->setParent(nullptr);
    inSquad->setPosition({50, 0, 50});
    EXPECT_EQ(world.findNearestWithTag("Enemy", {-21, 0, 0.5f}), alone);
}

TEST_F(NearestTest, TheGridAgreesWithTheScanThroughARandomLifeOfTheCrowd) {
    // The constant start value gives the same draws in every run, so a failing step number can be
    // reproduced.
    Random draws(3);
    const char* tags[] = {"Enemy", "Knight"};
    // Squads are never destroyed in this test, so these pointers stay usable throughout, unlike
    // those in the crowd.
    std::vector<Entity*> squads;
    for (int i = 0; i < 12; ++i) {
        squads.push_back(world.createEntity("Squad"));
        squads.back()->setPosition({draws.range(-40.0f, 40.0f), 0, draws.range(-40.0f, 40.0f)});
    }
    std::vector<Entity*> crowd;
    // Whole-metre positions make many exact ties.
    auto wholePoint = [&](float half) {
        return Vec3{std::round(draws.range(-half, half)), 0, std::round(draws.range(-half, half))};
    };
    auto add = [&] {
        // The upper bound of an integer draw is exclusive, as the index into the twelve squads
        // requires; so one new soldier in three gets a parent.
        Entity* parent = draws.range(0, 3) == 0 ? squads[static_cast<size_t>(draws.range(0, 12))] : nullptr;
        crowd.push_back(soldier(tags[draws.range(0, 2)], wholePoint(30), parent));
    };
    for (int i = 0; i < 300; ++i) add();
    for (int step = 0; step < 3000; ++step) {
        // An entity destroyed in the previous step is still listed here. Dropping it before the
        // draw keeps the switch from acting on it.
        crowd.erase(std::remove_if(crowd.begin(), crowd.end(), [](Entity* e) { return e->isDestroyed(); }),
                    crowd.end());
        Entity* e =
            crowd.empty() ? nullptr : crowd[static_cast<size_t>(draws.range(0, static_cast<int>(crowd.size())))];
        // Twelve equally wide choices: 0 to 7 have their own case, and 8 to 11 share the short
        // walk of the default.
        switch (draws.range(0, 12)) {
            case 0:
                add();
                break;
            case 1:
                if (e) world.destroy(e);
                break;
            case 2:
                if (e) e->setActive(!e->activeSelf());
                break;
            case 3:
                if (e) e->setTag(tags[draws.range(0, 2)]);
                break;
            case 4:
                // Half of the draws join a random squad, the other half make the entity a root.
                if (e) e->setParent(draws.range(0, 2) ? squads[static_cast<size_t>(draws.range(0, 12))] : nullptr);
                break;
            case 5:
                // Moving or turning a squad shifts all its children at once without a call on any
                // of them.
                squads[static_cast<size_t>(draws.range(0, 12))]->translate(wholePoint(3));
                break;
            case 6:
                squads[static_cast<size_t>(draws.range(0, 12))]->setEulerAngles({0, 90.0f * draws.range(0, 4), 0});
                break;
            case 7:
                // A long walk out of the field the cells were sized for.
                if (e) e->setPosition(wholePoint(3000));
                break;
            default:
                if (e) e->translate(wholePoint(2));
                break;
        }
        const std::string tag = tags[draws.range(0, 2)];
        expectAgree(tag, wholePoint(40));
        // Asked from the entity's own position, where it would often be its own answer at distance
        // 0, so it is excluded. Case 1 may just have destroyed it, hence the check.
        if (e && !e->isDestroyed()) expectAgree(tag, e->position(), e);
        if (step % 500 == 0) {
            // Destroyed entities leave at the end of a frame; the list lets go of them first.
            std::erase_if(crowd, [](Entity* gone) { return gone->isDestroyed(); });
            world.runFrame(1.0f / 60);
        }
        // Stops at the first disagreement, since the following steps would mostly repeat it.
        if (HasFailure()) {
            ADD_FAILURE() << "at step " << step;
            return;
        }
    }
}

TEST_F(NearestTest, PointsAndMembersFarOutOrNotFiniteGetTheScansAnswer) {
    // A block of 8 by 5 soldiers one metre apart, x from 0 to 7 and z from 0 to 4.
    for (int i = 0; i < 40; ++i) soldier("Enemy", {static_cast<float>(i % 8), 0, static_cast<float>(i / 8)});
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The points cover a far but harmless distance, one whose square (9e40) no longer fits a
    // float, infinity, a value that compares false with everything, and a point far above the
    // block.
    for (Vec3 point : {Vec3{1e9f, 0, -1e9f}, Vec3{3e20f, 0, 0}, Vec3{inf, 0, 0}, Vec3{nan, 0, 0}, Vec3{2, 1e12f, 2}})
        expectAgree("Enemy", point);
    // Now the member is the odd one: the same entity goes through not-a-number, infinity and a
    // finite value too large to square in a float, while the query point stays ordinary.
    Entity* lost = soldier("Enemy", {nan, 0, 0});
    expectAgree("Enemy", {3, 0, 3});
    lost->setPosition({inf, 0, 0});
    expectAgree("Enemy", {3, 0, 3});
    lost->setPosition({2e30f, 0, 0});
    expectAgree("Enemy", {3, 0, 3});
    lost->setPosition({3.5f, 0, 3.5f});
    expectAgree("Enemy", {3, 0, 3});
    // Back among the others, the entity must be found through the grid again: it is 0.14 from the
    // point, the soldier at (4, 4) is 0.57 away.
    EXPECT_EQ(world.findNearestWithTag("Enemy", {3.6f, 0, 3.6f}), lost);
}

}  // namespace
}  // namespace crown
