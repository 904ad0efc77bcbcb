#pragma once
// Colliders, ray casts, trigger enter events and simple rigid bodies.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/math/vec.h"

namespace crown {

class World;
class Entity;
class Rigidbody;

struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};  // unit length
    Vec3 point(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
    Entity* entity = nullptr;
    class Collider* collider = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0;
};

// Base of the collider shapes. Shapes are given in the entity's local space and follow its transform.
class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center{0, 0, 0};

    void awake() override;
    void onDestroy() override;
    // The rigid body this collider moves with: on its entity or the nearest ancestor; null when none.
    Rigidbody* attachedRigidbody() const;
    // The nearest hit of the ray within `maxDistance`, in world space. A ray that starts inside a solid
    // shape (box, sphere, capsule) does not hit it.
    virtual bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const = 0;
    // World-space bounds, for trigger overlap tests.
    virtual void worldBounds(Vec3& minOut, Vec3& maxOut) const = 0;
};

class BoxCollider : public Collider {
    CROWN_COMPONENT(BoxCollider)
public:
    Vec3 size{1, 1, 1};
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
    void worldBounds(Vec3& minOut, Vec3& maxOut) const override;
};

class SphereCollider : public Collider {
    CROWN_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
    void worldBounds(Vec3& minOut, Vec3& maxOut) const override;
};

// A capsule along its local axis `direction` (0 x, 1 y, 2 z); `height` includes both caps.
class CapsuleCollider : public Collider {
    CROWN_COMPONENT(CapsuleCollider)
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
    void worldBounds(Vec3& minOut, Vec3& maxOut) const override;
};

// A flat rectangle in the local x-z plane facing +y, `size` wide and deep; hit from either side.
class PlaneCollider : public Collider {
    CROWN_COMPONENT(PlaneCollider)
public:
    Vec2 size{10, 10};
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
    void worldBounds(Vec3& minOut, Vec3& maxOut) const override;
};

// A triangle mesh in the entity's local space, hit from either side: the ground a generated terrain feeds in
// code. `triangles` holds three vertex indices per triangle; triangles naming a missing vertex are skipped.
class MeshCollider : public Collider {
    CROWN_COMPONENT(MeshCollider)
public:
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
    void worldBounds(Vec3& minOut, Vec3& maxOut) const override;
    // The vertices placed in world space, in their order.
    void worldVertices(std::vector<Vec3>& out) const;
};

class Rigidbody : public Component {
    CROWN_COMPONENT(Rigidbody)
public:
    Vec3 velocity{0, 0, 0};
    float mass = 1;
    bool useGravity = true;
    bool isKinematic = false;
    // A force for the next physics step only.
    void addForce(Vec3 force) { pendingForce += force; }
    Vec3 pendingForce{0, 0, 0};

    void awake() override;
    void onDestroy() override;
};

class PhysicsSystem {
public:
    explicit PhysicsSystem(World& world) : world(world) {}
    // The first collider hit along the ray (triggers included), active entities only.
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;
    // One physics step: rigid bodies move, then trigger enter events fire for new overlaps.
    void step(float seconds);
    // Rigid bodies register while they are awake.
    void adoptBody(Rigidbody* body, bool add);

    static constexpr Vec3 gravity{0, -9.81f, 0};

private:
    struct Candidate {
        Collider* collider;
        Rigidbody* body;
        Vec3 min, max;
    };
    struct Key {
        const Collider* a;
        const Collider* b;
        bool operator==(const Key&) const = default;
    };
    // Weak, so a pair whose collider was destroyed reads empty instead of dangling.
    struct Pair {
        Ref<Collider> a;
        Ref<Collider> b;
    };

    void integrateBodies(float seconds);
    void findOverlaps();
    void sendTriggerEnters();

    World& world;
    std::vector<Rigidbody*> bodies;
    std::vector<Pair> overlapping;
    // Scratch lists, kept to avoid allocating every step.
    std::vector<Candidate> candidates;
    std::vector<Key> previous;
    std::vector<Pair> entered;
};

void registerPhysicsComponents();

}  // namespace crown
