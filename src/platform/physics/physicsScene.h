#pragma once
// The Bullet world behind PhysicsSystem. Every collider has a query object in it (for rays, trigger pairs and, when
// it has no body, as the solid ground bodies collide with); every simulated rigid body has a Bullet body whose
// shape gathers its solid colliders; joints are Bullet constraints between two such bodies.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/ref.h"
#include "platform/physics/physics.h"

namespace crown {

// A collider's world placement as the shapes read it.
struct ColliderPlacement {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    Vec3 toWorld(Vec3 local) const { return position + rotation * crown::scale(local, scale); }
    bool operator==(const ColliderPlacement&) const = default;
};

ColliderPlacement placementOf(const Collider& c);

// What a shape looks like in Bullet: its size fields after the entity's scale, so that a change is seen.
struct ShapeKey {
    int kind = -1;
    Vec3 a, b;
    float c = 0;
    bool operator==(const ShapeKey&) const = default;
};

// A mesh collider's triangles as Bullet holds them, with the first index of each in the collider's own list.
struct TriangleTree {
    std::vector<float> points;
    std::vector<int> indices;
    std::vector<size_t> firsts;
    const void* vertexData = nullptr;
    const void* triangleData = nullptr;
    size_t vertexCount = 0, triangleCount = 0;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btVector3 localCentre{0, 0, 0};
    float localRadius = 0;
};

struct ColliderProxy {
    Collider* collider = nullptr;
    uint64_t order = 0;  // creation order, which settles equal ray distances and the order of trigger events
    size_t slot = 0;     // where the scene keeps it
    btCollisionObject object;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<TriangleTree> mesh;
    ShapeKey key;
    Vec3 min, max;              // exact world bounds, for trigger overlaps
    Rigidbody* body = nullptr;  // the body it moves with, kept up to date as bodies come and go
    bool shapeStale = true;
    ColliderProxy* nextOnEntity = nullptr;  // the next collider's object on the same entity
};

struct BodyProxy {
    Rigidbody* body = nullptr;
    std::unique_ptr<btRigidBody> rigid;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> parts;
    // The solid colliders the compound was built from, to see when it must be built again.
    std::vector<const Collider*> built;
    bool inWorld = false;
    uint32_t generation = 0;  // counts additions to the world; joints made before one are made again
    float builtMass = 0;
    Vec3 writtenPosition;
    Quat writtenRotation;
};

struct JointProxy {
    CharacterJoint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyProxy* a = nullptr;
    BodyProxy* b = nullptr;
    uint32_t generationA = 0, generationB = 0;
};

class PhysicsScene {
public:
    explicit PhysicsScene(World& world);
    ~PhysicsScene();

    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit);
    void step(float seconds);
    void adoptCollider(Collider* c, bool add);
    void adoptBody(Rigidbody* b, bool add);
    void adoptJoint(CharacterJoint* j, bool add);
    void noteMoved(Entity* e);
    void noteShapeChanged(Collider* c);
    size_t proxyCount() const { return colliderProxies.size(); }
    size_t jointCount() const;

    // A mesh collider's ray in its unscaled space through its triangle tree: 1 for a hit, 0 for none, -1 when
    // the tree is not up to date with the mesh's lists (the caller walks every triangle then).
    struct RayVisit {
        const btDbvtNode* node;
        float at;
    };
    static int meshTreeRaycast(const MeshCollider& mesh, Vec3 origin, Vec3 direction, float maxDistance,
                               float& distance, Vec3& normal);

private:
    void syncMoved();
    void syncProxy(ColliderProxy& p);
    void refreshBodies(Entity& e, const Rigidbody* leaving);
    static void chainColliders(Entity& e);
    void prepareBodies();
    void buildBody(BodyProxy& b);
    void leaveWorld(BodyProxy& b);
    void prepareJoints();
    void dropConstraint(JointProxy& j);
    void writeBackBodies();
    void findOverlaps();
    bool shapesMeet(ColliderProxy& a, ColliderProxy& b);
    void sendTriggerEnters();

    World& world;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;

    std::vector<std::unique_ptr<ColliderProxy>> colliderProxies;
    std::vector<std::unique_ptr<BodyProxy>> bodyProxies;
    std::vector<std::unique_ptr<JointProxy>> jointProxies;
    std::vector<Ref<Entity>> moved;
    std::vector<ColliderProxy*> stale;  // created or reshaped, waiting for their first reading
    uint64_t nextOrder = 1;

    struct Key {
        uint64_t low, high;
        auto operator<=>(const Key&) const = default;
    };
    struct Overlap {
        Key key;
        Collider* a;
        Collider* b;
    };
    // Weak, so a pair whose collider was destroyed reads empty instead of dangling.
    struct Entered {
        Ref<Collider> a, b;
    };
    std::vector<Overlap> overlapping;
    std::vector<Key> previous;
    std::vector<Entered> entered;
    // The ray walk's stack of tree nodes, kept to avoid allocating for every ray.
    std::vector<RayVisit> rayStack;
};

}  // namespace crown
