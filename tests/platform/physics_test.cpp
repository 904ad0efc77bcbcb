// Ray casts, trigger enter events, rigid bodies and camera rays in a small world.
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/scene/assets.h"

namespace crown {

// Records the trigger enter events its entity hears; optionally destroys or grows things from inside them.
class PhysicsTriggerProbe : public Component {
    CROWN_COMPONENT(PhysicsTriggerProbe)
public:
    // Names of the other entities in order of arrival. It goes away with the probe, so tests that
    // destroy a probe read the journal instead.
    std::vector<std::string> heard;
    // Outlives the probe: "receiver<-other" for each event.
    std::vector<std::string>* journal = nullptr;
    // The three flags below act inside the event itself, while the physics step is still handing
    // out enters.
    bool destroyOther = false;
    bool destroySelf = false;
    bool addColliderOnEnter = false;

    // Recording comes first, so an event is noted even when the same call destroys one of the two
    // sides. The collider is added before any destruction, while the probe's entity is still
    // whole.
    void onTriggerEnter(Collider& other) override {
        heard.push_back(other.entity().name());
        if (journal) journal->push_back(entity().name() + "<-" + other.entity().name());
        // The new sphere is a trigger on the probe's own entity, so it would overlap the same
        // neighbours if the running step took it in.
        if (addColliderOnEnter) entity().add<SphereCollider>()->isTrigger = true;
        if (destroyOther) world().destroy(&other.entity());
        if (destroySelf) world().destroy(&entity());
    }
};

// The probe exposes no fields by name; tests set its members directly.
void PhysicsTriggerProbe::declare(ClassBuilder<PhysicsTriggerProbe>&) {}

namespace {

constexpr float tolerance = 1e-4f;

// Compares axis by axis, so the tolerance bounds each component and not the length of the
// difference.
void expectNear(Vec3 actual, Vec3 expected, float tol = tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tol) << "x";
    EXPECT_NEAR(actual.y, expected.y, tol) << "y";
    EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

// Gives each test a fresh world, so entities and overlap pairs never carry over from one test to
// another.
class PhysicsWorld : public ::testing::Test {
protected:
    // Declared before the world, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the assets outlive the world. These tests load nothing from the
    // folder.
    Assets assets{(std::filesystem::temp_directory_path() / "crown-physics-test-no-assets").string()};
    World world{assets};

    // Creates a root entity, so position, turn in degrees and scale are also its world values
    // until a test gives it a parent.
    Entity* place(const char* name, Vec3 position, Vec3 euler = {}, Vec3 scl = Vec3::one()) {
        Entity* e = world.createEntity(name);
        e->setPosition(position);
        e->setEulerAngles(euler);
        e->setLocalScale(scl);
        return e;
    }
    // The scale stays at one, so the radius is the world radius: two default spheres overlap once
    // their centres are less than 1 m apart.
    Entity* sphereAt(const char* name, Vec3 position, float radius = 0.5f) {
        Entity* e = place(name, position);
        e->add<SphereCollider>()->radius = radius;
        return e;
    }
    // One frame holding exactly one physics step.
    void physicsSteps(int steps) {
        for (int i = 0; i < steps; ++i) world.runFrame(world.time.fixedDeltaTime);
    }
};

// ---- Ray casts against each shape ----------------------------------------------------------------------

// A miss has no distance or normal; `maxDistance` defaults to far beyond every shape.
struct RayCase {
    // Names both the entity and the trace, so a failure in the table shows which row it came from.
    const char* name;
    // Adds one collider with its local settings. The test applies position, turn and scale
    // beforehand, so the shape has to combine them itself.
    void (*build)(Entity&);
    Vec3 position, euler, scale;
    Vec3 origin, direction;
    // When false, the distance and normal of the row are not compared.
    bool hits;
    float distance = 0;
    Vec3 normal{};
    float maxDistance = 1000;
};

constexpr float far = 1000;
// The sine and cosine of 45 degrees, which is also the distance from the centre of a unit box to
// its vertical edge.
constexpr float r2 = 0.70710678f;
// A box turned 45 degrees shows a corner; 0.2 m off its axis the face is that much nearer than the corner.
constexpr float slanted = 5 - (r2 - 0.2f);
constexpr Vec3 one{1, 1, 1};
constexpr Vec3 up{0, 1, 0}, down{0, -1, 0}, ahead{0, 0, 1}, back{0, 0, -1};

// The default box is 1 m wide and centred, so at z = 5 its front face is met at 5 - 0.5 = 4.5.
void unitBox(Entity& e) {
    e.add<BoxCollider>();
}
// The centre moves forward by half the depth, so the box runs from local z 0 to 1. Scaled by 4 at
// z = 10 it covers 10 to 14 and is hit at 10; scaling the size but not the centre would give 8.5.
void offsetBox(Entity& e) {
    e.add<BoxCollider>()->center = {0, 0, 0.5f};
}
// The default radius is 0.5. Under scale (1, -3, 2) the largest magnitude, 3, counts, so the
// radius is 1.5 and the hit from the origin comes at 10 - 1.5 = 8.5.
void halfSphere(Entity& e) {
    e.add<SphereCollider>();
}
// For the glancing ray at height 0.6 the half chord is sqrt(1 - 0.36) = 0.8. A start at z = -5
// therefore meets the sphere at z = -0.8, after 4.2, with normal (0, 0.6, -0.8).
void unitSphere(Entity& e) {
    e.add<SphereCollider>()->radius = 1;
}
// Scale 2 and a turn of 90 degrees carry the local centre (0, 0, -1) to 2 m on the negative x
// side. The radius becomes 1, so a ray along x = -2 towards z = 10 hits at 9.
void offsetSphere(Entity& e) {
    e.add<SphereCollider>()->center = {0, 0, -1};
}
// Stands along y with its top 1 m above the centre. A y scale of 2 raises the top to 2 m. An x
// scale of 3 widens the radius to 1.5, more than half the height, so the capsule becomes a sphere
// with its top at 1.5 m.
void upCapsule(Entity& e) {
    e.add<CapsuleCollider>();
}
void longZCapsule(Entity& e) {
    auto* c = e.add<CapsuleCollider>();
    c->direction = 2;
    c->height = 4;
}
// A bounded, two-sided sheet: x = 6 lies past its edge at scale 1 and inside it at scale 2, and a
// ray from below gets a normal pointing down.
void plane(Entity& e) {
    e.add<PlaneCollider>();
}

// Expected values are worked out by hand in world space. Normals face the side the ray comes from,
// and a solid shape is not hit from inside. For the turned box, the edge is 0.7071 nearer than the
// centre and the face recedes by 0.2 at x = 0.2, so the distance is 5 - 0.5071 = 4.4929. The two
// maximum distance rows stop 0.1 short of the surface.
const RayCase rayCases[] = {
    {"BoxFace", unitBox, {0, 0, 5}, {}, one, {0, 0, 0}, ahead, true, 4.5f, back},
    {"BoxUnnormalisedDirection", unitBox, {0, 0, 5}, {}, one, {0, 0, 0}, {0, 0, 8}, true, 4.5f, back},
    {"BoxTurnedSlantsItsFace", unitBox, {0, 0, 5}, {0, 45, 0}, one, {0.2f, 0, 0}, ahead, true, slanted, {r2, 0, -r2}},
    {"BoxScaledCentreAndDepth", offsetBox, {0, 0, 10}, {}, {1, 1, 4}, {0, 0, 0}, ahead, true, 10, back},
    {"BoxPitchedMapsDepthToHeight", unitBox, {0, 5, 0}, {90, 0, 0}, {2, 1, 3}, {0, 0, 0}, up, true, 3.5f, down},
    {"BoxMissedBeside", unitBox, {0, 0, 5}, {}, one, {0.6f, 0, 0}, ahead, false},
    {"BoxWidenedByScale", unitBox, {0, 0, 5}, {}, {2, 1, 1}, {0.6f, 0, 0}, ahead, true, 4.5f, back},
    {"BoxFromBehindSeesBackFace", unitBox, {0, 0, 5}, {}, one, {0, 0, 9}, back, true, 3.5f, ahead},
    {"BoxFromInsideIsNotHit", unitBox, {0, 0, 0}, {}, one, {0, 0, 0}, ahead, false},
    {"BoxBehindTheRay", unitBox, {0, 0, -5}, {}, one, {0, 0, 0}, ahead, false},
    {"BoxBeyondMaxDistance", unitBox, {0, 0, 5}, {}, one, {0, 0, 0}, ahead, false, 0, {}, 4.4f},
    {"BoxMirroredByNegativeScale", unitBox, {0, 0, 5}, {}, {1, 1, -2}, {0, 0, 0}, ahead, true, 4, back},
    {"SphereFront", halfSphere, {0, 0, 10}, {}, one, {0, 0, 0}, ahead, true, 9.5f, back},
    {"SphereRadiusTakesLargestScale", halfSphere, {0, 0, 10}, {}, {1, -3, 2}, {0, 0, 0}, ahead, true, 8.5f, back},
    {"SphereCentreTurnsAndScales", offsetSphere, {0, 0, 10}, {0, 90, 0}, {2, 2, 2}, {-2, 0, 0}, ahead, true, 9, back},
    {"SphereGlancing", unitSphere, {0, 0, 0}, {}, one, {0, 0.6f, -5}, ahead, true, 4.2f, {0, 0.6f, -0.8f}},
    {"SphereFromInsideIsNotHit", unitSphere, {0, 0, 0}, {}, one, {0, 0.2f, 0}, ahead, false},
    {"SphereMissed", unitSphere, {0, 0, 0}, {}, one, {0, 1.01f, -5}, ahead, false},
    {"CapsuleSide", upCapsule, {0, 0, 5}, {}, one, {0, 0, 0}, ahead, true, 4.5f, back},
    {"CapsuleTopCap", upCapsule, {0, 0, 5}, {}, one, {0, 5, 5}, down, true, 4, up},
    {"CapsuleHeightTakesAxisScale", upCapsule, {0, 0, 5}, {}, {1, 2, 1}, {0, 5, 5}, down, true, 3, up},
    {"CapsuleWideBecomesSphere", upCapsule, {0, 0, 5}, {}, {3, 1, 1}, {0, 5, 5}, down, true, 3.5f, up},
    {"CapsuleWideSide", upCapsule, {0, 0, 5}, {}, {3, 1, 1}, {0, 0, 0}, ahead, true, 3.5f, back},
    {"CapsuleAlongZTurnedToX", longZCapsule, {0, 0, 5}, {0, 90, 0}, one, {10, 0, 5}, {-1, 0, 0}, true, 8, {1, 0, 0}},
    {"CapsuleCapFromAbove", longZCapsule, {0, 0, 5}, {0, 90, 0}, one, {1.8f, 5, 5}, down, true, 4.6f, {0.6f, 0.8f, 0}},
    {"CapsuleMissedPastTheEnd", longZCapsule, {0, 0, 5}, {0, 90, 0}, one, {2.1f, 5, 5}, down, false},
    {"CapsuleFromInsideIsNotHit", upCapsule, {0, 0, 0}, {}, one, {0, 0.7f, 0}, {1, 0, 0}, false},
    {"PlaneFromAbove", plane, {0, 0, 0}, {}, one, {0, 5, 0}, down, true, 5, up},
    {"PlaneFromBelow", plane, {0, 0, 0}, {}, one, {0, -5, 0}, up, true, 5, down},
    {"PlaneMissedPastItsEdge", plane, {0, 0, 0}, {}, one, {6, 5, 0}, down, false},
    {"PlaneWidenedByXScale", plane, {0, 0, 0}, {}, {2, 1, 1}, {6, 5, 0}, down, true, 5, up},
    {"PlaneDepthNotWidenedByXScale", plane, {0, 0, 0}, {}, {2, 1, 1}, {0, 5, 8}, down, false},
    {"PlaneTurnedWidthRunsAlongZ", plane, {0, 0, 0}, {0, 90, 0}, {2, 1, 1}, {0, 5, 8}, down, true, 5, up},
    {"PlaneStoodUpFacesTheRay", plane, {0, 0, 5}, {90, 0, 0}, one, {0, 0, 0}, ahead, true, 5, back},
    {"PlaneParallelRayMisses", plane, {0, 0, 0}, {}, one, {-10, 0, 0}, {1, 0, 0}, false},
    {"PlaneBeyondMaxDistance", plane, {0, 0, 0}, {}, one, {0, 5, 0}, down, false, 0, {}, 4.9f},
};

// Runs each row alone in the world, so the world's nearest hit and the collider's own answer must
// agree.
TEST_F(PhysicsWorld, RayHitsEachShapeWithItsTurnAndScale) {
    for (const RayCase& c : rayCases) {
        SCOPED_TRACE(c.name);
        Entity* e = place(c.name, c.position, c.euler, c.scale);
        c.build(*e);
        // A row builds one collider of one kind, so the first lookup that succeeds is the shape
        // under test.
        const Collider* collider = e->get<BoxCollider>();
        if (!collider) collider = e->get<SphereCollider>();
        if (!collider) collider = e->get<CapsuleCollider>();
        if (!collider) collider = e->get<PlaneCollider>();
        ASSERT_NE(collider, nullptr);

        Ray ray{c.origin, c.direction};
        RaycastHit own, nearest;
        // The collider is asked directly and through the world: if only the second answer is
        // wrong, the fault lies in the world's search and not in the shape's maths.
        bool ownHit = collider->raycast(ray, c.maxDistance, own);
        bool worldHit = world.raycast(ray, c.maxDistance, nearest);
        EXPECT_EQ(ownHit, c.hits);
        EXPECT_EQ(worldHit, c.hits);
        // The hit records are compared only after both casts succeed; after a miss they hold no
        // result to check.
        if (c.hits && ownHit && worldHit) {
            EXPECT_NEAR(own.distance, c.distance, tolerance);
            expectNear(own.normal, c.normal);
            // Distance is in metres whatever the length of the direction, so a direction of (0, 0,
            // 8) still gives 4.5 and a point at z = 4.5.
            expectNear(own.point, c.origin + c.direction.normalized() * c.distance);
            EXPECT_EQ(own.entity, e);
            EXPECT_EQ(own.collider, collider);
            EXPECT_EQ(nearest.entity, e);
            EXPECT_NEAR(nearest.distance, c.distance, tolerance);
        }
        // The frame completes the destruction, so the shape cannot stand in the way of the next
        // row's ray.
        world.destroy(e);
        world.runFrame(1 / 60.f);
    }
}

// The child box covers x from -2.5 to -1.5 in world space and its front face is at z = 9.5. The
// second ray, at x = 0, passes beside it and would hit only if the parent's turn or scale were
// ignored.
TEST_F(PhysicsWorld, RayHitsShapesOfAChildThroughItsParentsTransform) {
    Entity* parent = place("parent", {0, 0, 10}, {0, 90, 0}, {2, 2, 2});
    Entity* child = world.createEntity("child");
    // With false the child keeps its local pose, so it takes on the parent's turn and scale
    // instead of being compensated for them.
    child->setParent(parent, false);
    child->setLocalPosition({0, 0, -1});                   // world (-2, 0, 10)
    child->add<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};  // 1 m wide after the parent's scale
    RaycastHit hit;
    ASSERT_TRUE(world.raycast({{-2, 0, 0}, {0, 0, 1}}, far, hit));
    EXPECT_EQ(hit.entity, child);
    EXPECT_NEAR(hit.distance, 9.5f, tolerance);
    EXPECT_FALSE(world.raycast({{0, 0, 0}, {0, 0, 1}}, far, hit));
}

// Casting from several starts shows that the order follows distance along the ray, not the order
// of creation: the far sphere is made first and must still lose to the near one.
TEST_F(PhysicsWorld, RaycastReturnsTheNearestOfSeveral) {
    Entity* farSphere = sphereAt("far", {0, 0, 20});
    Entity* nearSphere = sphereAt("near", {0, 0, 5});
    // Closest to the first ray's origin in space, but 3 m off its line, so it must not be picked.
    sphereAt("aside", {3, 0, 2});
    Entity* box = place("box", {0, 0, 10});
    box->add<BoxCollider>();
    RaycastHit hit;
    ASSERT_TRUE(world.raycast({{0, 0, 0}, {0, 0, 1}}, far, hit));
    EXPECT_EQ(hit.entity, nearSphere);
    EXPECT_NEAR(hit.distance, 4.5f, tolerance);
    ASSERT_TRUE(world.raycast({{0, 0, 30}, {0, 0, -1}}, far, hit));
    EXPECT_EQ(hit.entity, farSphere);
    ASSERT_TRUE(world.raycast({{0, 0, 15}, {0, 0, -1}}, far, hit));
    EXPECT_EQ(hit.entity, box);
    // The box face at z = 10.5 is 4.5 m away, just beyond the limit of 4.
    EXPECT_FALSE(world.raycast({{0, 0, 15}, {0, 0, -1}}, 4, hit));
}

// The spheres stand in a row 2 m apart with the one valid target last, so any excluded collider
// that still counted would be hit before it.
TEST_F(PhysicsWorld, InactiveDisabledAndDestroyedCollidersAreNeverHit) {
    Entity* inactive = sphereAt("inactive", {0, 0, 2});
    Entity* disabled = sphereAt("disabled", {0, 0, 4});
    Entity* parent = world.createEntity("parent");
    Entity* underInactive = sphereAt("underInactive", {0, 0, 6});
    underInactive->setParent(parent);
    Entity* destroyed = sphereAt("destroyed", {0, 0, 8});
    Entity* target = sphereAt("target", {0, 0, 10});
    inactive->setActive(false);
    disabled->get<SphereCollider>()->setEnabled(false);
    parent->setActive(false);
    // The entity still occupies memory until the next frame, yet rays must pass through it from
    // this point on. The test checks both before and after that frame.
    world.destroy(destroyed);

    Ray ray{{0, 0, 0}, {0, 0, 1}};
    RaycastHit hit;
    ASSERT_TRUE(world.raycast(ray, far, hit));
    EXPECT_EQ(hit.entity, target);
    world.runFrame(1 / 60.f);  // the destroyed entity's memory goes here
    ASSERT_TRUE(world.raycast(ray, far, hit));
    EXPECT_EQ(hit.entity, target);

    // The colliders come back from the farthest to the nearest, so each one in turn becomes the
    // new nearest hit and proves its own return.
    parent->setActive(true);
    ASSERT_TRUE(world.raycast(ray, far, hit));
    EXPECT_EQ(hit.entity, underInactive);
    disabled->get<SphereCollider>()->setEnabled(true);
    ASSERT_TRUE(world.raycast(ray, far, hit));
    EXPECT_EQ(hit.entity, disabled);
    inactive->setActive(true);
    ASSERT_TRUE(world.raycast(ray, far, hit));
    EXPECT_EQ(hit.entity, inactive);
}

// The collider is added while its entity is inactive, so activation alone has to bring it into the
// world's searches, at the position set in the meantime.
TEST_F(PhysicsWorld, ColliderAddedToAnInactiveEntityCountsOnceActivated) {
    Entity* e = world.createEntity("late");
    e->setActive(false);
    e->setPosition({0, 0, 5});
    e->add<SphereCollider>();
    RaycastHit hit;
    EXPECT_FALSE(world.raycast({{0, 0, 0}, {0, 0, 1}}, far, hit));
    e->setActive(true);
    EXPECT_TRUE(world.raycast({{0, 0, 0}, {0, 0, 1}}, far, hit));
}

// ---- Declarations --------------------------------------------------------------------------------------

struct FieldCase {
    const char* className;
    const char* field;
    FieldType type;
};

const FieldCase fieldCases[] = {
    {"BoxCollider", "isTrigger", FieldType::Bool},     {"BoxCollider", "center", FieldType::Vec3},
    {"BoxCollider", "size", FieldType::Vec3},          {"SphereCollider", "isTrigger", FieldType::Bool},
    {"SphereCollider", "center", FieldType::Vec3},     {"SphereCollider", "radius", FieldType::Float},
    {"CapsuleCollider", "isTrigger", FieldType::Bool}, {"CapsuleCollider", "center", FieldType::Vec3},
    {"CapsuleCollider", "radius", FieldType::Float},   {"CapsuleCollider", "height", FieldType::Float},
    {"CapsuleCollider", "direction", FieldType::Int},  {"PlaneCollider", "isTrigger", FieldType::Bool},
    {"PlaneCollider", "center", FieldType::Vec3},      {"PlaneCollider", "size", FieldType::Vec2},
    {"Rigidbody", "velocity", FieldType::Vec3},        {"Rigidbody", "mass", FieldType::Float},
    {"Rigidbody", "useGravity", FieldType::Bool},      {"Rigidbody", "isKinematic", FieldType::Bool},
};

// Looks up classes and fields by text, as code without the C++ types would. A renamed field or a
// changed type fails here even though everything still compiles.
TEST_F(PhysicsWorld, ComponentsDeclareTheirFields) {
    registerPhysicsComponents();
    for (const FieldCase& c : fieldCases) {
        SCOPED_TRACE(std::string(c.className) + "." + c.field);
        const ComponentClass* cls = Registry::instance().find(c.className);
        ASSERT_NE(cls, nullptr);
        const FieldInfo* info = cls->field(c.field);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->type, c.type);
    }
}

TEST_F(PhysicsWorld, BaseFieldsWriteTheRightMember) {
    Entity* e = world.createEntity("fields");
    auto* capsule = e->add<CapsuleCollider>();
    // Each field yields an untyped address inside the given object, so the casts below must match
    // the declared types. Writing through the address and reading the member shows that the
    // offsets hold in the derived collider, for shared fields as well as for its own radius.
    const ComponentClass& cls = capsule->componentClass();
    *static_cast<bool*>(cls.field("isTrigger")->in(capsule)) = true;
    *static_cast<Vec3*>(cls.field("center")->in(capsule)) = {1, 2, 3};
    *static_cast<float*>(cls.field("radius")->in(capsule)) = 0.25f;
    EXPECT_TRUE(capsule->isTrigger);
    EXPECT_EQ(capsule->center, (Vec3{1, 2, 3}));
    EXPECT_EQ(capsule->radius, 0.25f);
}

// ---- Rigid bodies --------------------------------------------------------------------------------------

TEST_F(PhysicsWorld, RigidBodiesIntegrateGravityForceAndVelocity) {
    const float dt = world.time.fixedDeltaTime;
    Entity* falling = place("falling", {0, 10, 0});
    auto* fallingBody = falling->add<Rigidbody>();
    Entity* pushed = place("pushed", {0, 0, 0});
    auto* pushedBody = pushed->add<Rigidbody>();
    pushedBody->useGravity = false;
    pushedBody->mass = 2;
    // The force gathers until the next step, which turns it into 10 / 2 = 5 m/s2 for that step.
    pushedBody->addForce({10, 0, 0});
    Entity* kinematic = place("kinematic", {5, 5, 5});
    auto* kinematicBody = kinematic->add<Rigidbody>();
    // A kinematic body moves only when its entity is placed, so neither the velocity nor the force
    // below may shift it.
    kinematicBody->isKinematic = true;
    kinematicBody->velocity = {1, 0, 0};
    kinematicBody->addForce({100, 0, 0});
    Entity* idle = place("idle", {1, 2, 3});
    idle->add<Rigidbody>()->setEnabled(false);

    physicsSteps(1);
    // Velocity is updated before position, and the position uses the new velocity. With a step of
    // 0.02 s the speed becomes -0.1962 and the height drops by 0.003924; moving first would leave
    // the body at 10.
    expectNear(fallingBody->velocity, {0, -9.81f * dt, 0});
    expectNear(falling->position(), {0, 10 - 9.81f * dt * dt, 0});
    expectNear(pushedBody->velocity, {10 / 2.0f * dt, 0, 0});
    expectNear(pushed->position(), {10 / 2.0f * dt * dt, 0, 0});
    expectNear(kinematic->position(), {5, 5, 5});
    // The kinematic body's force is dropped as well, so it cannot pile up and act later.
    expectNear(kinematicBody->pendingForce, {0, 0, 0});
    expectNear(idle->position(), {1, 2, 3});

    // The force lasted one step only: the velocity holds from here on.
    physicsSteps(1);
    // Without a force the speed stays at 0.1 m/s, so the second step adds another 0.002 m, for
    // 0.004 m in total.
    expectNear(pushedBody->velocity, {10 / 2.0f * dt, 0, 0});
    expectNear(pushed->position(), {2 * 10 / 2.0f * dt * dt, 0, 0});
    expectNear(fallingBody->velocity, {0, -9.81f * 2 * dt, 0});
}

TEST_F(PhysicsWorld, TimeScaleZeroStopsBodies) {
    Entity* e = place("body", {0, 0, 0});
    e->add<Rigidbody>()->velocity = {1, 0, 0};
    // At normal speed the ten frames would carry the body about 0.17 m along x, besides its fall;
    // with scaled time at zero no movement may build up.
    world.time.timeScale = 0;
    for (int i = 0; i < 10; ++i) world.runFrame(1 / 60.f);
    expectNear(e->position(), {0, 0, 0});
}

// ---- Trigger enter -------------------------------------------------------------------------------------

class PhysicsTrigger : public PhysicsWorld {
protected:
    // Sets up a bodiless trigger at the origin and a solid sphere with a body 10 m away. Both have
    // radius 0.5, so they overlap when the centres are less than 1 m apart.
    void SetUp() override {
        zone = sphereAt("zone", {0, 0, 0});
        zone->get<SphereCollider>()->isTrigger = true;
        zoneProbe = zone->add<PhysicsTriggerProbe>();
        mover = sphereAt("mover", {10, 0, 0});
        moverBody = mover->add<Rigidbody>();
        // Kinematic, so tests can place the mover by hand and gravity does not pull it away
        // between steps.
        moverBody->isKinematic = true;
        moverProbe = mover->add<PhysicsTriggerProbe>();
    }
    Entity* zone = nullptr;
    Entity* mover = nullptr;
    Rigidbody* moverBody = nullptr;
    PhysicsTriggerProbe* zoneProbe = nullptr;
    PhysicsTriggerProbe* moverProbe = nullptr;
};

// An enter marks the change from apart to overlapping: moving from 0.8 to 0.5 stays inside and is
// silent, while leaving and returning counts again.
TEST_F(PhysicsTrigger, EnterFiresOncePerNewOverlapOnBothSides) {
    physicsSteps(2);
    EXPECT_TRUE(zoneProbe->heard.empty());
    mover->setPosition({0.8f, 0, 0});
    physicsSteps(1);
    EXPECT_EQ(zoneProbe->heard, std::vector<std::string>{"mover"});
    EXPECT_EQ(moverProbe->heard, std::vector<std::string>{"zone"});
    mover->setPosition({0.5f, 0, 0});
    physicsSteps(5);
    EXPECT_EQ(zoneProbe->heard.size(), 1u);
    mover->setPosition({10, 0, 0});
    // This step has to see the two apart. Without it the return would look like one unbroken
    // overlap and fire nothing.
    physicsSteps(1);
    mover->setPosition({0, 0, 0});
    physicsSteps(1);
    EXPECT_EQ(zoneProbe->heard.size(), 2u);
    EXPECT_EQ(moverProbe->heard.size(), 2u);
}

TEST_F(PhysicsTrigger, MovingBodyEntersByItsOwnVelocity) {
    moverBody->isKinematic = false;
    moverBody->useGravity = false;
    moverBody->velocity = {-20, 0, 0};  // 0.4 m a step: first overlaps on the 23rd step
    // After 22 steps the mover is at 10 - 8.8 = 1.2, still clear of the zone; the next step takes
    // it to 0.8, inside the 1 m reach. The last three steps end at -0.4, still overlapping, so no
    // second event comes.
    physicsSteps(22);
    EXPECT_TRUE(zoneProbe->heard.empty());
    physicsSteps(1);
    EXPECT_EQ(zoneProbe->heard.size(), 1u);
    physicsSteps(3);
    EXPECT_EQ(zoneProbe->heard.size(), 1u);
}

// Removes one condition at a time from a pair that otherwise enters.
TEST_F(PhysicsTrigger, NeedsATriggerAndABody) {
    struct Case {
        const char* name;
        bool zoneIsTrigger;
        bool moverHasBody;
        bool enters;
    };
    const Case cases[] = {
        {"TriggerAndBody", true, true, true},
        {"NoTrigger", false, true, false},
        {"NoBody", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zone->get<SphereCollider>()->isTrigger = c.zoneIsTrigger;
        // The body is not put back, so a case without one has to come after those that need it.
        if (!c.moverHasBody && mover->get<Rigidbody>()) world.destroyComponent(mover->get<Rigidbody>());
        // A step apart ends the pair left by the previous case, and the log is cleared afterwards,
        // so only the new overlap is counted.
        mover->setPosition({10, 0, 0});
        physicsSteps(1);
        zoneProbe->heard.clear();
        mover->setPosition({0, 0, 0});
        physicsSteps(1);
        EXPECT_EQ(zoneProbe->heard.size(), c.enters ? 1u : 0u);
    }
}

// A collider belongs to the body found on its entity or further up. The zone hears the collider's
// entity, while its own event goes both to that entity and to the one holding the body.
TEST_F(PhysicsTrigger, BodyOnAParentCountsAndHearsTheEvent) {
    // With its own body gone, the mover's collider falls to the rider's.
    world.destroyComponent(moverBody);
    Entity* rider = world.createEntity("rider");
    rider->setPosition({10, 0, 0});
    auto* riderProbe = rider->add<PhysicsTriggerProbe>();
    rider->add<Rigidbody>()->isKinematic = true;
    // The mover keeps its world position, so it sits exactly on the rider and is carried along
    // when the rider moves.
    mover->setParent(rider);
    physicsSteps(1);
    rider->setPosition({0.5f, 0, 0});
    physicsSteps(1);
    EXPECT_EQ(zoneProbe->heard, std::vector<std::string>{"mover"});
    EXPECT_EQ(moverProbe->heard, std::vector<std::string>{"zone"});
    EXPECT_EQ(riderProbe->heard, std::vector<std::string>{"zone"});
}

// The box and the trigger sphere share a centre, and a body is present. Only their belonging to
// the same entity keeps them silent.
TEST_F(PhysicsTrigger, CollidersOfOneEntityDoNotTriggerEachOther) {
    zone->add<Rigidbody>()->isKinematic = true;
    zone->add<BoxCollider>();
    physicsSteps(3);
    EXPECT_TRUE(zoneProbe->heard.empty());
}

// The parts of one body (a rider and what it carries) overlap all the time; they are one thing and never set
// each other off, while each of them still enters a trigger that is not theirs.
TEST_F(PhysicsTrigger, CollidersOfOneBodyOnSeveralEntitiesDoNotTriggerEachOther) {
    // Which of the three parts are triggers, so the rule is tried with the trigger on the body's
    // own entity, on a child, and everywhere.
    struct Case {
        const char* name;
        bool riderTrigger, armTrigger, shieldTrigger;
    };
    const Case cases[] = {
        {"trigger on the body's entity, solids on its children", true, false, false},
        {"trigger on one child, solids on the body and the other child", false, true, false},
        {"every part a trigger", true, true, true},
    };
    // Each case gets its own place at x = 30, 40 and 50, away from the fixture's pair and from the
    // riders of earlier cases, which stay in the world.
    float x = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 10;
        Entity* rider = sphereAt("rider", {x, 0, 0});
        rider->get<SphereCollider>()->isTrigger = c.riderTrigger;
        rider->add<Rigidbody>()->isKinematic = true;
        Entity* arm = sphereAt("arm", {x + 0.3f, 0, 0});
        arm->get<SphereCollider>()->isTrigger = c.armTrigger;
        Entity* shield = sphereAt("shield", {x, 0, 0.3f});
        shield->get<SphereCollider>()->isTrigger = c.shieldTrigger;
        arm->setParent(rider);
        // The shield hangs two levels below the body, so ownership has to be found beyond the
        // direct parent.
        shield->setParent(arm);
        std::vector<std::string> journal;
        // One journal for all three parts catches an event between any two of them, whichever side
        // hears it.
        for (Entity* part : {rider, arm, shield}) part->add<PhysicsTriggerProbe>()->journal = &journal;

        physicsSteps(3);
        EXPECT_EQ(journal, std::vector<std::string>{});

        // Carried over the zone, the parts do enter a trigger of someone else.
        zoneProbe->heard.clear();
        rider->setPosition({0, 0, 0});
        physicsSteps(1);
        // The parts lie 0, 0.3 and 0.3 m from the zone's centre, all within the 1 m reach, so each
        // collider enters separately. In the last case this also covers trigger against trigger.
        EXPECT_EQ(zoneProbe->heard.size(), 3u);
        // The rider may also hear its children's enters because it holds the body, so the check is
        // on the source of each line and not on their number.
        for (const std::string& line : journal) EXPECT_TRUE(line.ends_with("<-zone")) << line;
        // Moving away for a step ends these pairs before the next rider arrives, so its three
        // enters are the only ones counted.
        rider->setPosition({x, 0, 0});
        physicsSteps(1);
    }
}

// Losing a collider, by disabling it or by deactivating its entity, ends its overlaps. Its return
// counts as a new enter although nothing has moved.
TEST_F(PhysicsTrigger, DisabledOrInactiveCollidersDoNotEnterAndReenterWhenBack) {
    // No step runs between this placement and the disabling, so the overlap has not been noticed
    // before the zone drops out.
    mover->setPosition({0, 0, 0});
    zone->get<SphereCollider>()->setEnabled(false);
    physicsSteps(2);
    EXPECT_TRUE(zoneProbe->heard.empty());
    zone->get<SphereCollider>()->setEnabled(true);
    physicsSteps(1);
    EXPECT_EQ(zoneProbe->heard.size(), 1u);
    mover->setActive(false);
    // The pair has to go missing for a whole step; switching off and on between two steps would
    // leave no change to see.
    physicsSteps(1);
    mover->setActive(true);
    physicsSteps(1);
    EXPECT_EQ(zoneProbe->heard.size(), 2u);
}

// Disabling the probe stops neither the event nor its handler; it is the collider's state that
// decides.
TEST_F(PhysicsTrigger, DisabledHandlersStillHearEnters) {
    zoneProbe->setEnabled(false);
    mover->setPosition({0, 0, 0});
    physicsSteps(1);
    EXPECT_EQ(zoneProbe->heard.size(), 1u);
}

TEST_F(PhysicsTrigger, HandlersMayDestroyEitherSideOrAddColliders) {
    // Away from the fixture's pair; creation order fixes the order of the events.
    std::vector<std::string> journal;
    // Puts every member at the same point, so all of them overlap and only the trigger and body
    // flags decide which pairs count. The returned probe lets the caller choose what its handler
    // does.
    auto member = [&](const char* name, bool trigger, bool body) {
        Entity* e = sphereAt(name, {20, 0, 0});
        e->get<SphereCollider>()->isTrigger = trigger;
        if (body) e->add<Rigidbody>()->isKinematic = true;
        auto* probe = e->add<PhysicsTriggerProbe>();
        probe->journal = &journal;
        return probe;
    };
    member("quitter", true, true)->destroySelf = true;
    member("grower", false, true)->addColliderOnEnter = true;
    member("killer", true, false)->destroyOther = true;
    member("victim", false, true);
    // These references can be asked after the step whether their entities still exist, which the
    // probe pointers cannot.
    Ref<Entity> quitter(world.find("quitter")), grower(world.find("grower")), killer(world.find("killer")),
        victim(world.find("victim"));

    physicsSteps(1);
    // Once the quitter is gone its remaining pairs are skipped; the grower still hears the quitter, whose
    // event was already under way.
    const std::vector<std::string> expected = {"quitter<-grower", "grower<-quitter", "grower<-killer", "killer<-grower",
                                               "killer<-victim"};
    // The killer destroys the victim while handling their pair, so the victim's half never fires.
    // Neither the grower's new trigger spheres nor the quitter's other pairs add an event within
    // this step.
    EXPECT_EQ(journal, expected);
    EXPECT_FALSE(quitter);
    EXPECT_FALSE(grower);
    EXPECT_FALSE(victim);
    ASSERT_TRUE(killer);

    // The destroyed pairs drop out once their memory is gone; a newcomer still enters.
    physicsSteps(3);
    EXPECT_EQ(journal.size(), expected.size());
    // The newcomer is solid, so it pairs only with the killer, whose handler destroys it at once.
    // That is why exactly one line is added, with no answer from the newcomer and no repeat in the
    // second step.
    member("newcomer", false, true);
    physicsSteps(2);
    EXPECT_EQ(journal.back(), "killer<-newcomer");
    EXPECT_EQ(journal.size(), expected.size() + 1);
}

// The zone destroys itself at its first enter. The mover still hears its half of that pair, but
// the second sphere, 0.1 m off and overlapping too, gets nothing. The two solids do not set each
// other off.
TEST_F(PhysicsTrigger, DestroyedHandlerHearsNothingMore) {
    std::vector<std::string> journal;
    zoneProbe->journal = moverProbe->journal = &journal;
    zoneProbe->destroySelf = true;
    Entity* second = sphereAt("second", {0, 0.1f, 0});
    second->add<Rigidbody>()->isKinematic = true;
    second->add<PhysicsTriggerProbe>()->journal = &journal;
    mover->setPosition({0, 0, 0});
    physicsSteps(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"zone<-mover", "mover<-zone"}));
}

// ---- Camera --------------------------------------------------------------------------------------------

class CameraRays : public PhysicsWorld {
protected:
    // Turns the camera before it is used, so the target lies on its axis and projects to the
    // middle of the screen.
    Camera* cameraAt(Vec3 position, Vec3 lookTarget, bool orthographic) {
        Entity* e = place("camera", position);
        e->lookAt(lookTarget);
        auto* cam = e->add<Camera>();
        cam->orthographic = orthographic;
        return cam;
    }
    // Fixes the screen at 800 by 600, which puts the centre at (400, 300) for the pixel positions
    // used below.
    void SetUp() override {
        world.screen.width = 800;
        world.screen.height = 600;
    }
};

TEST_F(CameraRays, RayThroughTheCentreHitsWhatIsInFront) {
    // Both projections run through the same checks, since one spreads its rays from a point and
    // the other sends them out in parallel.
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        Entity* target = sphereAt("target", {4, 1, -3});
        Camera* cam = cameraAt({-6, 8, 12}, {4, 1, -3}, ortho);
        Ray ray = cam->screenPointToRay({400, 300});
        RaycastHit hit;
        ASSERT_TRUE(world.raycast(ray, far, hit));
        EXPECT_EQ(hit.entity, target);
        // The middle ray runs through the sphere's centre, so the surface normal points straight
        // back at the camera. The tolerance is wider because the hit lies about 19 m away.
        expectNear(hit.normal, (cam->entity().position() - target->position()).normalized(), 1e-3f);
        // The ray through the screen's corner passes well beside the half-metre sphere.
        EXPECT_FALSE(world.raycast(cam->screenPointToRay({0, 0}), far, hit));
        // The next pass puts a new target in the same spot without a frame in between, so it
        // relies on rays ignoring a destroyed entity at once.
        world.destroy(target);
        world.destroy(&cam->entity());
    }
}

TEST_F(CameraRays, ScreenOriginIsBottomLeftWithYUp) {
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        Camera* cam = cameraAt({0, 0, 0}, {0, 0, 1}, ortho);
        // Looking along z, a point to the right and above must land past the centre on both axes.
        // The third component is its depth along the view, here 10, in either projection.
        Vec3 rightUp = cam->worldToScreenPoint({1, 1, 10});
        EXPECT_GT(rightUp.x, 400);
        EXPECT_GT(rightUp.y, 300);
        EXPECT_NEAR(rightUp.z, 10, tolerance);
        Ray ray = cam->screenPointToRay({0, 0});
        // Pixel (0, 0) must lead to the left and downwards, which fails if the screen's y axis
        // runs from the top.
        EXPECT_LT(ray.point(5).x, 0);
        EXPECT_LT(ray.point(5).y, 0);
        world.destroy(&cam->entity());
    }
}

TEST_F(CameraRays, WorldToScreenAndScreenToRayRoundTrip) {
    // The centre, two opposite corners and two uneven points, so a swapped axis or a wrong aspect
    // ratio cannot cancel out.
    const Vec2 screenPoints[] = {{400, 300}, {0, 0}, {800, 600}, {123, 456}, {799, 1}};
    const Vec3 worldPoints[] = {{0, 0, 0}, {2, -1, 3}, {-3, 2, -1}};
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        Camera* cam = cameraAt({5, 6, -9}, {0, 0, 0}, ortho);
        for (Vec2 p : screenPoints) {
            Ray ray = cam->screenPointToRay(p);
            EXPECT_NEAR(ray.direction.length(), 1, tolerance);
            // Points at different distances along one ray must project to the same pixel, from the
            // ray's start onwards.
            for (float along : {0.0f, 4.0f, 25.0f}) {
                Vec3 s = cam->worldToScreenPoint(ray.point(along));
                EXPECT_NEAR(s.x, p.x, 1e-2f);
                EXPECT_NEAR(s.y, p.y, 1e-2f);
            }
        }
        for (Vec3 w : worldPoints) {
            Vec3 s = cam->worldToScreenPoint(w);
            // A positive depth means that the point is in front of the camera.
            EXPECT_GT(s.z, 0);
            Ray ray = cam->screenPointToRay({s.x, s.y});
            Vec3 toPoint = w - ray.origin;
            // Splits the way to the point into a part along the ray and a rest across it. The rest
            // is the point's distance from the ray and must vanish.
            float along = dot(toPoint, ray.direction);
            EXPECT_GT(along, 0) << "the point lies in front of the ray";
            EXPECT_NEAR((toPoint - ray.direction * along).length(), 0, 1e-3f);
            // Uses the depth from the projection as well as the pixel; the pixel alone would fix
            // only a ray and not a single point.
            expectNear(cam->screenToWorldPoint(s), w, 1e-3f);
        }
        world.destroy(&cam->entity());
    }
}

}  // namespace
}  // namespace crown
