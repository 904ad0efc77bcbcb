// Ray casts against a triangle mesh collider placed, turned and scaled by its entity.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

struct MeshRayCase {
    const char* name;
    Vec3 origin, direction;
    float maxDistance;
    bool hits;
    Vec3 point;
};

// Scale, yaw and position take a local point (x, y, z) to (10 + 2z, 1 + 3y, -2x). The square thus
// covers x from 8 to 12 and z from -2 to 2 at height 1, and the upper triangle lies at height 4.
TEST(MeshCollider, RaysHitTheNearestTriangleFromEitherSideInWorldUnits) {
    Assets assets{(std::filesystem::temp_directory_path() / "crown-mesh-test-no-assets").string()};
    World world{assets};
    Entity* e = world.createEntity("Terrain");
    e->setPosition({10, 1, 0});
    e->setEulerAngles({0, 90, 0});
    e->setLocalScale({2, 3, 2});
    auto* mesh = e->add<MeshCollider>();
    // A unit square at local height 0 and a smaller one above it; the bad triangle is skipped.
    mesh->vertices = {{-1, 0, -1},       {1, 0, -1},       {1, 0, 1},   {-1, 0, 1},
                      {-0.5f, 1, -0.5f}, {0.5f, 1, -0.5f}, {0, 1, 0.5f}};
    // Index 9 is past the last vertex, 6, so the fourth triple has to be skipped without losing
    // the other three.
    mesh->triangles = {0, 1, 2, 0, 2, 3, 4, 5, 6, 0, 1, 9};
    // From height 10 the square is 9 away, so a reach of 8.9 misses. The upward direction has
    // length 2, yet the distance must still be 6 world units.
    const MeshRayCase cases[] = {
        {"down onto the square", {11.5f, 10, 1.5f}, {0, -1, 0}, 100, true, {11.5f, 1, 1.5f}},
        {"up from below", {11.5f, -5, 1.5f}, {0, 2, 0}, 100, true, {11.5f, 1, 1.5f}},
        {"the upper triangle first", {10, 10, 0}, {0, -1, 0}, 100, true, {10, 4, 0}},
        {"too short", {11.5f, 10, 1.5f}, {0, -1, 0}, 8.9f, false, {}},
        {"beside the scaled square", {12.5f, 10, 0}, {0, -1, 0}, 100, false, {}},
        {"pointing away", {11.5f, 10, 1.5f}, {0, 1, 0}, 100, false, {}},
    };
    for (const MeshRayCase& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        ASSERT_EQ(mesh->raycast({c.origin, c.direction}, c.maxDistance, hit), c.hits);
        if (!c.hits) continue;
        EXPECT_NEAR(hit.point.x, c.point.x, 1e-4f);
        EXPECT_NEAR(hit.point.y, c.point.y, 1e-4f);
        EXPECT_NEAR(hit.point.z, c.point.z, 1e-4f);
        EXPECT_NEAR(hit.distance, distance(c.origin, c.point), 1e-4f);
        // The normal is turned against the ray, so a hit from below gets one pointing down.
        EXPECT_LT(dot(hit.normal, c.direction), 0) << "faces the ray";
        EXPECT_EQ(hit.entity, e);
    }
    // The bounds follow the same mapping: 10 - 2 = 8, 1 + 3 = 4 and 0 + 2 = 2.
    Vec3 lo, hi;
    mesh->worldBounds(lo, hi);
    EXPECT_NEAR(lo.x, 8, 1e-4f);
    EXPECT_NEAR(hi.y, 4, 1e-4f);
    EXPECT_NEAR(hi.z, 2, 1e-4f);
}

}  // namespace
}  // namespace crown
