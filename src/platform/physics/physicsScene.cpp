#include "platform/physics/physicsScene.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace crown {
namespace {

// What a Bullet object stands for, in its user index.
enum Role : int { colliderRole = 1, bodyRole = 2 };
// Collision groups: the query objects of colliders that move with a body, the simulated bodies, and the query
// objects of colliders without a body. Two colliders without a body never make a pair (a soldier and the ground
// under it, two soldiers, two castle parts), and their groups say so before anything is read behind the proxies.
constexpr int colliderGroup = 1, bodyGroup = 2, loneGroup = 4, allGroups = colliderGroup | bodyGroup | loneGroup;

int groupOf(const ColliderProxy& p) {
    return p.body ? colliderGroup : loneGroup;
}
int maskOf(const ColliderProxy& p) {
    return p.body ? allGroups : allGroups & ~loneGroup;
}

// Files the proxy's groups again after its body changed, for the pairs the broad phase finds from now on.
void refileGroups(ColliderProxy& p) {
    if (btBroadphaseProxy* handle = p.object.getBroadphaseHandle()) {
        handle->m_collisionFilterGroup = groupOf(p);
        handle->m_collisionFilterMask = maskOf(p);
    }
}
enum ShapeKind : int { boxKind, sphereKind, capsuleKind, planeKind, meshKind };
// A plane is solid as a slab this thick below its face, so that falling bodies rest on it.
constexpr float planeThickness = 0.1f;
constexpr float defaultMargin = 0.04f;

btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat quat(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
Vec3 absolute(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
float axisOf(Vec3 v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The collider classes, compared by address: cheaper than a cast for every component of every moved entity.
const ComponentClass* const* colliderClasses() {
    static const ComponentClass* const classes[] = {&classOf<BoxCollider>(),     &classOf<SphereCollider>(),
                                                    &classOf<CapsuleCollider>(), &classOf<PlaneCollider>(),
                                                    &classOf<MeshCollider>(),    nullptr};
    return classes;
}
Collider* asCollider(Component* c) {
    const ComponentClass* cls = &c->componentClass();
    for (const ComponentClass* const* k = colliderClasses(); *k; ++k)
        if (*k == cls) return static_cast<Collider*>(c);
    return nullptr;
}

// The shape's key after the placement, and where its Bullet shape stands in the world.
ShapeKey shapeKeyOf(const Collider& c, const ColliderPlacement& p, btTransform& where) {
    ShapeKey key;
    Vec3 origin = p.toWorld(c.center);
    Quat turn = p.rotation;
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        key.kind = boxKind;
        key.a = scale(absolute(box->size) * 0.5f, absolute(p.scale));
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        key.kind = sphereKind;
        Vec3 s = absolute(p.scale);
        key.c = std::fabs(sphere->radius) * std::max({s.x, s.y, s.z});
    } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        key.kind = capsuleKind;
        int axis = capsule->direction >= 0 && capsule->direction <= 2 ? capsule->direction : 1;
        Vec3 s = absolute(p.scale);
        float radius = std::fabs(capsule->radius) * std::max(axisOf(s, (axis + 1) % 3), axisOf(s, (axis + 2) % 3));
        float half = std::max(0.0f, capsule->height * axisOf(s, axis) * 0.5f - radius);
        key.a = {radius, half, static_cast<float>(axis)};
    } else if (auto* plane = dynamic_cast<const PlaneCollider*>(&c)) {
        key.kind = planeKind;
        key.a = {std::fabs(plane->size.x * p.scale.x) * 0.5f, std::fabs(plane->size.y * p.scale.z) * 0.5f, 0};
        origin = origin - (turn * Vec3::up()) * (planeThickness * 0.5f);
    } else {
        key.kind = meshKind;
        key.a = p.scale;
    }
    where.setOrigin(bt(origin));
    where.setRotation(bt(turn));
    return key;
}

std::unique_ptr<btCollisionShape> boxShape(btVector3 half) {
    auto box = std::make_unique<btBoxShape>(half);
    // Bullet keeps the margin inside the box: a thin box (an arrow) gets a thinner one.
    btScalar least = std::min({half.x(), half.y(), half.z()});
    box->setMargin(std::clamp<btScalar>(least * 0.5f, 0, defaultMargin));
    return box;
}

// A convex shape for the key; meshes are made by their proxy.
std::unique_ptr<btCollisionShape> convexShape(const ShapeKey& key) {
    switch (key.kind) {
        case boxKind:
            return boxShape(bt(key.a));
        case sphereKind:
            return std::make_unique<btSphereShape>(key.c);
        case capsuleKind: {
            const btScalar radius = key.a.x, height = key.a.y * 2;
            if (key.a.z == 0) return std::make_unique<btCapsuleShapeX>(radius, height);
            if (key.a.z == 2) return std::make_unique<btCapsuleShapeZ>(radius, height);
            return std::make_unique<btCapsuleShape>(radius, height);
        }
        case planeKind:
            return boxShape({key.a.x, planeThickness * 0.5f, key.a.y});
        default:
            return nullptr;
    }
}

// Copies the mesh's usable triangles into Bullet's tree; null when there is none.
std::unique_ptr<TriangleTree> buildMesh(const MeshCollider& m) {
    auto data = std::make_unique<TriangleTree>();
    data->vertexData = m.vertices.data();
    data->triangleData = m.triangles.data();
    data->vertexCount = m.vertices.size();
    data->triangleCount = m.triangles.size();
    const int count = static_cast<int>(m.vertices.size());
    for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
        int i0 = m.triangles[t], i1 = m.triangles[t + 1], i2 = m.triangles[t + 2];
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count) continue;
        Vec3 a = m.vertices[size_t(i0)], b = m.vertices[size_t(i1)], c = m.vertices[size_t(i2)];
        if (!finite(a) || !finite(b) || !finite(c)) continue;
        data->indices.insert(data->indices.end(), {i0, i1, i2});
        data->firsts.push_back(t);
    }
    if (data->firsts.empty()) return data;
    Vec3 lo = m.vertices[size_t(data->indices[0])], hi = lo;
    data->points.reserve(m.vertices.size() * 3);
    for (Vec3 v : m.vertices) {
        data->points.insert(data->points.end(), {v.x, v.y, v.z});
        if (!finite(v)) continue;
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    data->localCentre = bt((lo + hi) * 0.5f);
    data->localRadius = (hi - lo).length() * 0.5f;
    data->array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(data->firsts.size()), data->indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(m.vertices.size()), data->points.data(), static_cast<int>(3 * sizeof(float)));
    data->shape = std::make_unique<btBvhTriangleMeshShape>(data->array.get(), true);
    return data;
}

bool meshInSync(const MeshCollider& m, const TriangleTree* data) {
    return data && data->vertexData == m.vertices.data() && data->triangleData == m.triangles.data() &&
           data->vertexCount == m.vertices.size() && data->triangleCount == m.triangles.size();
}

// Only a simulated body meets the solid world: a body against a solid collider without a body, or two bodies.
class Dispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (a->getUserIndex() == colliderRole && b->getUserIndex() == colliderRole) return false;
        for (const btCollisionObject* o : {a, b}) {
            if (o->getUserIndex() == colliderRole) {
                auto* p = static_cast<const ColliderProxy*>(o->getUserPointer());
                if (p->body || p->collider->isTrigger || !p->collider->isActiveAndEnabled()) return false;
            } else if (static_cast<const btCompoundShape*>(o->getCollisionShape())->getNumChildShapes() == 0) {
                return false;
            }
        }
        return btCollisionDispatcher::needsCollision(a, b);
    }
};

// Keeps only the pairs something is done with: a trigger with something that has a body (trigger events), and a
// simulated body with a solid collider that has none or with another body (collisions). The rest (a soldier and
// the ground under it, two castle parts) never become pairs. The rule is read when the broad phase finds a pair,
// which it does again whenever either side moves.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        const bool aCollider = a->getUserIndex() == colliderRole, bCollider = b->getUserIndex() == colliderRole;
        if (!aCollider && !bCollider) return true;
        if (aCollider && bCollider) {
            auto* pa = static_cast<const ColliderProxy*>(a->getUserPointer());
            auto* pb = static_cast<const ColliderProxy*>(b->getUserPointer());
            return (pa->collider->isTrigger || pb->collider->isTrigger) && (pa->body || pb->body);
        }
        auto* p = static_cast<const ColliderProxy*>((aCollider ? a : b)->getUserPointer());
        return !p->body && !p->collider->isTrigger;
    }
};

// Where the ray enters the box, if it does before `limit`; a ray starting inside enters at 0.
bool enters(const btDbvtVolume& box, const Vec3& origin, const Vec3& direction, float limit, float& at) {
    const btVector3& lo = box.Mins();
    const btVector3& hi = box.Maxs();
    float near = 0, far = limit;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = axisOf(origin, axis), d = axisOf(direction, axis);
        if (d == 0) {
            if (o < lo[axis] || o > hi[axis]) return false;
            continue;
        }
        float t1 = (lo[axis] - o) / d, t2 = (hi[axis] - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        near = std::max(near, t1);
        far = std::min(far, t2);
        if (near > far) return false;
    }
    at = near;
    return true;
}

// The nearest exact hit among the collider objects of Bullet's trees, nearest boxes first, so that everything
// behind the best hit so far is never looked at: a ray costs about the same however many colliders there are.
struct RayWalk {
    Ray ray;
    float limit = 0;
    bool found = false;
    uint64_t bestOrder = 0;
    RaycastHit best;
    RaycastHit candidate;
    using Visit = PhysicsScene::RayVisit;
    std::vector<Visit>* stack = nullptr;

    void leaf(const btDbvtNode* node) {
        auto* object =
            static_cast<const btCollisionObject*>(static_cast<btBroadphaseProxy*>(node->data)->m_clientObject);
        if (object->getUserIndex() != colliderRole) return;
        auto* p = static_cast<const ColliderProxy*>(object->getUserPointer());
        const Collider& c = *p->collider;
        if (!c.isActiveAndEnabled() || !c.raycast(ray, limit, candidate)) return;
        // Of equal distances the collider created first.
        if (!found || candidate.distance < best.distance ||
            (candidate.distance == best.distance && p->order < bestOrder)) {
            best = candidate;
            bestOrder = p->order;
            limit = candidate.distance;
            found = true;
        }
    }
    void walk(const btDbvtNode* root) {
        float at;
        if (!root || !enters(root->volume, ray.origin, ray.direction, limit, at)) return;
        stack->clear();
        stack->push_back({root, at});
        while (!stack->empty()) {
            Visit v = stack->back();
            stack->pop_back();
            if (v.at > limit) continue;
            if (v.node->isleaf()) {
                leaf(v.node);
                continue;
            }
            float a0 = 0, a1 = 0;
            const bool in0 = enters(v.node->childs[0]->volume, ray.origin, ray.direction, limit, a0);
            const bool in1 = enters(v.node->childs[1]->volume, ray.origin, ray.direction, limit, a1);
            // The nearer child goes on top.
            if (in0 && in1) {
                const bool firstNearer = a0 <= a1;
                stack->push_back(firstNearer ? Visit{v.node->childs[1], a1} : Visit{v.node->childs[0], a0});
                stack->push_back(firstNearer ? Visit{v.node->childs[0], a0} : Visit{v.node->childs[1], a1});
            } else if (in0) {
                stack->push_back({v.node->childs[0], a0});
            } else if (in1) {
                stack->push_back({v.node->childs[1], a1});
            }
        }
    }
};

// The triangles of a mesh tree along a ray, tested exactly; of equal distances the later triangle, as a walk
// through the whole list finds it.
struct MeshRayVisitor : btTriangleCallback {
    const MeshCollider* mesh = nullptr;
    const TriangleTree* data = nullptr;
    Vec3 origin, direction;
    float best = 0;
    size_t bestFirst = 0;
    Vec3 bestNormal;
    bool found = false;
    void processTriangle(btVector3*, int, int index) override {
        size_t first = data->firsts[size_t(index)];
        float distance;
        Vec3 normal;
        if (!mesh->hitTriangle(first, origin, direction, distance, normal)) return;
        if (distance > best || (found && distance == best && first < bestFirst)) return;
        best = distance;
        bestFirst = first;
        bestNormal = normal;
        found = true;
    }
};

}  // namespace

ColliderPlacement placementOf(const Collider& c) {
    const Entity& e = c.entity();
    return {e.position(), e.rotation().normalized(), e.lossyScale()};
}

PhysicsScene::PhysicsScene(World& world)
    : world(world),
      configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher(std::make_unique<Dispatcher>(configuration.get())),
      broadphase(std::make_unique<btDbvtBroadphase>()),
      solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      dynamics(std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                         configuration.get())) {
    dynamics->setGravity(bt(PhysicsSystem::gravity));
    // Query objects move only when their entities do; they are brought up to date here, not by Bullet.
    dynamics->setForceUpdateAllAabbs(false);
    // Objects moved before a step find their pairs in the step's own sweep of the trees, not one by one.
    broadphase->m_deferedcollide = true;
    static PairFilter filter;
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
}

PhysicsScene::~PhysicsScene() {
    for (auto& j : jointProxies) {
        dropConstraint(*j);
        j->joint->proxy = nullptr;
    }
    for (auto& b : bodyProxies) {
        leaveWorld(*b);
        b->body->proxy = nullptr;
    }
    for (auto& p : colliderProxies) {
        if (p->object.getBroadphaseHandle()) dynamics->removeCollisionObject(&p->object);
        p->collider->proxy = nullptr;
        p->collider->entity().colliderChain = nullptr;
    }
}

void PhysicsScene::chainColliders(Entity& e) {
    ColliderProxy** link = &e.colliderChain;
    for (auto& owned : e.components()) {
        Collider* c = asCollider(owned.get());
        if (!c || !c->proxy) continue;
        *link = c->proxy;
        link = &c->proxy->nextOnEntity;
    }
    *link = nullptr;
}

size_t PhysicsScene::jointCount() const {
    return static_cast<size_t>(
        std::count_if(jointProxies.begin(), jointProxies.end(), [](auto& j) { return j->constraint != nullptr; }));
}

// ---- Registration ---------------------------------------------------------------------------------------

void PhysicsScene::adoptCollider(Collider* c, bool add) {
    if (add) {
        if (c->proxy) return;
        auto p = std::make_unique<ColliderProxy>();
        p->collider = c;
        p->order = nextOrder++;
        p->object.setUserIndex(colliderRole);
        p->object.setUserPointer(p.get());
        p->object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        // Bullet leaves them alone; the scene moves them.
        p->object.setActivationState(DISABLE_SIMULATION);
        c->proxy = p.get();
        p->slot = colliderProxies.size();
        stale.push_back(p.get());
        Entity& e = c->entity();
        e.physicsWatched = 1;
        e.watchFromAbove();
        colliderProxies.push_back(std::move(p));
        chainColliders(e);
        return;
    }
    ColliderProxy* p = c->proxy;
    if (!p) return;
    if (p->object.getBroadphaseHandle()) dynamics->removeCollisionObject(&p->object);
    std::erase(stale, p);
    c->proxy = nullptr;
    chainColliders(c->entity());
    // Order among the owners does not matter: queries go through Bullet's tree.
    const size_t slot = p->slot;
    std::swap(colliderProxies[slot], colliderProxies.back());
    colliderProxies[slot]->slot = slot;
    colliderProxies.pop_back();
}

void PhysicsScene::adoptBody(Rigidbody* body, bool add) {
    // The colliders at and below the body's entity may belong to another body now.
    refreshBodies(body->entity(), add ? nullptr : body);
    if (add) {
        if (body->proxy) return;
        auto b = std::make_unique<BodyProxy>();
        b->body = body;
        body->proxy = b.get();
        bodyProxies.push_back(std::move(b));
        return;
    }
    BodyProxy* b = body->proxy;
    if (!b) return;
    for (auto& j : jointProxies)
        if (j->a == b || j->b == b) dropConstraint(*j);
    leaveWorld(*b);
    body->proxy = nullptr;
    std::erase_if(bodyProxies, [&](auto& q) { return q.get() == b; });
}

void PhysicsScene::adoptJoint(CharacterJoint* joint, bool add) {
    if (add) {
        if (joint->proxy) return;
        auto j = std::make_unique<JointProxy>();
        j->joint = joint;
        joint->proxy = j.get();
        jointProxies.push_back(std::move(j));
        return;
    }
    JointProxy* j = joint->proxy;
    if (!j) return;
    dropConstraint(*j);
    joint->proxy = nullptr;
    std::erase_if(jointProxies, [&](auto& q) { return q.get() == j; });
}

void PhysicsScene::noteMoved(Entity* e) {
    e->physicsMoved = 1;
    moved.emplace_back(e);
}

void PhysicsScene::noteShapeChanged(Collider* c) {
    ColliderProxy* p = c->proxy;
    if (!p || p->shapeStale) return;
    p->shapeStale = true;
    stale.push_back(p);
}

// ---- Keeping the query objects where their entities are -------------------------------------------------

void PhysicsScene::syncMoved() {
    // A proxy synced here may move nothing: reading positions keeps the transform caches clean, which is what
    // lets the entities above tell this one of their next move.
    for (size_t i = 0; i < moved.size(); ++i) {
        Entity* e = moved[i].get();
        if (!e) continue;
        e->physicsMoved = 0;
        for (ColliderProxy* p = e->colliderChain; p; p = p->nextOnEntity)
            if (!p->collider->isDestroyed()) syncProxy(*p);
    }
    moved.clear();
    for (size_t i = 0; i < stale.size(); ++i) syncProxy(*stale[i]);
    stale.clear();
}

void PhysicsScene::refreshBodies(Entity& e, const Rigidbody* leaving) {
    for (auto& owned : e.components()) {
        if (owned->isDestroyed()) continue;
        Collider* c = asCollider(owned.get());
        if (!c || !c->proxy) continue;
        Rigidbody* body = nullptr;
        for (Entity* up = &e; up && !body; up = up->parent())
            if (Rigidbody* found = up->get<Rigidbody>(); found && found != leaving) body = found;
        if (c->proxy->body == body) continue;
        c->proxy->body = body;
        refileGroups(*c->proxy);
        // Its pairs follow other rules now: filed again, it finds them afresh.
        noteShapeChanged(c);
    }
    for (Entity* child : e.children()) refreshBodies(*child, leaving);
}

void PhysicsScene::syncProxy(ColliderProxy& p) {
    Collider& c = *p.collider;
    // A move may be a new parent, and with it another body, whose pairs are found afresh.
    if (Rigidbody* body = c.attachedRigidbody(); body != p.body) {
        p.body = body;
        p.shapeStale = true;
        refileGroups(p);
    }
    const ColliderPlacement placement = placementOf(c);
    btTransform where;
    ShapeKey key = shapeKeyOf(c, placement, where);
    const bool inWorld = p.object.getBroadphaseHandle() != nullptr;
    if (!finite(placement.position) || !finite(placement.rotation) || !finite(placement.scale) || !finite(key.a) ||
        !std::isfinite(key.c)) {
        // Out of every query until it stands somewhere again.
        if (inWorld) dynamics->removeCollisionObject(&p.object);
        p.shapeStale = true;
        return;
    }
    auto* mesh = dynamic_cast<MeshCollider*>(&c);
    bool rebuild = !p.shape || p.shapeStale || !(key == p.key);
    if (mesh && (p.shapeStale || !meshInSync(*mesh, p.mesh.get()))) {
        p.mesh = buildMesh(*mesh);
        rebuild = true;
    }
    if (rebuild) {
        if (inWorld) dynamics->removeCollisionObject(&p.object);
        if (mesh) {
            if (p.mesh->shape)
                p.shape = std::make_unique<btScaledBvhTriangleMeshShape>(p.mesh->shape.get(), bt(key.a));
            else
                p.shape = std::make_unique<btEmptyShape>();
        } else {
            p.shape = convexShape(key);
        }
        p.key = key;
        p.shapeStale = false;
        p.object.setCollisionShape(p.shape.get());
        p.object.setWorldTransform(where);
        dynamics->addCollisionObject(&p.object, groupOf(p), maskOf(p));
    } else {
        p.object.setWorldTransform(where);
        dynamics->updateSingleAabb(&p.object);
    }
    c.worldBounds(p.min, p.max);
}

int PhysicsScene::meshTreeRaycast(const MeshCollider& m, Vec3 origin, Vec3 direction, float maxDistance,
                                  float& distance, Vec3& normal) {
    const ColliderProxy* p = m.proxy;
    if (!p || p->shapeStale || !meshInSync(m, p->mesh.get())) return -1;
    const TriangleTree& data = *p->mesh;
    const float speed = direction.length();
    if (!data.shape || speed == 0 || !(maxDistance >= 0)) return 0;
    // The tree wants an end point: no farther than past the far side of the mesh.
    const btVector3 from = bt(origin);
    const float reach = ((from - data.localCentre).length() + data.localRadius) / speed + 1;
    const float length = std::min(maxDistance, reach);
    MeshRayVisitor visitor;
    visitor.mesh = &m;
    visitor.data = &data;
    visitor.origin = origin;
    visitor.direction = direction;
    visitor.best = maxDistance;
    data.shape->performRaycast(&visitor, from, from + bt(direction) * length);
    if (!visitor.found) return 0;
    distance = visitor.best;
    normal = visitor.bestNormal;
    return 1;
}

// ---- Ray casts ------------------------------------------------------------------------------------------

bool PhysicsScene::raycast(const Ray& worldRay, float maxDistance, RaycastHit& hit) {
    syncMoved();
    RayWalk walk;
    walk.ray.origin = worldRay.origin;
    walk.ray.direction = worldRay.direction.normalized();
    if (walk.ray.direction.sqrLength() == 0 || !finite(walk.ray.origin) || !finite(walk.ray.direction) ||
        !(maxDistance >= 0))
        return false;
    walk.limit = maxDistance;
    walk.stack = &rayStack;
    // Both of the broad phase's trees: the moving objects and the ones that have stood still for a while.
    for (const btDbvt& tree : broadphase->m_sets) walk.walk(tree.m_root);
    if (!walk.found) return false;
    hit = walk.best;
    return true;
}

// ---- Bodies ---------------------------------------------------------------------------------------------

void PhysicsScene::leaveWorld(BodyProxy& b) {
    if (!b.inWorld) return;
    for (auto& j : jointProxies)
        if (j->a == &b || j->b == &b) dropConstraint(*j);
    dynamics->removeRigidBody(b.rigid.get());
    b.inWorld = false;
}

void PhysicsScene::buildBody(BodyProxy& b) {
    Rigidbody& body = *b.body;
    Entity& e = body.entity();
    btTransform bodyWorld(bt(e.rotation().normalized()), bt(e.position()));
    b.compound = std::make_unique<btCompoundShape>();
    b.parts.clear();
    const btTransform toBody = bodyWorld.inverse();
    for (const Collider* c : b.built) {
        btTransform where;
        ShapeKey key = shapeKeyOf(*c, placementOf(*c), where);
        auto shape = convexShape(key);
        if (!shape) continue;
        b.compound->addChildShape(toBody * where, shape.get());
        b.parts.push_back(std::move(shape));
    }
    const float mass = body.mass > 0 ? body.mass : 1;
    btVector3 inertia(0, 0, 0);
    if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(mass, inertia);
    if (!b.rigid) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.compound.get(), inertia);
        info.m_friction = 0.8f;
        info.m_restitution = 0.1f;
        b.rigid = std::make_unique<btRigidBody>(info);
        b.rigid->setUserIndex(bodyRole);
        b.rigid->setUserPointer(&b);
    } else {
        b.rigid->setCollisionShape(b.compound.get());
        b.rigid->setMassProps(mass, inertia);
        b.rigid->updateInertiaTensor();
        b.rigid->setAngularVelocity({0, 0, 0});
    }
    b.builtMass = body.mass;
    b.rigid->setFlags(b.rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.rigid->setWorldTransform(bodyWorld);
    b.rigid->setInterpolationWorldTransform(bodyWorld);
    b.rigid->setActivationState(DISABLE_DEACTIVATION);
    // A body with nothing solid meets nothing: it stays out of every pair.
    dynamics->addRigidBody(b.rigid.get(), bodyGroup, b.compound->getNumChildShapes() > 0 ? allGroups : 0);
    b.inWorld = true;
    ++b.generation;
    b.writtenPosition = e.position();
    b.writtenRotation = e.rotation();
}

namespace {

// The solid colliders a body carries: on its entity and on children without a body of their own, in order.
void gatherSolids(const Entity& e, const Rigidbody& body, std::vector<const Collider*>& out) {
    for (auto& owned : e.components()) {
        if (owned->isDestroyed()) continue;
        Collider* c = asCollider(owned.get());
        if (!c || c->isTrigger || !c->isActiveAndEnabled() || dynamic_cast<MeshCollider*>(c)) continue;
        out.push_back(c);
    }
    for (const Entity* child : e.children())
        if (!child->isDestroyed() && child->activeInHierarchy() && !child->get<Rigidbody>())
            gatherSolids(*child, body, out);
}

}  // namespace

void PhysicsScene::prepareBodies() {
    std::vector<const Collider*> solids;
    for (auto& owned : bodyProxies) {
        BodyProxy& b = *owned;
        Rigidbody& body = *b.body;
        const Vec3 force = body.pendingForce;
        body.pendingForce = Vec3::zero();
        if (body.isKinematic || !body.isActiveAndEnabled()) {
            leaveWorld(b);
            continue;
        }
        Entity& e = body.entity();
        if (!finite(e.position()) || !finite(e.rotation()) || !finite(body.velocity)) {
            // Nowhere to simulate it from: it waits until the game puts it somewhere.
            leaveWorld(b);
            continue;
        }
        solids.clear();
        gatherSolids(e, body, solids);
        if (!b.inWorld || solids != b.built || body.mass != b.builtMass) {
            leaveWorld(b);
            b.built = solids;
            buildBody(b);
        } else if (e.position() != b.writtenPosition || e.rotation() != b.writtenRotation) {
            // Placed by the game since the last step.
            btTransform placed(bt(e.rotation().normalized()), bt(e.position()));
            b.rigid->setWorldTransform(placed);
            b.rigid->setInterpolationWorldTransform(placed);
        }
        b.rigid->setLinearVelocity(bt(body.velocity));
        b.rigid->setGravity(body.useGravity ? bt(PhysicsSystem::gravity) : btVector3(0, 0, 0));
        if (body.mass > 0) b.rigid->applyCentralForce(bt(force));
    }
}

void PhysicsScene::writeBackBodies() {
    for (auto& owned : bodyProxies) {
        BodyProxy& b = *owned;
        if (!b.inWorld) continue;
        Rigidbody& body = *b.body;
        Entity& e = body.entity();
        const btTransform& t = b.rigid->getWorldTransform();
        body.velocity = vec(b.rigid->getLinearVelocity());
        const Vec3 position = vec(t.getOrigin());
        if (position != e.position()) e.setPosition(position);
        // A body that does not turn keeps its rotation exactly, rather than Bullet's renormalised copy.
        if (!b.rigid->getAngularVelocity().fuzzyZero()) e.setRotation(quat(t.getRotation()));
        b.writtenPosition = e.position();
        b.writtenRotation = e.rotation();
    }
}

// ---- Joints ---------------------------------------------------------------------------------------------

void PhysicsScene::dropConstraint(JointProxy& j) {
    if (!j.constraint) return;
    dynamics->removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.a = j.b = nullptr;
}

void PhysicsScene::prepareJoints() {
    for (auto& owned : jointProxies) {
        JointProxy& j = *owned;
        CharacterJoint& joint = *j.joint;
        Rigidbody* own = joint.entity().get<Rigidbody>();
        Entity* other = joint.connectedBody.get();
        Rigidbody* connected = other ? other->get<Rigidbody>() : nullptr;
        BodyProxy* a = own ? own->proxy : nullptr;
        BodyProxy* b = connected ? connected->proxy : nullptr;
        const bool usable = joint.isActiveAndEnabled() && a && b && a != b && a->inWorld && b->inWorld;
        if (!usable) {
            dropConstraint(j);
            continue;
        }
        if (j.constraint && j.a == a && j.b == b && j.generationA == a->generation && j.generationB == b->generation)
            continue;
        dropConstraint(j);
        // The joint's frame in the world: at the anchor, its x along the twist axis.
        Entity& e = joint.entity();
        const Vec3 anchor = e.localToWorld().transformPoint(joint.anchor);
        Vec3 axis = (e.rotation() * joint.axis).normalized();
        if (axis.sqrLength() == 0) axis = e.up();
        btTransform frame(shortestArcQuat(btVector3(1, 0, 0), bt(axis)), bt(anchor));
        btTransform inA = a->rigid->getWorldTransform().inverse() * frame;
        btTransform inB = b->rigid->getWorldTransform().inverse() * frame;
        auto cone = std::make_unique<btConeTwistConstraint>(*a->rigid, *b->rigid, inA, inB);
        const float swing = std::clamp(joint.swingLimit, 0.0f, 180.0f) * SIMD_RADS_PER_DEG;
        const float twist = std::clamp(joint.twistLimit, 0.0f, 180.0f) * SIMD_RADS_PER_DEG;
        cone->setLimit(swing, swing, twist);
        dynamics->addConstraint(cone.get(), true);
        j.constraint = std::move(cone);
        j.a = a;
        j.b = b;
        j.generationA = a->generation;
        j.generationB = b->generation;
    }
}

// ---- The step -------------------------------------------------------------------------------------------

void PhysicsScene::step(float seconds) {
    syncMoved();
    prepareBodies();
    prepareJoints();
    if (seconds > 0)
        dynamics->stepSimulation(seconds, 0);
    else
        broadphase->calculateOverlappingPairs(dispatcher.get());
    writeBackBodies();
    // The bodies' entities moved: their colliders follow before the overlaps are read, each finding its new
    // pairs at once.
    broadphase->m_deferedcollide = false;
    syncMoved();
    broadphase->m_deferedcollide = true;
    findOverlaps();
    sendTriggerEnters();
}

namespace {

// Any point of contact, touching included, ends the test.
struct ContactProbe : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (point.getDistance() <= touchSlack) touching = true;
        return 0;
    }
    static constexpr btScalar touchSlack = 0.001f;
};

}  // namespace

bool PhysicsScene::shapesMeet(ColliderProxy& a, ColliderProxy& b) {
    // Bullet has no test between two triangle meshes: their bounds decide.
    if (a.key.kind == meshKind && b.key.kind == meshKind) return true;
    if (!a.object.getBroadphaseHandle() || !b.object.getBroadphaseHandle()) return false;
    ContactProbe touch;
    touch.m_closestDistanceThreshold = ContactProbe::touchSlack;
    dynamics->contactPairTest(&a.object, &b.object, touch);
    return touch.touching;
}

void PhysicsScene::findOverlaps() {
    previous.clear();
    for (const Overlap& o : overlapping) previous.push_back(o.key);
    overlapping.clear();
    entered.clear();
    btOverlappingPairCache* pairs = broadphase->getOverlappingPairCache();
    const int count = pairs->getNumOverlappingPairs();
    btBroadphasePair* list = pairs->getOverlappingPairArrayPtr();
    for (int i = 0; i < count; ++i) {
        auto* oa = static_cast<btCollisionObject*>(list[i].m_pProxy0->m_clientObject);
        auto* ob = static_cast<btCollisionObject*>(list[i].m_pProxy1->m_clientObject);
        if (oa->getUserIndex() != colliderRole || ob->getUserIndex() != colliderRole) continue;
        auto* pa = static_cast<ColliderProxy*>(oa->getUserPointer());
        auto* pb = static_cast<ColliderProxy*>(ob->getUserPointer());
        Collider& a = *pa->collider;
        Collider& b = *pb->collider;
        if (!a.isTrigger && !b.isTrigger) continue;
        // Only something with a rigid body sets a trigger off, and never against its own body.
        if ((!pa->body && !pb->body) || pa->body == pb->body) continue;
        if (&a.entity() == &b.entity()) continue;
        if (!a.isActiveAndEnabled() || !b.isActiveAndEnabled()) continue;
        // Touching counts, so a flat plane can overlap anything lying on it.
        if (!(pa->min.x <= pb->max.x && pb->min.x <= pa->max.x && pa->min.y <= pb->max.y && pb->min.y <= pa->max.y &&
              pa->min.z <= pb->max.z && pb->min.z <= pa->max.z))
            continue;
        if (!shapesMeet(*pa, *pb)) continue;
        if (pa->order > pb->order) std::swap(pa, pb);
        overlapping.push_back({{pa->order, pb->order}, pa->collider, pb->collider});
    }
    // The pair list's order follows Bullet's hashing; the events follow the colliders' creation instead.
    std::sort(overlapping.begin(), overlapping.end(), [](const Overlap& x, const Overlap& y) { return x.key < y.key; });
    // `previous` is sorted: it was this list a step ago.
    auto old = previous.begin();
    for (const Overlap& o : overlapping) {
        while (old != previous.end() && *old < o.key) ++old;
        if (old != previous.end() && *old == o.key) continue;
        entered.push_back({Ref<Collider>(o.a), Ref<Collider>(o.b)});
    }
}

namespace {

void notifyEntity(Entity& e, Collider& other) {
    // Index loop with a fixed count: a handler may add components, which can move the list.
    size_t count = e.components().size();
    for (size_t i = 0; i < count && i < e.components().size(); ++i) {
        if (!e.activeInHierarchy()) return;
        Component* c = e.components()[i].get();
        if (c->isDestroyed() || !(c->componentClass().hooks & hookTrigger)) continue;
        c->onTriggerEnter(other);
    }
}

// Tells the receiver's entity, and the entity of its rigid body when that is an ancestor.
void notifyTriggerEnter(Collider& receiver, Collider& other) {
    if (!receiver.isActiveAndEnabled()) return;
    Entity& own = receiver.entity();
    Rigidbody* body = receiver.attachedRigidbody();
    Ref<Entity> bodyEntity(body && &body->entity() != &own ? &body->entity() : nullptr);
    notifyEntity(own, other);
    if (bodyEntity && receiver.isActiveAndEnabled()) notifyEntity(*bodyEntity, other);
}

}  // namespace

void PhysicsScene::sendTriggerEnters() {
    // Handlers may destroy either side; each call first checks that its receiver still exists. A destroyed
    // collider's memory lasts until the end of the frame, so it can still be handed over as the other side.
    for (const Entered& pair : entered) {
        Collider* a = pair.a.get();
        Collider* b = pair.b.get();
        if (!a || !b) continue;
        notifyTriggerEnter(*a, *b);
        if (pair.b) notifyTriggerEnter(*b, *a);
    }
    entered.clear();
}

}  // namespace crown
