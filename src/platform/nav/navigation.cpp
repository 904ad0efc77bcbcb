#include "platform/nav/navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/nav/navMeshTiles.h"
#include "platform/physics/physics.h"

namespace crown {
namespace {

// Polygon references have 22 bits for the tile and the polygon within it.
constexpr int referenceBits = 22;
constexpr int queryNodes = 2048;
constexpr int maxPathPolygons = 256;
// The largest agent radius the crowd plans its neighbour grid for.
constexpr float crowdMaxAgentRadius = 1.0f;
// An agent joins the crowd where it stands if the mesh is this near; farther off it stands outside.
constexpr float joinReach = 2.0f;
// Walking agents this much beyond their reach are on their last stretch.
constexpr float closeInRange = 1.0f;
// The crowd slows down towards its target without ever quite reaching it: this near counts as there.
constexpr float arrivalDistance = 0.05f;
// Entities moved by hand further than this since the crowd placed them are put back into the crowd there.
constexpr float movedByHand = 1e-3f;
constexpr int buildThreads = 4;
// Below this speed an agent keeps facing where it faced.
constexpr float turnMinSpeed = 0.1f;
constexpr float degreesPerRadian = 57.2957795f;

const float* raw(const Vec3& v) {
    return &v.x;
}
Vec3 vec(const float* p) {
    return {p[0], p[1], p[2]};
}

int bitsFor(int count) {
    int bits = 0;
    while ((1 << bits) < count) ++bits;
    return bits;
}

struct MeshDeleter {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};
template <class T>
using Owned = std::unique_ptr<T, MeshDeleter>;

bool isInside(const Entity* e, const Entity& root) {
    for (; e; e = e->parent())
        if (e == &root) return true;
    return false;
}

dtCrowdAgentParams crowdParams(const NavMeshAgent& agent, bool holding, bool closingIn) {
    dtCrowdAgentParams p{};
    p.radius = std::clamp(agent.radius, 0.05f, crowdMaxAgentRadius);
    p.height = std::max(0.1f, agent.height);
    p.maxAcceleration = std::max(0.0f, agent.acceleration);
    p.maxSpeed = std::max(0.0f, agent.speed);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    // A holding agent keeps its place: drifting away from its neighbours would carry it out of its reach.
    if (!holding) p.updateFlags |= DT_CROWD_SEPARATION;
    // On the last stretch the avoidance would shy away from the very neighbour the agent walks to (a soldier
    // to its opponent); the crowd's collisions still keep them apart.
    if (!holding && !closingIn) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}

// The walk left along the agent's corners, then straight on to its target when the corners stop short.
float pathLeft(const dtCrowdAgent& a) {
    float left = 0;
    const float* from = a.npos;
    for (int i = 0; i < a.ncorners; ++i) {
        left += dtVdist(from, a.cornerVerts + 3 * i);
        from = a.cornerVerts + 3 * i;
    }
    if (a.ncorners == 0 || !(a.cornerFlags[a.ncorners - 1] & DT_STRAIGHTPATH_END)) left += dtVdist(from, a.targetPos);
    return left;
}

}  // namespace

struct NavigationSystem::Impl {
    explicit Impl(World& world) : world(world) {}

    World& world;
    NavGround ground;
    NavTileGrid grid;
    std::vector<NavObstacle> obstacles;
    Owned<dtNavMesh> mesh;
    Owned<dtNavMeshQuery> query;
    Owned<dtCrowd> crowd;
    dtQueryFilter filter;
    std::vector<NavMeshAgent*> agents;
    // Counts agents leaving the crowd, so refused agents try again only when there may be room.
    uint64_t departures = 0;
    NavMeshStats stats;
};

NavigationSystem::NavigationSystem(World& world) : world(world) {}

NavigationSystem::~NavigationSystem() = default;

// Scenes without navigation (menus, campaign levels) never make the state: their loads stay as they were.
NavigationSystem::Impl& NavigationSystem::state() {
    if (!impl) impl = std::make_unique<Impl>(world);
    return *impl;
}

bool NavigationSystem::hasMesh() const {
    return impl && impl->mesh;
}

const NavMeshStats& NavigationSystem::stats() const {
    static const NavMeshStats none;
    return impl ? impl->stats : none;
}

void NavigationSystem::setMaxAgents(int count) {
    maxAgentCount = std::max(1, count);
}

int NavigationSystem::maxAgents() const {
    return maxAgentCount;
}

int NavigationSystem::crowdAgentCount() const {
    int n = 0;
    if (impl)
        for (const NavMeshAgent* a : impl->agents) n += a->crowdIndex >= 0;
    return n;
}

int NavigationSystem::obstacleCount() const {
    int n = 0;
    if (impl)
        for (const NavObstacle& o : impl->obstacles) n += !o.removed;
    return n;
}

void NavigationSystem::clear() {
    if (!impl) return;
    for (NavMeshAgent* a : impl->agents) {
        a->crowdIndex = -1;
        a->holding = false;
        a->closingIn = false;
        a->destinationChanged = a->destinationSet;
        a->refusalLogged = false;
    }
    impl->crowd.reset();
    impl->query.reset();
    impl->mesh.reset();
    impl->ground = {};
    impl->grid = {};
    impl->obstacles.clear();
    impl->stats = {};
}

bool NavigationSystem::buildFromScene() {
    clear();
    if (!hasGround(world)) return false;
    auto started = std::chrono::steady_clock::now();
    Impl& s = state();
    std::string problem;
    if (!gatherNavGeometry(s.world, s.ground, s.obstacles, problem)) {
        if (!problem.empty()) Log::write("Navigation: no navigation mesh: " + problem);
        clear();
        return false;
    }
    if (!layNavTiles(s.ground, settings, s.grid)) {
        Log::write("Navigation: no navigation mesh: the ground is too large (" +
                   std::to_string(static_cast<int>(s.ground.max.x - s.ground.min.x)) + " x " +
                   std::to_string(static_cast<int>(s.ground.max.z - s.ground.min.z)) + " m)");
        clear();
        return false;
    }
    const int tileCount = s.grid.columns * s.grid.rows;
    const int tileBits = bitsFor(tileCount);
    dtNavMeshParams params{};
    std::copy_n(raw(s.grid.origin), 3, params.orig);
    params.tileWidth = params.tileHeight = s.grid.tileSize;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << (referenceBits - tileBits);
    s.mesh.reset(dtAllocNavMesh());
    if (!s.mesh || dtStatusFailed(s.mesh->init(&params))) {
        Log::write("Navigation: no navigation mesh: the mesh could not be set up");
        clear();
        return false;
    }

    // Tiles are independent until they join the mesh, so a large ground is cut on a few threads.
    std::vector<NavTileData> built(static_cast<size_t>(tileCount));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < tileCount; i = next++)
            built[size_t(i)] =
                buildNavTile(s.ground, s.grid, s.obstacles, settings, i % s.grid.columns, i / s.grid.columns);
    };
    const int threads =
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::min(buildThreads, tileCount));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (auto& h : helpers) h.join();

    int polygons = 0, tiles = 0;
    for (NavTileData& tile : built) {
        if (!tile.data) continue;
        if (dtStatusFailed(s.mesh->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(tile.data);
            continue;
        }
        polygons += tile.polygons;
        ++tiles;
    }
    if (polygons == 0) {
        Log::write("Navigation: no navigation mesh: nothing on the ground is walkable for an agent " +
                   std::to_string(settings.agentRadius).substr(0, 4) + " m wide and " +
                   std::to_string(settings.agentHeight).substr(0, 4) + " m tall");
        clear();
        return false;
    }
    s.query.reset(dtAllocNavMeshQuery());
    s.crowd.reset(dtAllocCrowd());
    if (!s.query || dtStatusFailed(s.query->init(s.mesh.get(), queryNodes)) || !s.crowd ||
        !s.crowd->init(maxAgentCount, crowdMaxAgentRadius, s.mesh.get())) {
        Log::write("Navigation: no navigation mesh: the crowd could not be set up");
        clear();
        return false;
    }
    // One avoidance setting for everyone, of medium quality: good enough for soldiers, cheap for thousands.
    dtObstacleAvoidanceParams avoidance = *s.crowd->getObstacleAvoidanceParams(0);
    avoidance.velBias = 0.5f;
    avoidance.adaptiveDivs = 5;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 1;
    s.crowd->setObstacleAvoidanceParams(0, &avoidance);

    s.stats.tiles = tiles;
    s.stats.polygons = polygons;
    s.stats.obstacles = static_cast<int>(s.obstacles.size());
    s.stats.buildMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    return true;
}

bool NavigationSystem::removeObstacle(const Entity& entity) {
    if (!impl) return false;
    Impl& s = *impl;
    bool any = false;
    for (NavObstacle& o : s.obstacles) {
        if (o.removed) continue;
        const Entity* owner = o.collider ? &o.collider->entity() : o.entity;
        if (owner != &entity && !(o.collider && isInside(owner, entity))) continue;
        o.removed = true;
        rebuildTilesUnder(o.min, o.max);
        any = true;
    }
    return any;
}

void NavigationSystem::rebuildTilesUnder(Vec3 min, Vec3 max) {
    Impl& s = *impl;
    if (!s.mesh) return;
    // Tiles reach past their edges by their border, so a tile next to the obstacle may see it too.
    for (int y = 0; y < s.grid.rows; ++y) {
        for (int x = 0; x < s.grid.columns; ++x) {
            Vec3 lo, hi;
            navTileBounds(s.grid, settings, x, y, lo, hi);
            if (lo.x > max.x || hi.x < min.x || lo.z > max.z || hi.z < min.z) continue;
            if (dtTileRef old = s.mesh->getTileRefAt(x, y, 0)) s.mesh->removeTile(old, nullptr, nullptr);
            NavTileData tile = buildNavTile(s.ground, s.grid, s.obstacles, settings, x, y);
            if (tile.data && dtStatusFailed(s.mesh->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr)))
                dtFree(tile.data);
        }
    }
}

void NavigationSystem::dropDestroyedObstacles() {
    if (!impl) return;
    for (NavObstacle& o : impl->obstacles) {
        if (o.removed || o.collider) continue;
        o.removed = true;
        rebuildTilesUnder(o.min, o.max);
    }
}

bool NavigationSystem::nearestPoint(Vec3 point, Vec3& onMesh, float reach) const {
    if (!impl || !impl->query) return false;
    const Impl& s = *impl;
    // Near first, which is cheap and almost always enough; then the whole reach.
    for (float r : {std::min(2.0f, reach), reach}) {
        const Vec3 extents{r, r * 2, r};
        dtPolyRef ref = 0;
        float found[3];
        if (dtStatusSucceed(s.query->findNearestPoly(raw(point), raw(extents), &s.filter, &ref, found, nullptr)) &&
            ref) {
            onMesh = vec(found);
            return true;
        }
    }
    return false;
}

bool NavigationSystem::findPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
    corners.clear();
    if (!impl || !impl->query) return false;
    const Impl& s = *impl;
    const Vec3 extents{2, 4, 2};
    dtPolyRef start = 0, end = 0;
    float a[3], b[3];
    s.query->findNearestPoly(raw(from), raw(extents), &s.filter, &start, a, nullptr);
    s.query->findNearestPoly(raw(to), raw(extents), &s.filter, &end, b, nullptr);
    if (!start || !end) return false;
    dtPolyRef path[maxPathPolygons];
    int count = 0;
    if (dtStatusFailed(s.query->findPath(start, end, a, b, &s.filter, path, &count, maxPathPolygons)) || count == 0)
        return false;
    float straight[maxPathPolygons * 3];
    int straightCount = 0;
    // A path that stops short of the goal ends at its nearest reachable point.
    float goal[3];
    dtVcopy(goal, b);
    if (path[count - 1] != end) s.query->closestPointOnPoly(path[count - 1], b, goal, nullptr);
    s.query->findStraightPath(a, goal, path, count, straight, nullptr, nullptr, &straightCount, maxPathPolygons);
    for (int i = 0; i < straightCount; ++i) corners.push_back(vec(straight + 3 * i));
    return path[count - 1] == end;
}

void NavigationSystem::adoptAgent(NavMeshAgent* agent, bool add) {
    Impl& s = state();
    if (add) {
        if (std::find(s.agents.begin(), s.agents.end(), agent) == s.agents.end()) s.agents.push_back(agent);
        return;
    }
    leaveCrowd(*agent);
    std::erase(s.agents, agent);
}

void NavigationSystem::leaveCrowd(NavMeshAgent& agent) {
    if (agent.crowdIndex < 0) return;
    if (impl->crowd) impl->crowd->removeAgent(agent.crowdIndex);
    agent.crowdIndex = -1;
    agent.holding = false;
    agent.closingIn = false;
    agent.destinationChanged = agent.destinationSet;
    ++impl->departures;
}

bool NavigationSystem::joinCrowd(NavMeshAgent& agent) {
    Impl& s = *impl;
    Vec3 at = agent.entity().position(), onMesh;
    if (!nearestPoint(at, onMesh, joinReach)) {
        if (!agent.refusalLogged)
            Log::write("Navigation: \"" + agent.entity().name() + "\" is not on the navigation mesh; it stands still");
        agent.refusalLogged = true;
        agent.triedAt = s.departures;
        return false;
    }
    dtCrowdAgentParams params = crowdParams(agent, agent.holding, agent.closingIn);
    noteParameters(agent);
    int index = s.crowd->addAgent(raw(onMesh), &params);
    if (index < 0) {
        if (!agent.refusalLogged)
            Log::write("Navigation: the crowd is full (" + std::to_string(maxAgentCount) + " agents); \"" +
                       agent.entity().name() + "\" stands still");
        agent.refusalLogged = true;
        agent.triedAt = s.departures;
        return false;
    }
    agent.crowdIndex = index;
    agent.placedAt = at;
    agent.holding = false;
    agent.closingIn = false;
    agent.destinationChanged = agent.destinationSet;
    return true;
}

void NavigationSystem::noteParameters(NavMeshAgent& agent) {
    agent.givenSpeed = agent.speed;
    agent.givenAcceleration = agent.acceleration;
    agent.givenRadius = agent.radius;
    agent.givenHeight = agent.height;
}

void NavigationSystem::update(float deltaSeconds) {
    if (!impl) return;
    Impl& s = *impl;
    if (!s.crowd || !(deltaSeconds > 0)) return;
    dropDestroyedObstacles();
    for (size_t i = 0; i < s.agents.size(); ++i) prepare(*s.agents[i]);
    s.crowd->update(deltaSeconds, nullptr);
    for (size_t i = 0; i < s.agents.size(); ++i) place(*s.agents[i], deltaSeconds);
}

// Before the crowd moves: joins and leaves, hand moves, changed parameters and the destination.
void NavigationSystem::prepare(NavMeshAgent& agent) {
    Impl& s = *impl;
    if (!agent.isActiveAndEnabled()) {
        leaveCrowd(agent);
        return;
    }
    if (agent.crowdIndex >= 0 && distance(agent.entity().position(), agent.placedAt) > movedByHand) leaveCrowd(agent);
    if (agent.crowdIndex < 0) {
        if (agent.refusalLogged && agent.triedAt == s.departures) return;
        if (!joinCrowd(agent)) return;
    }
    const int index = agent.crowdIndex;
    if (agent.speed != agent.givenSpeed || agent.acceleration != agent.givenAcceleration ||
        agent.radius != agent.givenRadius || agent.height != agent.givenHeight) {
        dtCrowdAgentParams params = crowdParams(agent, agent.holding, agent.closingIn);
        noteParameters(agent);
        s.crowd->updateAgentParameters(index, &params);
    }
    if (!agent.destinationSet) return;
    const dtCrowdAgent* crowdAgent = s.crowd->getAgent(index);
    if (agent.stopped) {
        if (crowdAgent->targetState != DT_CROWDAGENT_TARGET_NONE) s.crowd->resetMoveTarget(index);
        agent.destinationChanged = true;  // walks on when released
        setMode(agent, false, false);
        return;
    }
    if (agent.destinationChanged) {
        requestMove(agent);
        return;
    }
    const float reach = reachOf(agent);
    // It brakes after the crowd lets go, so it lets go that much early.
    const float speed = dtVlen(crowdAgent->vel),
                braking = agent.acceleration > 0 ? speed * speed / (2 * agent.acceleration) : 0;
    // A holding agent walks again as soon as it would come to rest out of reach, with no slack: a caller that
    // acts within the stopping distance must never find its agent standing just outside it.
    if (agent.holding) {
        if (distance(vec(crowdAgent->npos), agent.target) - braking > reach) requestMove(agent);
        return;
    }
    if (crowdAgent->targetState != DT_CROWDAGENT_TARGET_VALID) return;
    const float left = pathLeft(*crowdAgent) - braking;
    if (left <= reach) {
        s.crowd->resetMoveTarget(index);
        setMode(agent, true, false);
        return;
    }
    setMode(agent, false, left <= reach + closeInRange);
}

float NavigationSystem::reachOf(const NavMeshAgent& agent) {
    return std::max(agent.stoppingDistance, arrivalDistance);
}

void NavigationSystem::setMode(NavMeshAgent& agent, bool holding, bool closingIn) {
    if (agent.holding == holding && agent.closingIn == closingIn) return;
    agent.holding = holding;
    agent.closingIn = closingIn;
    if (agent.crowdIndex < 0 || !impl->crowd) return;
    const dtCrowdAgentParams params = crowdParams(agent, agent.holding, agent.closingIn);
    impl->crowd->updateAgentParameters(agent.crowdIndex, &params);
}

void NavigationSystem::requestMove(NavMeshAgent& agent) {
    Impl& s = *impl;
    dtPolyRef ref = 0;
    const Vec3 extents{0.5f, 1.0f, 0.5f};
    float onMesh[3];
    s.query->findNearestPoly(raw(agent.target), raw(extents), &s.filter, &ref, onMesh, nullptr);
    agent.destinationChanged = false;
    setMode(agent, false, false);
    if (ref) s.crowd->requestMoveTarget(agent.crowdIndex, ref, onMesh);
}

// After the crowd moved: the entity follows its agent and turns towards where it walks.
void NavigationSystem::place(NavMeshAgent& agent, float deltaSeconds) {
    if (agent.crowdIndex < 0) return;
    const dtCrowdAgent* a = impl->crowd->getAgent(agent.crowdIndex);
    Entity& e = agent.entity();
    e.setPosition(vec(a->npos));
    agent.placedAt = e.position();
    if (!agent.updateRotation) return;
    Vec3 v{a->vel[0], 0, a->vel[2]};
    if (v.length() < turnMinSpeed) return;
    Vec3 f = e.forward();
    float facing = std::atan2(f.x, f.z) * degreesPerRadian;
    float wanted = std::atan2(v.x, v.z) * degreesPerRadian;
    float turn = std::remainder(wanted - facing, 360.0f);
    float most = std::max(0.0f, agent.angularSpeed) * deltaSeconds;
    e.setRotation(Quat::euler(0, facing + std::clamp(turn, -most, most), 0));
}

float NavigationSystem::remainingDistanceOf(const NavMeshAgent& agent) const {
    if (!agent.destinationSet) return 0;
    if (agent.crowdIndex < 0 || !impl || !impl->crowd) return distance(agent.entity().position(), agent.target);
    const dtCrowdAgent* a = impl->crowd->getAgent(agent.crowdIndex);
    if (agent.holding || agent.stopped || agent.destinationChanged || a->targetState != DT_CROWDAGENT_TARGET_VALID)
        return distance(vec(a->npos), agent.target);
    return pathLeft(*a);
}

Vec3 NavigationSystem::velocityOf(const NavMeshAgent& agent) const {
    if (agent.crowdIndex < 0 || !impl || !impl->crowd) return {};
    return vec(impl->crowd->getAgent(agent.crowdIndex)->vel);
}

}  // namespace crown
