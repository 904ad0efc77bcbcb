#pragma once
// The ground and obstacles of a scene in the form the mesh is built from, and the build of one tile with Recast.
// Engine-internal: only the navigation system uses it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/math/vec.h"
#include "platform/nav/navigation.h"

namespace crown {

class World;
class Collider;

// Walkable triangles in world space.
struct NavGround {
    std::vector<float> vertices;  // x, y, z per vertex
    std::vector<int> triangles;   // three vertex indices each
    Vec3 min, max;
    int skippedTriangles = 0;  // malformed ones left out
    int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
};

// A static collider's footprint: a convex outline in x-z with the heights it spans.
struct NavObstacle {
    Ref<Collider> collider;
    Entity* entity = nullptr;    // only compared, never read: the collider may be gone
    std::vector<float> outline;  // x, y, z per corner (y unused), convex
    float minY = 0, maxY = 0;
    Vec3 min, max;
    bool removed = false;
};

// Whether the scene has walkable ground at all: an active entity tagged for it.
bool hasGround(const World& world);

// Reads the scene: ground colliders into `ground`, every other static collider into `obstacles`. Returns false
// with `problem` set when the scene has ground entities but they give no usable triangle; false with an empty
// `problem` when the scene has no ground at all.
bool gatherNavGeometry(const World& world, NavGround& ground, std::vector<NavObstacle>& obstacles,
                       std::string& problem);

// The grid of tiles over the ground.
struct NavTileGrid {
    Vec3 origin;         // min corner of tile (0, 0)
    float tileSize = 0;  // metres
    int columns = 0, rows = 0;
    float minY = 0, maxY = 0;
    // Triangles of the ground touching each tile (with its border), row by row.
    std::vector<std::vector<int>> tileTriangles;
};

// Lays the tiles over the ground; false when the ground is too large for the mesh's tile count.
bool layNavTiles(const NavGround& ground, const NavMeshBuildSettings& settings, NavTileGrid& grid);

// The x-z bounds of tile (x, y) with its border, in metres.
void navTileBounds(const NavTileGrid& grid, const NavMeshBuildSettings& settings, int x, int y, Vec3& min, Vec3& max);

// Builds one tile into Detour tile data (malloc'd with Detour's allocator; the mesh frees it). Null when the tile
// has nothing walkable.
struct NavTileData {
    unsigned char* data = nullptr;
    int size = 0;
    int polygons = 0;
};
NavTileData buildNavTile(const NavGround& ground, const NavTileGrid& grid, const std::vector<NavObstacle>& obstacles,
                         const NavMeshBuildSettings& settings, int x, int y);

}  // namespace crown
