/*
 * Shapes a level's ground from formulas: cosine hills added together, a winding river cut through
 * them, and strips of uncut land left as bridges. `heightAt` and `isWater` depend only on a point
 * and the fields, and both meshes sample them on a grid centred on the entity's origin. `awake`
 * writes that grid into the MeshCollider, leaving a gap for the water, while `makeModel` colours
 * the whole surface for drawing. The fields must be final before `awake`, since nothing here
 * rebuilds the collider afterwards.
 */
#include "battleground/GroundMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "platform/core/entity.h"
#include "platform/physics/physics.h"
#include "platform/render/skinnedModels.h"
#include "platform/scene/checker.h"

namespace {

constexpr int32_t maxCells = 256;       // a 257 x 257 vertex grid; a larger one only slows the navigation build
// 251 x 251 vertices make 63001, below the 65536 that a 16-bit index can address.
constexpr int32_t maxModelCells = 250;  // the drawn grid's vertices must fit 16-bit indices
constexpr float bankWidth = 1.6f;       // land sloping down to the water on either side

// A raised cosine: flat at the rim and on the top, so that the slope stays gentle enough to walk on.
float hill(float x, float z, float cx, float cz, float radius, float height) {
    if (radius <= 0) return 0;
    float r = std::hypot(x - cx, z - cz);
    // Past the rim the cosine would climb again, so the hill has to end here.
    if (r >= radius) return 0;
    // Halfway out, at r = radius / 2, the cosine is 0 and the result is half of `height`.
    return height * 0.5f * (1 + std::cos(std::numbers::pi_v<float> * r / radius));
}

std::array<uint8_t, 4> shade(crown::Vec3 rgb) {
    auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    return {byte(rgb.x), byte(rgb.y), byte(rgb.z), 0};  // alpha 0: the material's colour does not tint the ground
}

crown::Vec3 mix(crown::Vec3 a, crown::Vec3 b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// A small fixed speckle per vertex, so that a flat meadow does not read as a painted board.
float speckle(int32_t column, int32_t row) {
    // Cast before multiplying: unsigned products wrap, whereas a signed one would overflow from
    // column 30 on.
    uint32_t h = static_cast<uint32_t>(column) * 73856093u ^ static_cast<uint32_t>(row) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The low 16 bits are scaled to the range -0.5 to 0.5, the same on every run for the same
    // vertex.
    return static_cast<float>(h & 0xFFFF) / 65535.0f - 0.5f;
}

}  // namespace

void GroundMesh::declare(crown::ClassBuilder<GroundMesh>& b) {
    b.field("size", &GroundMesh::size)
        .field("cells", &GroundMesh::cells)
        .field("hillCenter", &GroundMesh::hillCenter)
        .field("hillRadius", &GroundMesh::hillRadius)
        .field("hillHeight", &GroundMesh::hillHeight)
        .field("hillTops", &GroundMesh::hillTops)
        .field("hillRadii", &GroundMesh::hillRadii)
        .field("riverWidth", &GroundMesh::riverWidth)
        .field("riverZ", &GroundMesh::riverZ)
        .field("riverBend", &GroundMesh::riverBend)
        .field("riverBends", &GroundMesh::riverBends)
        .field("riverDepth", &GroundMesh::riverDepth)
        .field("bridges", &GroundMesh::bridges)
        .field("bridgeWidth", &GroundMesh::bridgeWidth)
        .field("model", &GroundMesh::model)
        .check([](GroundMesh& g, crown::CheckContext& ctx) {
            if (g.cells < 1 || g.cells > maxCells)
                ctx.fail("cells",
                         "is " + std::to_string(g.cells) + "; it must lie between 1 and " + std::to_string(maxCells));
            if (!g.model.empty() && g.cells > maxModelCells)
                ctx.fail("cells", "is " + std::to_string(g.cells) + "; a drawn ground has at most " +
                                      std::to_string(maxModelCells));
            // The negated form also refuses NaN, which a plain `<= 0` would let through.
            if (!(g.size.x > 0 && g.size.y > 0)) ctx.fail("size", "must be above 0 along both sides");
            if (g.hillTops.size() != g.hillRadii.size())
                ctx.fail("hillRadii", "has " + std::to_string(g.hillRadii.size()) + " radii for " +
                                          std::to_string(g.hillTops.size()) + " hill tops; give one radius per top");
            if (g.riverWidth < 0) ctx.fail("riverWidth", "cannot be below 0");
            if (g.riverWidth > 0 && !(g.riverDepth > 0)) ctx.fail("riverDepth", "must be above 0 with a river");
            if (!g.bridges.empty() && g.riverWidth <= 0) ctx.fail("bridges", "a bridge needs a river to cross");
            if (!g.bridges.empty() && !(g.bridgeWidth > 0)) ctx.fail("bridgeWidth", "must be above 0");
            if (!g.entity().get<crown::MeshCollider>())
                ctx.fail("", "needs a MeshCollider on its entity to write the ground into");
            // The checker wakes nothing, so the model a renderer of this ground names is made here, before the
            // renderers' checks look the name up.
            if (!g.model.empty() && g.cells >= 1 && g.cells <= maxModelCells && g.size.x > 0 && g.size.y > 0)
                crown::ModelLibrary::instance().add(g.model, g.makeModel());
        });
}

// `riverBends` counts the full waves across `size.x`. With a width of 100, one wave and a bend of
// 4, the centre lies at `riverZ` for x = 0 and 4 beyond it for x = 25.
float GroundMesh::riverCentreAt(float x) const {
    if (riverBend == 0 || size.x <= 0) return riverZ;
    return riverZ + riverBend * std::sin(2 * std::numbers::pi_v<float> * riverBends * x / size.x);
}

// The hills without the river. Overlapping hills add up instead of taking the higher one. In
// `hillTops`, x and z place the hill and y is its height, while `hillCenter.y` is a z coordinate.
float GroundMesh::landHeightAt(float x, float z) const {
    float h = hill(x, z, hillCenter.x, hillCenter.y, hillRadius, hillHeight);
    // Bounded by both lists, because waking does not depend on the check that they are equally
    // long.
    for (size_t i = 0; i < hillTops.size() && i < hillRadii.size(); ++i)
        h += hill(x, z, hillTops[i].x, hillTops[i].z, hillRadii[i], hillTops[i].y);
    return h;
}

bool GroundMesh::isWater(float x, float z) const {
    if (riverWidth <= 0) return false;
    if (std::abs(z - riverCentreAt(x)) >= riverWidth * 0.5f) return false;
    for (float b : bridges)
        if (std::abs(x - b) < bridgeWidth * 0.5f) return false;
    return true;
}

// The bridge test must come before the river is cut: within `bridgeWidth` of x the land keeps its
// full height, bank included. It has to agree with the same test in `isWater`, or a bridge would
// be dry yet sunken.
float GroundMesh::heightAt(float x, float z) const {
    float land = landHeightAt(x, z);
    if (riverWidth <= 0) return land;
    for (float b : bridges)
        if (std::abs(x - b) < bridgeWidth * 0.5f) return land;
    // Signed distance from the water's edge: negative over the water, positive on land.
    float edge = std::abs(z - riverCentreAt(x)) - riverWidth * 0.5f;
    if (edge < 0) return -riverDepth;
    if (edge >= bankWidth) return land;
    // The bank: a smooth step from the water's surface up to the land.
    float t = edge / bankWidth;
    // Its slope is 0 at both ends, so the bank meets water and land without a crease. With land at
    // 2, a depth of 1 and edge = 0.8, t and s are 0.5 and the height is -1 + 3 * 0.5 = 0.5.
    float s = t * t * (3 - 2 * t);
    return -riverDepth + (land + riverDepth) * s;
}

void GroundMesh::awake() {
    // Done before the collider is looked up, so that a ground without one still registers its
    // model.
    if (!model.empty()) crown::ModelLibrary::instance().add(model, makeModel());
    crown::MeshCollider* collider = entity().get<crown::MeshCollider>();
    if (!collider) return;
    const int32_t n = std::clamp(cells, 1, maxCells);
    collider->vertices.clear();
    collider->triangles.clear();
    collider->vertices.reserve(static_cast<size_t>((n + 1) * (n + 1)));
    collider->triangles.reserve(static_cast<size_t>(n * n * 6));
    // Runs parallel to the collider's vertices, one flag for each. Wet vertices stay in the list
    // so that the index arithmetic below holds.
    std::vector<uint8_t> water;
    water.reserve(static_cast<size_t>((n + 1) * (n + 1)));
    for (int32_t row = 0; row <= n; ++row)
        for (int32_t column = 0; column <= n; ++column) {
            float x = size.x * (static_cast<float>(column) / static_cast<float>(n) - 0.5f);
            float z = size.y * (static_cast<float>(row) / static_cast<float>(n) - 0.5f);
            collider->vertices.push_back({x, heightAt(x, z), z});
            water.push_back(isWater(x, z) ? 1 : 0);
        }
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column) {
            // The cell's corners: b is next to a in x, c and d are one row further in z. With n =
            // 2, row 1 and column 0 they are 3, 4, 6 and 7.
            int a = row * (n + 1) + column, b = a + 1, c = a + n + 1, d = c + 1;
            // The water is no ground: a triangle touching it is left out, so the river cannot be walked.
            auto dry = [&](int i, int j, int k) {
                return !water[static_cast<size_t>(i)] && !water[static_cast<size_t>(j)] &&
                       !water[static_cast<size_t>(k)];
            };
            // Wound so that the faces look up (+y) in the engine's left-handed space.
            if (dry(a, c, b)) collider->triangles.insert(collider->triangles.end(), {a, c, b});
            if (dry(b, c, d)) collider->triangles.insert(collider->triangles.end(), {b, c, d});
        }
}

// Samples the same positions as `awake` as long as `cells` is within `maxModelCells`, so the drawn
// ground matches the collider. It reads only the fields, which lets the check call it before
// anything wakes.
std::shared_ptr<const crown::SkinnedModel> GroundMesh::makeModel() const {
    using crown::Vec3;
    auto out = std::make_shared<crown::SkinnedModel>();
    out->boneCount = 1;
    const int32_t n = std::clamp(cells, 1, maxModelCells);
    const float stepX = size.x / static_cast<float>(n), stepZ = size.y / static_cast<float>(n);
    const Vec3 meadow{0.34f, 0.53f, 0.25f}, crest{0.47f, 0.6f, 0.31f}, bank{0.52f, 0.45f, 0.31f},
        water{0.2f, 0.42f, 0.62f}, deep{0.14f, 0.33f, 0.52f};
    out->vertices.reserve(static_cast<size_t>((n + 1) * (n + 1)));
    for (int32_t row = 0; row <= n; ++row)
        for (int32_t column = 0; column <= n; ++column) {
            float x = size.x * (static_cast<float>(column) / static_cast<float>(n) - 0.5f);
            float z = size.y * (static_cast<float>(row) / static_cast<float>(n) - 0.5f);
            float y = heightAt(x, z);
            crown::SkinnedVertex v{};
            v.position = {x, y, z};
            // Central differences give the slope, scaled by 2 * stepX to spare divisions; stepX /
            // stepZ corrects for cells that are not square. Ground rising 1 per unit in x with
            // stepX = 1 gives (-2, 2, 0), a normal leaning 45 degrees. Points beyond the border
            // are fine, as `heightAt` accepts any position.
            Vec3 normal{heightAt(x - stepX, z) - heightAt(x + stepX, z), 2 * stepX,
                        (heightAt(x, z - stepZ) - heightAt(x, z + stepZ)) * stepX / stepZ};
            normal = normal.normalized();
            v.normal = {normal.x, normal.y, normal.z};
            Vec3 colour;
            // Without a river the distance is set beyond `bankWidth`, so the bank colour is never
            // chosen.
            float edge = riverWidth > 0 ? std::abs(z - riverCentreAt(x)) - riverWidth * 0.5f : bankWidth * 2;
            // Water darkens from the shore, where edge is 0, to the centre line, where -edge
            // equals half the width. The bank colour needs ground visibly below the uncut land,
            // which keeps bridges green. Elsewhere the crest colour is reached at a land height of
            // 4.
            if (isWater(x, z))
                colour = mix(water, deep, -edge / std::max(riverWidth * 0.5f, 0.01f));
            else if (edge < bankWidth && y < landHeightAt(x, z) - 0.05f)
                colour = bank;
            else
                colour = mix(meadow, crest, landHeightAt(x, z) / 4);
            // Brightness varies by at most 3 percent either way.
            colour = colour * (1 + 0.06f * speckle(column, row));
            v.color = shade(colour);
            v.bones = {0, 0, 0, 0};
            // The whole weight goes to bone 0, the only one this model has.
            v.weights = {255, 0, 0, 0};
            out->vertices.push_back(v);
        }
    out->indices.reserve(static_cast<size_t>(n * n * 6));
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column) {
            auto a = static_cast<uint16_t>(row * (n + 1) + column);
            auto b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + n + 1),
                 d = static_cast<uint16_t>(c + 1);
            // Same winding as the collider, but no triangle is dropped, so the river's surface is
            // drawn too.
            out->indices.insert(out->indices.end(), {a, c, b, b, c, d});
        }
    return out;
}
