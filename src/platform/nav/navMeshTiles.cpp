/*
 * Turns tagged ground colliders and the fixed colliders around them into Detour navigation tiles.
 * gatherNavGeometry collects ground triangles and obstacle outlines, layNavTiles divides the
 * ground's x-z extent into a grid and lists the triangles for each tile, and buildNavTile runs the
 * Recast steps for a single tile. They depend on each other in that order and need the same
 * settings throughout, because tile size and border are derived from them again at each stage.
 * Nothing is kept here between calls; all data travels through the ground, grid and obstacle
 * arguments.
 */
#include "platform/nav/navMeshTiles.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/physics/physics.h"

namespace crown {
namespace {

// Starting value for the minimum and maximum searches, so the first point replaces both ends.
constexpr float infinity = std::numeric_limits<float>::infinity();
// Beyond this many tiles (a few kilometres of ground) the polygon references run out of bits.
constexpr int maxTiles = 1 << 14;
// Detour stores at most six vertices per polygon, and dtCreateNavMeshData refuses a larger count.
constexpr int verticesPerPolygon = 6;
// Ground a little below an obstacle's foot still belongs to it (a wall set into a slope).
constexpr float obstacleFootSlack = 0.5f;

// facing drops a triangle with a NaN or infinite corner, and obstacleOf rejects a whole shape for
// one.
bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Scales, rotates, then moves: local (1, 0, 0) under scale 2 on an unrotated entity at (5, 0, 0)
// lands at (7, 0, 0).
Vec3 toWorld(const Entity& e, Vec3 local) {
    return e.position() + e.rotation().normalized() * scale(local, e.lossyScale());
}

// Looks at the entity and then up through its parents, so a collider on a child of an agent counts
// as part of that agent.
bool carriesAgent(const Entity& e) {
    for (const Entity* p = &e; p; p = p->parent())
        if (p->get<NavMeshAgent>()) return true;
    return false;
}

bool usable(const Collider& c) {
    return !c.isDestroyed() && c.enabled() && c.entity().activeInHierarchy() && !c.isTrigger;
}

// Appends colliders to a NavGround as world-space triangles. Bounds grow with each vertex added,
// and rejected triangles add no vertices, so they cannot stretch the grid. The NavGround is held
// by reference and must outlive the writer.
class GroundWriter {
public:
    explicit GroundWriter(NavGround& ground) : ground(ground) {}

    int vertex(Vec3 v) {
        ground.vertices.insert(ground.vertices.end(), {v.x, v.y, v.z});
        ground.min = {std::min(ground.min.x, v.x), std::min(ground.min.y, v.y), std::min(ground.min.z, v.z)};
        ground.max = {std::max(ground.max.x, v.x), std::max(ground.max.y, v.y), std::max(ground.max.z, v.z)};
        // Three floats make one vertex, so the new index is a third of the float count, less one.
        // Corners shared by neighbouring triangles are stored again rather than looked up.
        return static_cast<int>(ground.vertices.size() / 3) - 1;
    }
    void triangle(int a, int b, int c) { ground.triangles.insert(ground.triangles.end(), {a, b, c}); }

    // Wound so that the face looks along `outward`.
    void facing(Vec3 a, Vec3 b, Vec3 c, Vec3 outward) {
        // A zero cross product means the corners coincide or lie on one line, which leaves no face
        // to walk on.
        if (!finite(a) || !finite(b) || !finite(c) || cross(b - a, c - a).sqrLength() <= 0) {
            ++ground.skippedTriangles;
            return;
        }
        // Recast judges slope by the normal that the winding gives, so a ground face wound
        // downwards would not be walkable. Swapping two corners reverses the normal.
        if (dot(cross(b - a, c - a), outward) < 0) std::swap(b, c);
        triangle(vertex(a), vertex(b), vertex(c));
    }

    void box(const BoxCollider& box) {
        const Entity& e = box.entity();
        Vec3 half = box.size * 0.5f;
        // Bits 0, 1 and 2 of the number choose the high side in x, y and z: corner 5 is high x,
        // low y, high z.
        auto corner = [&](int bits) {
            Vec3 local{bits & 1 ? half.x : -half.x, bits & 2 ? half.y : -half.y, bits & 4 ? half.z : -half.z};
            return toWorld(e, box.center + local);
        };
        Vec3 middle = toWorld(e, box.center);
        // Each face: the axis bit it fixes and whether it is the high side.
        for (int axis = 0; axis < 3; ++axis) {
            for (int high = 0; high < 2; ++high) {
                // For axis 0 on the high side, fixed = 1, u = 2 and v = 4, which gives corners 1,
                // 3, 7 and 5 in order around the face. The same arithmetic covers all six faces.
                int fixed = high ? 1 << axis : 0;
                int u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3);
                Vec3 a = corner(fixed), b = corner(fixed | u), c = corner(fixed | u | v), d = corner(fixed | v);
                // From the box's middle to the face's middle, halfway along the diagonal a-c.
                // Taken in world space, it stays right under rotation and mirroring scales.
                Vec3 outward = (a + c) * 0.5f - middle;
                facing(a, b, c, outward);
                facing(a, c, d, outward);
            }
        }
    }

    void plane(const PlaneCollider& plane) {
        const Entity& e = plane.entity();
        // The plane lies in local x-z, so the second component of its size runs along z.
        float hx = plane.size.x * 0.5f, hz = plane.size.y * 0.5f;
        Vec3 a = toWorld(e, plane.center + Vec3{-hx, 0, -hz}), b = toWorld(e, plane.center + Vec3{hx, 0, -hz});
        Vec3 c = toWorld(e, plane.center + Vec3{hx, 0, hz}), d = toWorld(e, plane.center + Vec3{-hx, 0, hz});
        // A plane is hit from either side; it is walked from above.
        facing(a, b, c, Vec3::up());
        // With hx = hz = 1 and no rotation, a-b-c faces down: (2, 0, 0) x (2, 0, 2) has y = -4.
        // facing therefore swaps two corners of each half.
        facing(a, c, d, Vec3::up());
    }

    void mesh(const MeshCollider& mesh) {
        mesh.worldVertices(scratch);
        const int count = static_cast<int>(scratch.size());
        // A terrain is wound one way throughout; whichever way, its walkable side is the one facing up.
        float upward = 0;
        // Sums the y part of each triangle's cross product, twice its area seen from above, so
        // large faces outweigh small ones. Bad indices are skipped silently here and counted in
        // the second pass.
        for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
            int i0 = mesh.triangles[t], i1 = mesh.triangles[t + 1], i2 = mesh.triangles[t + 2];
            if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count) continue;
            Vec3 a = scratch[size_t(i0)], b = scratch[size_t(i1)], c = scratch[size_t(i2)];
            if (finite(a) && finite(b) && finite(c)) upward += cross(b - a, c - a).y;
        }
        const Vec3 up = upward < 0 ? -Vec3::up() : Vec3::up();
        ground.skippedTriangles += mesh.triangles.size() % 3 != 0;  // an unfinished last triangle
        for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
            int i0 = mesh.triangles[t], i1 = mesh.triangles[t + 1], i2 = mesh.triangles[t + 2];
            if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count) {
                ++ground.skippedTriangles;
                continue;
            }
            Vec3 a = scratch[size_t(i0)], b = scratch[size_t(i1)], c = scratch[size_t(i2)];
            // Keep the mesh's own winding, only turned as a whole.
            if (up.y < 0) std::swap(b, c);
            // The triangle's own normal is passed as outward, so facing filters but never flips
            // it. Undersides of overhangs go on facing down and stay unwalkable.
            facing(a, b, c, cross(b - a, c - a));
        }
    }

private:
    NavGround& ground;
    std::vector<Vec3> scratch;
};

// Andrew's monotone chain over x-z; writes the hull as x, y, z triples (y = 0).
void convexOutline(std::vector<Vec2>& points, std::vector<float>& out) {
    out.clear();
    std::sort(points.begin(), points.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // std::unique removes only neighbouring duplicates, so the sort has to come first. Fewer than
    // three distinct points leave `out` empty, which obstacleOf reads as nothing to carve.
    points.erase(std::unique(points.begin(), points.end(), [](Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    if (points.size() < 3) return;
    // Positive for a left turn at a, negative for a right turn, zero on a straight line. Popping
    // on <= 0 also drops points along an edge: for (0, 0), (1, 0), (2, 0) the middle one goes.
    auto turn = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Vec2> hull(points.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The first pass built the lower chain from left to right; this one returns along the upper
    // chain. `lower` keeps it from popping points of the finished chain.
    for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    // The way back ends on the starting point, so the last entry is a repeat. A square of side 2
    // gives (0, 0), (2, 0), (2, 2), (0, 2), (0, 0) and keeps four.
    hull.resize(k - 1);
    for (Vec2 p : hull) out.insert(out.end(), {p.x, 0, p.y});
}

// Reduces a collider to a convex outline on the ground plane and a height range. Hollows in a
// mesh's footprint are filled by the hull. On false `out` may be half written, so it must be
// thrown away.
bool obstacleOf(const Collider& c, NavObstacle& out) {
    std::vector<Vec3> corners;
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        Vec3 half = box->size * 0.5f;
        for (int bits = 0; bits < 8; ++bits)
            corners.push_back(
                toWorld(c.entity(), box->center + Vec3{bits & 1 ? half.x : -half.x, bits & 2 ? half.y : -half.y,
                                                       bits & 4 ? half.z : -half.z}));
    } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        mesh->worldVertices(corners);
    } else {
        // Round shapes and planes block their bounds.
        Vec3 lo, hi;
        c.worldBounds(lo, hi);
        for (int bits = 0; bits < 8; ++bits)
            corners.push_back({bits & 1 ? hi.x : lo.x, bits & 2 ? hi.y : lo.y, bits & 4 ? hi.z : lo.z});
    }
    std::vector<Vec2> flat;
    out.min = {infinity, infinity, infinity};
    out.max = -out.min;
    for (Vec3 p : corners) {
        if (!finite(p)) return false;
        flat.push_back({p.x, p.z});
        out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z)};
        out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z)};
    }
    convexOutline(flat, out.outline);
    if (out.outline.empty()) return false;  // a shape with no footprint blocks nothing
    // Only the carving height is lowered: a foot at y = 2 cuts from 1.5 up. out.min keeps the true
    // bounds.
    out.minY = out.min.y - obstacleFootSlack;
    out.maxY = out.max.y;
    out.collider = Ref<Collider>(const_cast<Collider*>(&c));
    out.entity = &c.entity();
    return true;
}

// Keeps the builder's messages out of the game's log; the system reports what matters in one line.
class QuietContext : public rcContext {
public:
    QuietContext() : rcContext(false) {}
};

// Memory from Recast's rcAlloc functions has to return through the matching rcFree function. With
// these overloads, each early return in buildNavTile releases what was built so far.
struct RecastDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using Owned = std::unique_ptr<T, RecastDeleter>;

struct CellSettings {
    int walkableHeight, walkableClimb, walkableRadius, border;
};

CellSettings cellsOf(const NavMeshBuildSettings& s) {
    CellSettings c;
    c.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    c.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    c.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    c.border = c.walkableRadius + 3;
    return c;
}

// Touching edges count as overlap, and height is ignored.
bool overlapsXZ(Vec3 aMin, Vec3 aMax, Vec3 bMin, Vec3 bMax) {
    return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.z <= bMax.z && bMin.z <= aMax.z;
}

}  // namespace

// Asks only for a tagged entity. gatherNavGeometry can still fail when that entity has no usable
// collider.
bool hasGround(const World& world) {
    return world.findWithTag(NavigationSystem::groundTag) != nullptr;
}

// Fills `ground` and `obstacles` from scratch. False with an empty `problem` means that no entity
// carries the ground tag, which is no error; false with text means that tagged ground exists but
// cannot be used. Obstacles are collected only once the ground has proved usable.
bool gatherNavGeometry(const World& world, NavGround& ground, std::vector<NavObstacle>& obstacles,
                       std::string& problem) {
    ground = {};
    ground.min = {infinity, infinity, infinity};
    ground.max = -ground.min;
    obstacles.clear();
    problem.clear();
    GroundWriter writer(ground);
    int groundColliders = 0;
    const std::string* firstGround = nullptr;
    for (const Collider* c : world.colliders()) {
        if (!usable(*c) || !c->entity().compareTag(NavigationSystem::groundTag)) continue;
        ++groundColliders;
        // Points at the entity's own string, which holds while the world is left unchanged during
        // this call.
        if (!firstGround) firstGround = &c->entity().name();
        if (auto* box = dynamic_cast<const BoxCollider*>(c))
            writer.box(*box);
        else if (auto* plane = dynamic_cast<const PlaneCollider*>(c))
            writer.plane(*plane);
        else if (auto* mesh = dynamic_cast<const MeshCollider*>(c))
            writer.mesh(*mesh);
        // Round ground (a sphere, a capsule) gives nothing to walk on.
    }
    if (groundColliders == 0) {
        if (world.findWithTag(NavigationSystem::groundTag))
            problem = "the entities tagged \"" + std::string(NavigationSystem::groundTag) + "\" have no collider";
        return false;
    }
    if (ground.triangles.empty()) {
        problem = "the ground (\"" + *firstGround + "\"" + (groundColliders > 1 ? " and others" : "") +
                  ") gives no usable triangle";
        if (ground.skippedTriangles > 0) problem += " (" + std::to_string(ground.skippedTriangles) + " malformed)";
        return false;
    }
    for (const Collider* c : world.colliders()) {
        if (!usable(*c) || c->entity().compareTag(NavigationSystem::groundTag)) continue;
        if (c->attachedRigidbody() || carriesAgent(c->entity())) continue;  // moving things are not carved
        NavObstacle obstacle;
        if (obstacleOf(*c, obstacle)) obstacles.push_back(std::move(obstacle));
    }
    return true;
}

// Grid cells are addressed as y * columns + x, where y counts rows along world z. On false the
// grid is only partly filled and has no triangle lists.
bool layNavTiles(const NavGround& ground, const NavMeshBuildSettings& settings, NavTileGrid& grid) {
    grid = {};
    grid.tileSize = settings.cellSize * static_cast<float>(settings.tileCells);
    grid.origin = ground.min;
    double width = (ground.max.x - ground.min.x) / grid.tileSize, depth = (ground.max.z - ground.min.z) / grid.tileSize;
    // Written as a negated test so that NaN is refused as well. It also comes before the casts to
    // int below, which could not hold a very large extent.
    if (!(width * depth < maxTiles)) return false;
    // Ground with no extent along an axis still gets one tile.
    grid.columns = std::max(1, static_cast<int>(std::ceil(width)));
    grid.rows = std::max(1, static_cast<int>(std::ceil(depth)));
    // Rounding up can pass the limit again: 127.5 by 128.4 is about 16371, but 128 by 129 is
    // 16512, above 16384.
    if (grid.columns * grid.rows > maxTiles) return false;
    grid.minY = ground.min.y;
    grid.maxY = ground.max.y;
    grid.tileTriangles.assign(static_cast<size_t>(grid.columns * grid.rows), {});
    const float border = static_cast<float>(cellsOf(settings).border) * settings.cellSize;
    const float* v = ground.vertices.data();
    for (int t = 0; t < ground.triangleCount(); ++t) {
        float lx = infinity, hx = -infinity, lz = infinity, hz = -infinity;
        for (int k = 0; k < 3; ++k) {
            const float* p = v + 3 * ground.triangles[size_t(3 * t + k)];
            lx = std::min(lx, p[0]), hx = std::max(hx, p[0]);
            lz = std::min(lz, p[2]), hz = std::max(hz, p[2]);
        }
        // Clamped because the border reaches past the outermost tiles.
        auto tileOf = [&](float at, float origin, int count) {
            return std::clamp(static_cast<int>(std::floor((at - origin) / grid.tileSize)), 0, count - 1);
        };
        // A triangle is listed for each tile whose bordered area its bounding box meets. With
        // origin 0, tiles of 10 and a border of 1, one spanning x from 10.5 to 12 gives 9.5 and
        // 13, so tiles 0 and 1 both get it. Without the border, tile 0 would be built as if the
        // ground ended at its edge.
        int x0 = tileOf(lx - border, grid.origin.x, grid.columns),
            x1 = tileOf(hx + border, grid.origin.x, grid.columns);
        int y0 = tileOf(lz - border, grid.origin.z, grid.rows), y1 = tileOf(hz + border, grid.origin.z, grid.rows);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) grid.tileTriangles[size_t(y * grid.columns + x)].push_back(t);
    }
    return true;
}

// The bounds include the border on all four sides and the full height of the ground. With origin
// 0, tiles of 10 and a border of 1, column 2 runs from 19 to 31.
void navTileBounds(const NavTileGrid& grid, const NavMeshBuildSettings& settings, int x, int y, Vec3& min, Vec3& max) {
    const float border = static_cast<float>(cellsOf(settings).border) * settings.cellSize;
    min = {grid.origin.x + static_cast<float>(x) * grid.tileSize - border, grid.minY,
           grid.origin.z + static_cast<float>(y) * grid.tileSize - border};
    max = {grid.origin.x + static_cast<float>(x + 1) * grid.tileSize + border, grid.maxY,
           grid.origin.z + static_cast<float>(y + 1) * grid.tileSize + border};
}

// Returns empty data both when the tile has nothing to walk on and when a Recast or Detour step
// fails, so the caller cannot tell these apart. x and y must lie inside the grid, as they index
// its triangle lists directly.
NavTileData buildNavTile(const NavGround& ground, const NavTileGrid& grid, const std::vector<NavObstacle>& obstacles,
                         const NavMeshBuildSettings& settings, int x, int y) {
    const std::vector<int>& tileTris = grid.tileTriangles[size_t(y * grid.columns + x)];
    if (tileTris.empty()) return {};
    const CellSettings cells = cellsOf(settings);
    rcConfig cfg{};
    cfg.cs = settings.cellSize;
    cfg.ch = settings.cellHeight;
    cfg.walkableSlopeAngle = settings.agentMaxSlopeDegrees;
    cfg.walkableHeight = cells.walkableHeight;
    cfg.walkableClimb = cells.walkableClimb;
    cfg.walkableRadius = cells.walkableRadius;
    // Twelve world units expressed in cells: 48 at a cell size of 0.25.
    cfg.maxEdgeLen = static_cast<int>(12.0f / settings.cellSize);
    cfg.maxSimplificationError = 1.3f;
    // Counted in cells: an isolated patch smaller than 64 cells is dropped.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = verticesPerPolygon;
    cfg.tileSize = settings.tileCells;
    cfg.borderSize = cells.border;
    // Must match navTileBounds: 64 tile cells with a border of 5 make 74 cells across.
    cfg.width = cfg.tileSize + 2 * cfg.borderSize;
    cfg.height = cfg.width;
    cfg.detailSampleDist = 6.0f * settings.cellSize;
    cfg.detailSampleMaxError = settings.cellHeight;
    Vec3 lo, hi;
    navTileBounds(grid, settings, x, y, lo, hi);
    // Room above the highest ground for the agents' height.
    lo.y -= 1.0f;
    hi.y += settings.agentHeight + 1.0f;
    // Reads y and z through the address of x, which relies on Vec3 holding its three floats in a
    // row.
    std::copy_n(&lo.x, 3, cfg.bmin);
    std::copy_n(&hi.x, 3, cfg.bmax);

    QuietContext ctx;
    Owned<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return {};
    std::vector<int> tris;
    tris.reserve(tileTris.size() * 3);
    // The whole vertex array is passed on and only the index list is narrowed to this tile, so the
    // indices need no renumbering.
    for (int t : tileTris)
        tris.insert(tris.end(), &ground.triangles[size_t(3 * t)], &ground.triangles[size_t(3 * t + 3)]);
    const int triCount = static_cast<int>(tileTris.size());
    // Area 0 is Recast's null area; the marking step raises only the triangles whose slope is
    // gentle enough.
    std::vector<unsigned char> areas(size_t(triCount), 0);
    const int vertexCount = static_cast<int>(ground.vertices.size() / 3);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, ground.vertices.data(), vertexCount, tris.data(), triCount,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, ground.vertices.data(), vertexCount, tris.data(), areas.data(), triCount, *solid,
                              cfg.walkableClimb))
        return {};
    // This filter goes first because it makes low steps walkable again; the next two then take
    // away ledges and places with too little headroom, including among those steps.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Owned<rcCompactHeightfield> compact(rcAllocCompactHeightfield());
    if (!compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *compact))
        return {};
    // The compact field holds what the later steps need, so the larger one is freed early.
    solid.reset();
    // Obstacles are cut out before the erosion, so agents keep their radius away from them too.
    for (const NavObstacle& o : obstacles) {
        // Tested against the bordered bounds: an obstacle just outside the tile still pushes the
        // walkable edge back inside it.
        if (o.removed || !overlapsXZ(o.min, o.max, lo, hi)) continue;
        rcMarkConvexPolyArea(&ctx, o.outline.data(), static_cast<int>(o.outline.size() / 3), o.minY, o.maxY,
                             RC_NULL_AREA, *compact);
    }
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *compact)) return {};
    // Layer regions: nearly the watershed's polygons for open ground at a fraction of its cost.
    if (!rcBuildLayerRegions(&ctx, *compact, cfg.borderSize, cfg.minRegionArea)) return {};

    Owned<rcContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) return {};
    // Ground that is fully carved away or too steep ends here as an empty tile.
    if (contours->nconts == 0) return {};
    Owned<rcPolyMesh> polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys)) return {};
    Owned<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!detail ||
        !rcBuildPolyMeshDetail(&ctx, *polys, *compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
        return {};
    if (polys->npolys == 0) return {};
    // One kind of ground: every polygon is walkable for the default query filter.
    for (int i = 0; i < polys->npolys; ++i) {
        polys->areas[i] = 0;
        // The default dtQueryFilter accepts a polygon only if it shares a flag bit with the
        // filter, so a flag of 0 would hide it from path searches.
        polys->flags[i] = 1;
    }

    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // Detour wants these three in world units, unlike the cell counts given to Recast above.
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentMaxClimb;
    params.tileX = x;
    params.tileY = y;
    params.tileLayer = 0;
    // Taken from the polygon mesh rather than cfg, because Recast has already removed the border
    // from these bounds; the tile must cover just its own square to join its neighbours.
    std::copy_n(polys->bmin, 3, params.bmin);
    std::copy_n(polys->bmax, 3, params.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    NavTileData out;
    // The buffer comes from Detour's allocator, so it goes back through dtFree, or through a
    // dtNavMesh that was given the tile with DT_TILE_FREE_DATA.
    if (!dtCreateNavMeshData(&params, &out.data, &out.size)) return {};
    out.polygons = polys->npolys;
    return out;
}

}  // namespace crown
