#pragma once
// The navigation mesh of the running scene and the crowd of agents that walks it.
//
// When a scene loads, the walkable ground (colliders on entities tagged "Battle ground": mesh, box or plane) is
// turned into a tiled navigation mesh, with every other static collider of the scene carved out as an obstacle.
// A scene without such ground builds nothing and pays nothing. Obstacles are only taken at that moment: what is
// spawned later (a fallen castle part's pieces) never blocks; an obstacle that is removed or destroyed reopens
// its ground by rebuilding only the tiles it covered.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/math/vec.h"

namespace crown {

class World;
class Entity;
class NavMeshAgent;

// How the ground is cut into cells and what the agents it is made for can walk. Lengths are metres.
struct NavMeshBuildSettings {
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.5f;
    float agentMaxSlopeDegrees = 45.0f;
    int tileCells = 64;  // edge of a square tile, in cells
};

// What the last build made and what it cost.
struct NavMeshStats {
    int tiles = 0;
    int polygons = 0;
    int obstacles = 0;
    double buildMilliseconds = 0;
};

class NavigationSystem {
public:
    static constexpr std::string_view groundTag = "Battle ground";
    static constexpr int defaultMaxAgents = 2048;

    explicit NavigationSystem(World& world);
    ~NavigationSystem();
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    NavMeshBuildSettings settings;

    // Builds the mesh of the running scene, replacing any previous one. Returns whether there is a mesh. A scene
    // with ground that gives no mesh (no usable triangles, nothing walkable) writes one log line that says why.
    bool buildFromScene();
    // Drops the mesh and the crowd; the agents stay, standing still.
    void clear();
    bool hasMesh() const;
    const NavMeshStats& stats() const;

    // Takes the obstacles of `entity` and its children out of the mesh and rebuilds the tiles they covered.
    // Returns false when none of them was an obstacle.
    bool removeObstacle(const Entity& entity);
    int obstacleCount() const;

    // The nearest point of the mesh to `point`, searched out to `reach` metres around it.
    bool nearestPoint(Vec3 point, Vec3& onMesh, float reach = defaultSnapReach) const;
    // The corners of the shortest walk from `from` to `to` (both snapped to the mesh); false when there is no
    // mesh or `to` cannot be reached (the corners then end at the nearest reachable point).
    bool findPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const;

    // The crowd takes at most this many agents; the ones past it stand still. Takes effect at the next build.
    void setMaxAgents(int count);
    int maxAgents() const;
    // Agents the crowd is moving now.
    int crowdAgentCount() const;

    // Moves the agents by `deltaSeconds` of game time; nothing moves at 0 (time scale 0).
    void update(float deltaSeconds);

    // Agents register while they are awake (used by NavMeshAgent).
    void adoptAgent(NavMeshAgent* agent, bool add);

    static constexpr float defaultSnapReach = 50.0f;

private:
    friend class NavMeshAgent;
    struct Impl;

    Impl& state();
    void rebuildTilesUnder(Vec3 min, Vec3 max);
    void dropDestroyedObstacles();
    bool joinCrowd(NavMeshAgent& agent);
    void leaveCrowd(NavMeshAgent& agent);
    static void noteParameters(NavMeshAgent& agent);
    void prepare(NavMeshAgent& agent);
    void requestMove(NavMeshAgent& agent);
    void setMode(NavMeshAgent& agent, bool holding, bool closingIn);
    // How near the destination counts as there: the stopping distance, or the crowd's own arrival.
    static float reachOf(const NavMeshAgent& agent);
    void place(NavMeshAgent& agent, float deltaSeconds);
    float remainingDistanceOf(const NavMeshAgent& agent) const;
    Vec3 velocityOf(const NavMeshAgent& agent) const;

    World& world;
    int maxAgentCount = defaultMaxAgents;
    std::unique_ptr<Impl> impl;  // made when a scene first has ground or agents
};

}  // namespace crown
