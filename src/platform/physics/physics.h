#pragma once
// Colliders, ray casts, trigger enter events, rigid bodies and joints. The engine runs them on a Bullet world
// kept out of this header, so that nothing including it sees the library.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/math/vec.h"

namespace crown {

class World;
class Entity;
class Rigidbody;
class CharacterJoint;
struct ColliderProxy;
struct BodyProxy;
struct JointProxy;
class PhysicsScene;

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

// Base of the collider shapes. Shapes are given in the entity's local space and follow its transform. The
// physics world reads a shape's fields when the collider is created and whenever its entity moves; a change to
// them at rest takes effect after shapeChanged().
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
    // World-space bounds: a trigger overlap starts with them.
    virtual void worldBounds(Vec3& minOut, Vec3& maxOut) const = 0;
    // The shape's fields changed while its entity stood still.
    void shapeChanged();

private:
    friend class PhysicsScene;
    ColliderProxy* proxy = nullptr;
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

// A triangle mesh in the entity's local space, hit from either side: the ground and the castle parts. It never
// moves with a simulated body. `triangles` holds three vertex indices per triangle; triangles naming a missing
// vertex are skipped. A scene gives the mesh either as `vertices` and `triangles`, or as a height grid: `heights`
// row after row (`heightColumns` to a row, at least two rows), `cellSize` metres apart in x and z, centred on the
// entity; the grid is turned into vertices and triangles when the collider is created and has none.
// Code that edits the lists in place afterwards calls shapeChanged().
class MeshCollider : public Collider {
    CROWN_COMPONENT(MeshCollider)
public:
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    std::vector<float> heights;
    int heightColumns = 0;
    float cellSize = 1;

    void awake() override;
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
    void worldBounds(Vec3& minOut, Vec3& maxOut) const override;
    // The vertices placed in world space, in their order.
    void worldVertices(std::vector<Vec3>& out) const;
    // Fills `vertices` and `triangles` from the height grid; false (and nothing changed) for a grid that does not
    // fit together, with the reason in `problem`.
    bool buildFromHeights(std::string* problem = nullptr);
    // The exact hit test of one triangle (by its first index in `triangles`), in the collider's unscaled space.
    bool hitTriangle(size_t first, Vec3 origin, Vec3 direction, float& distance, Vec3& normal) const;
};

// A body moved by the physics world: gravity, its velocity, a force for one step, and collisions of its solid
// colliders (on its entity and on children without a body of their own) with the solid colliders that have no
// body and with other simulated bodies. A kinematic body moves only with its entity and pushes nothing; both kinds
// set triggers off.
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

private:
    friend class PhysicsScene;
    BodyProxy* proxy = nullptr;
};

// Holds its entity's body to the body of `connectedBody` at `anchor` (in this entity's space), as a shoulder or a
// knee: the connected part may swing up to `swingLimit` degrees away from `axis` (in this entity's space) and
// twist about it up to `twistLimit` degrees. The two bodies do not collide with each other. The joint works while
// both bodies are simulated; with no connected body it does nothing.
class CharacterJoint : public Component {
    CROWN_COMPONENT(CharacterJoint)
public:
    Ref<Entity> connectedBody;
    Vec3 anchor{0, 0, 0};
    Vec3 axis{0, 1, 0};
    float swingLimit = 45;
    float twistLimit = 20;

    void awake() override;
    void onDestroy() override;

private:
    friend class PhysicsScene;
    JointProxy* proxy = nullptr;
};

class PhysicsSystem {
public:
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem();
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // The first collider hit along the ray (triggers included), active entities only; of equal distances the
    // collider created first.
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;
    // One physics step: rigid bodies move, then trigger enter events fire for new overlaps (the shapes themselves
    // meet or touch; two meshes by their bounds), ordered by the creation of the colliders of each pair (the
    // earlier one's, then the later one's).
    void step(float seconds);

    // Components register while they are awake.
    void adoptBody(Rigidbody* body, bool add);
    void adoptCollider(Collider* collider, bool add);
    void adoptJoint(CharacterJoint* joint, bool add);
    // An entity carrying a collider moved (its transform or one above it changed).
    void noteMoved(Entity* entity);
    // The collider's shape is read again before the next query.
    void noteShapeChanged(Collider* collider);
    // What the world holds, for tests and benchmarks.
    size_t proxyCount() const;
    size_t jointCount() const;

    static constexpr Vec3 gravity{0, -9.81f, 0};

private:
    std::unique_ptr<PhysicsScene> scene;
};

void registerPhysicsComponents();

}  // namespace crown
