#include "battleground/GroundMesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/entity.h"
#include "platform/physics/physics.h"
#include "platform/scene/checker.h"

namespace {

constexpr int32_t maxCells = 256;  // a 257 x 257 vertex grid; a larger one only slows the navigation build

}  // namespace

void GroundMesh::declare(crown::ClassBuilder<GroundMesh>& b) {
    b.field("size", &GroundMesh::size)
        .field("cells", &GroundMesh::cells)
        .field("hillCenter", &GroundMesh::hillCenter)
        .field("hillRadius", &GroundMesh::hillRadius)
        .field("hillHeight", &GroundMesh::hillHeight)
        .check([](GroundMesh& g, crown::CheckContext& ctx) {
            if (g.cells < 1 || g.cells > maxCells)
                ctx.fail("cells",
                         "is " + std::to_string(g.cells) + "; it must lie between 1 and " + std::to_string(maxCells));
            if (!(g.size.x > 0 && g.size.y > 0)) ctx.fail("size", "must be above 0 along both sides");
            if (!g.entity().get<crown::MeshCollider>())
                ctx.fail("", "needs a MeshCollider on its entity to write the ground into");
        });
}

// A raised cosine: flat at the rim and on the top, so that the slope stays gentle enough to walk on.
float GroundMesh::heightAt(float x, float z) const {
    if (hillRadius <= 0) return 0;
    float r = std::hypot(x - hillCenter.x, z - hillCenter.y);
    if (r >= hillRadius) return 0;
    return hillHeight * 0.5f * (1 + std::cos(std::numbers::pi_v<float> * r / hillRadius));
}

void GroundMesh::awake() {
    crown::MeshCollider* collider = entity().get<crown::MeshCollider>();
    if (!collider) return;
    const int32_t n = std::clamp(cells, 1, maxCells);
    collider->vertices.clear();
    collider->triangles.clear();
    collider->vertices.reserve(static_cast<size_t>((n + 1) * (n + 1)));
    collider->triangles.reserve(static_cast<size_t>(n * n * 6));
    for (int32_t row = 0; row <= n; ++row)
        for (int32_t column = 0; column <= n; ++column) {
            float x = size.x * (static_cast<float>(column) / static_cast<float>(n) - 0.5f);
            float z = size.y * (static_cast<float>(row) / static_cast<float>(n) - 0.5f);
            collider->vertices.push_back({x, heightAt(x, z), z});
        }
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column) {
            int a = row * (n + 1) + column, b = a + 1, c = a + n + 1, d = c + 1;
            // Wound so that the faces look up (+y) in the engine's left-handed space.
            collider->triangles.insert(collider->triangles.end(), {a, c, b, b, c, d});
        }
}
