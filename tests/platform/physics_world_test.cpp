// The physics world among many colliders: rays against a walk through every collider, the order of trigger
// events, bodies that collide, switch between kinematic and simulated or are placed by the game, joint chains,
// and terrain meshes given as height grids.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/random/random.h"
#include "platform/scene/assets.h"

namespace crown {

// Writes "receiver<-other" for each trigger enter into a shared journal.
class PhysicsJournalProbe : public Component {
    CROWN_COMPONENT(PhysicsJournalProbe)
public:
    // Not owned. While it is null the probe drops its events, so a test sets it right after adding
    // the probe.
    std::vector<std::string>* journal = nullptr;
    void onTriggerEnter(Collider& other) override {
        if (journal) journal->push_back(entity().name() + "<-" + other.entity().name());
    }
};

void PhysicsJournalProbe::declare(ClassBuilder<PhysicsJournalProbe>&) {}

namespace {

class PhysicsScale : public ::testing::Test {
public:
    // Assets must stay declared before the world, since members are built in this order and the
    // world is constructed from it.
    Assets assets{(std::filesystem::temp_directory_path() / "crown-physics-world-test-no-assets").string()};
    World world{assets};
    // The fixed seed repeats the same layout and rays on each run. Adding or reordering a draw
    // shifts the ones after it.
    Random random{11};

    // Braces evaluate from left to right, so x, y and z are drawn in that order.
    Vec3 somewhere(float side, float low = 0, float high = 4) {
        return {random.range(-side, side), random.range(low, high), random.range(-side, side)};
    }
    // One frame holding exactly one physics step.
    void physicsSteps(int steps) {
        for (int i = 0; i < steps; ++i) world.runFrame(world.time.fixedDeltaTime);
    }
    // The nearest hit by asking every collider: what the world's answer must equal.
    bool everyCollider(const Ray& ray, float maxDistance, RaycastHit& best) {
        bool found = false;
        RaycastHit hit;
        for (const Collider* c : world.colliders()) {
            if (!c->isActiveAndEnabled() || !c->raycast(ray, maxDistance, hit)) continue;
            // The strict comparison keeps the earlier collider in the world's list when two
            // distances are equal.
            if (!found || hit.distance < best.distance) best = hit;
            found = true;
        }
        return found;
    }
    // The index picks the shape by its remainder of 4: solid box, sphere, capsule, then a box
    // trigger on a kinematic body. Phases that pick entities by index rely on this pattern.
    Entity* randomCollider(int i, float side) {
        Entity* e = world.createEntity("c" + std::to_string(i));
        e->setPosition(somewhere(side));
        e->setEulerAngles({random.range(0.0f, 360.0f), random.range(0.0f, 360.0f), 0});
        switch (i % 4) {
            case 0:
                e->add<BoxCollider>()->size = {random.range(0.2f, 2.0f), random.range(0.2f, 3.0f), 1};
                break;
            case 1:
                e->add<SphereCollider>()->radius = random.range(0.1f, 1.0f);
                break;
            case 2: {
                auto* capsule = e->add<CapsuleCollider>();
                capsule->radius = 0.3f;
                // Capsules come at i = 2, 6, 10 and so on, which gives directions 2, 0, 1 and then
                // repeats, so each of the three occurs.
                capsule->direction = i % 3;
                break;
            }
            default:
                e->add<BoxCollider>()->isTrigger = true;
                e->add<Rigidbody>()->isKinematic = true;
        }
        return e;
    }
};

// No physics step runs anywhere in this test, so the world's answers must follow moves, growth,
// reparenting and switching off by themselves. The phases add up: each starts from what the one
// before left behind.
TEST_F(PhysicsScale, RaysAgreeWithAWalkThroughEveryColliderAsThingsMoveAndChange) {
    constexpr float side = 30;
    std::vector<Entity*> all;
    for (int i = 0; i < 400; ++i) all.push_back(randomCollider(i, side));
    Entity* ground = world.createEntity("ground");
    ground->add<PlaneCollider>()->size = {2 * side, 2 * side};
    struct Phase {
        const char* name;
        // A plain function pointer takes only lambdas without captures, which is why the fixture
        // and the entities are passed in.
        void (*change)(PhysicsScale&, std::vector<Entity*>&);
    };
    const Phase phases[] = {
        {"as placed", [](PhysicsScale&, std::vector<Entity*>&) {}},
        {"a third moved without a physics step",
         [](PhysicsScale& t, std::vector<Entity*>& es) {
             for (size_t i = 0; i < es.size(); i += 3) es[i]->setPosition(t.somewhere(side));
         }},
        {"half grown and told so",
         [](PhysicsScale&, std::vector<Entity*>& es) {
             // Odd indices cover spheres (1, 5, 9) and trigger boxes (3, 7, 11). The boxes give
             // null here and are passed over, so 100 of the 400 colliders grow.
             for (size_t i = 1; i < es.size(); i += 2)
                 if (auto* s = es[i]->get<SphereCollider>()) {
                     s->radius *= 3;
                     // The radius is written straight into the field, so this call is what tells
                     // of the new size.
                     s->shapeChanged();
                 }
         }},
        {"parents moved under their children",
         [](PhysicsScale& t, std::vector<Entity*>& es) {
             Entity* holder = t.world.createEntity("holder");
             for (size_t i = 0; i < es.size(); i += 5) es[i]->setParent(holder);
             // Only the holder is moved and turned after the children are attached, so their
             // places change without a call on the children themselves.
             holder->setPosition({3, 1, -2});
             holder->setEulerAngles({0, 40, 0});
         }},
        {"some switched off",
         [](PhysicsScale&, std::vector<Entity*>& es) {
             // Multiples of 4 are the solid boxes of randomCollider, so all 100 of them drop out,
             // while the other shapes stay.
             for (size_t i = 0; i < es.size(); i += 4) es[i]->setActive(false);
         }},
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        phase.change(*this, all);
        for (int r = 0; r < 300; ++r) {
            Ray ray;
            if (r % 3 == 0) {
                // These rays start between heights 20 and 24 and go straight down.
                ray = {somewhere(side) + Vec3{0, 20, 0}, {0, -1, 0}};
            } else {
                float angle = random.range(0.0f, 6.283f);
                // The direction is at most about 1.04 long, as its flat part has length 1 and its
                // slope stays within 0.3. It is not unit length on purpose of the comparison
                // below, which normalizes it for the walk.
                ray = {somewhere(side), {std::sin(angle), random.range(-0.3f, 0.3f), std::cos(angle)}};
            }
            // Every fifth ray is short, so that the limit on distance is tested too. For r = 0 or
            // 15 the ray also points down from 20 or higher and ends at 16 or above, well clear of
            // the ground.
            const float reach = r % 5 == 0 ? 4.0f : 200.0f;
            RaycastHit expected, actual;
            // The world makes the direction unit length once before asking the colliders; so does the walk.
            const bool hits = everyCollider({ray.origin, ray.direction.normalized()}, reach, expected);
            // Must stop the test on a mismatch, because the comparisons below read both hits.
            ASSERT_EQ(world.raycast(ray, reach, actual), hits) << "ray " << r;
            if (!hits) continue;
            EXPECT_FLOAT_EQ(actual.distance, expected.distance) << "ray " << r;
            // Holds on ties only if the world prefers the same collider as the walk, the first in
            // its list.
            EXPECT_EQ(actual.collider, expected.collider) << "ray " << r;
        }
    }
}

// All the boxes share one place and size, so the distance cannot decide and only the order of
// creation can.
TEST_F(PhysicsScale, EqualDistancesGoToTheColliderCreatedFirst) {
    std::vector<Entity*> twins;
    for (int i = 0; i < 40; ++i) {
        Entity* e = world.createEntity("twin" + std::to_string(i));
        e->setPosition({0, 0, 10});
        e->add<BoxCollider>();
        twins.push_back(e);
    }
    RaycastHit hit;
    ASSERT_TRUE(world.raycast({{0, 0, 0}, {0, 0, 1}}, 100, hit));
    EXPECT_EQ(hit.entity, twins.front());
    world.destroy(twins.front());
    // No frame runs between the destruction and this ray, so the destroyed box must be out of the
    // answers at once.
    ASSERT_TRUE(world.raycast({{0, 0, 0}, {0, 0, 1}}, 100, hit));
    EXPECT_EQ(hit.entity, twins[1]);
}

TEST_F(PhysicsScale, TriggerEventsOfOneStepFollowTheCreationOfEachPair) {
    // Zones and movers created interleaved and far apart, so that space and creation order disagree.
    std::vector<std::string> journal;
    std::vector<Entity*> movers;
    for (int i = 0; i < 12; ++i) {
        // 7 and 12 share no factor, so the 12 places are all different: zones 0, 1, 2 and 3 stand
        // at x = 0, 70, 20 and 90. Neighbours are 10 apart, so a mover meets only its own zone.
        const float x = static_cast<float>((i * 7) % 12) * 10;
        Entity* zone = world.createEntity("zone" + std::to_string(i));
        zone->setPosition({x, 0, 0});
        zone->add<SphereCollider>()->isTrigger = true;
        // Only zones carry a probe, so each overlap can write one entry, with the zone as
        // receiver.
        zone->add<PhysicsJournalProbe>()->journal = &journal;
        Entity* mover = world.createEntity("mover" + std::to_string(i));
        // Starts 50 above its zone, so that the first step finds no overlap and the later move is
        // a real enter.
        mover->setPosition({x, 50, 0});
        mover->add<SphereCollider>();
        mover->add<Rigidbody>()->isKinematic = true;
        movers.push_back(mover);
    }
    physicsSteps(1);
    EXPECT_TRUE(journal.empty());
    // Backwards, so that the moves do not come in the order of creation either.
    for (size_t i = movers.size(); i-- > 0;) movers[i]->setPosition(movers[i]->position() - Vec3{0, 50, 0});
    physicsSteps(1);
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) expected.push_back("zone" + std::to_string(i) + "<-mover" + std::to_string(i));
    // Compares whole lists, so the order counts as well as the content.
    EXPECT_EQ(journal, expected);
    // The pairs stay overlapped during these steps, and an enter must not be repeated for them.
    physicsSteps(3);
    EXPECT_EQ(journal.size(), expected.size()) << "once per overlap";
}

// A trigger meets what its shape meets: within another's bounds but clear of its shape is no enter.
TEST_F(PhysicsScale, TriggersEnterWhenTheShapesMeetNotTheirBounds) {
    struct Case {
        const char* name;
        void (*build)(Entity& other);
        // Both are offsets from the other entity's position, not places in the world.
        Vec3 clear, touching;  // where the trigger ball is clear of the shape, and where it meets it
    };
    const Case cases[] = {
        {"a box turned 45 degrees, by its corner's bounds",
         [](Entity& o) {
             o.setEulerAngles({0, 45, 0});
             // Turned by 45 degrees, the box has its corners 2.83 out along x and z, and its
             // bounds are a square of that reach. Its sides follow |x| + |z| = 2.83, so the ball
             // at (2.1, 2.1) with a sum of 4.2 is clear, while (1.3, 1.3) with 2.6 is inside.
             o.add<BoxCollider>()->size = {4, 1, 4};
         },
         {2.1f, 0, 2.1f},
         {1.3f, 0, 1.3f}},
        {"a terrain with a hill, above its flat part",
         [](Entity& o) {
             auto* m = o.add<MeshCollider>();
             // The middle height of 6 raises the bounds over the whole grid, so a ball at height 2
             // near a corner is within them but above the ground there.
             m->heights = {0, 0, 0, 0, 6, 0, 0, 0, 0};
             m->heightColumns = 3;
             m->cellSize = 10;
             ASSERT_TRUE(m->buildFromHeights());
         },
         {-9, 2, -9},
         {-9, 0.1f, -9}},
        {"a capsule, beside its end",
         [](Entity& o) { o.add<CapsuleCollider>()->height = 4; },
         {0.6f, 1.9f, 0.6f},
         {0.4f, 1.9f, 0.4f}},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Entities of earlier cases stay in the world, so each case gets its own place 100 further
        // on.
        x += 100;
        std::vector<std::string> journal;
        Entity* other = world.createEntity("other");
        other->setPosition({x, 0, 0});
        c.build(*other);
        Entity* ball = world.createEntity("ball");
        ball->setPosition(Vec3{x, 0, 0} + c.clear);
        ball->add<SphereCollider>()->radius = 0.2f;
        ball->get<SphereCollider>()->isTrigger = true;
        ball->add<Rigidbody>()->isKinematic = true;
        ball->add<PhysicsJournalProbe>()->journal = &journal;
        // The clear place lies within the other's bounds, so that only the shapes can tell.
        const Collider* shape = nullptr;
        // The cases add different collider types, so the collider is found through its base class.
        for (auto& owned : other->components())
            if (auto* found = dynamic_cast<const Collider*>(owned.get())) shape = found;
        Vec3 lo, hi, ballLo, ballHi;
        shape->worldBounds(lo, hi);
        ball->get<SphereCollider>()->worldBounds(ballLo, ballHi);
        // Two boxes overlap only if their ranges overlap on all three axes. Without this check a
        // clear place outside the bounds would pass and prove nothing.
        EXPECT_TRUE(ballLo.x <= hi.x && lo.x <= ballHi.x && ballLo.y <= hi.y && lo.y <= ballHi.y && ballLo.z <= hi.z &&
                    lo.z <= ballHi.z);
        physicsSteps(2);
        EXPECT_TRUE(journal.empty());
        ball->setPosition(Vec3{x, 0, 0} + c.touching);
        physicsSteps(1);
        EXPECT_EQ(journal, std::vector<std::string>{"ball<-other"});
    }
}

// ---- Bodies ---------------------------------------------------------------------------------------------

TEST_F(PhysicsScale, BodiesLandOnSolidGroundAndPassThroughTriggersAndKinematicBodies) {
    struct Case {
        const char* name;
        void (*build)(Entity& ground);
        // True when the crate must come to rest on the ground, false when it must fall through.
        bool lands;
    };
    const Case cases[] = {
        {"a plane", [](Entity& g) { g.add<PlaneCollider>(); }, true},
        {"a box",
         [](Entity& g) {
             g.add<BoxCollider>()->size = {10, 0.5f, 10};
         },
         true},
        {"a mesh",
         [](Entity& g) {
             auto* m = g.add<MeshCollider>();
             m->heights = {0, 0, 0, 0, 0, 0, 0, 0, 0};
             m->heightColumns = 3;
             m->cellSize = 5;
             ASSERT_TRUE(m->buildFromHeights());
         },
         true},
        {"a trigger", [](Entity& g) { g.add<BoxCollider>()->isTrigger = true; }, false},
        {"a kinematic body",
         [](Entity& g) {
             g.add<BoxCollider>()->size = {10, 0.5f, 10};
             g.add<Rigidbody>()->isKinematic = true;
         },
         false},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 100;
        Entity* ground = world.createEntity("ground");
        ground->setPosition({x, 0, 0});
        c.build(*ground);
        Entity* crate = world.createEntity("crate");
        crate->setPosition({x, 3, 0});
        crate->add<BoxCollider>();
        auto* body = crate->add<Rigidbody>();
        // Must be long enough for both outcomes: passing -20 from a height of 3 is a fall of 23,
        // about 2.2 seconds at 9.81.
        physicsSteps(150);
        if (c.lands) {
            // The solid box is 0.5 thick and centred on its entity, so its top is at 0.25, while
            // the plane and the flat mesh lie at 0. With half a crate added, the crate's centre
            // rests near 0.75 or 0.5.
            const float top = ground->get<BoxCollider>() ? 0.25f : 0.0f;
            EXPECT_NEAR(crate->position().y, top + 0.5f, 0.08f);
            EXPECT_NEAR(body->velocity.y, 0, 0.2f);
        } else {
            EXPECT_LT(crate->position().y, -20);
        }
    }
}

// One body goes through all the stages, so each stage starts from the state, such as gravity
// switched off, that the one before set.
TEST_F(PhysicsScale, KinematicSwitchAndPlacementByTheGameTakeEffectAtTheNextStep) {
    const float dt = world.time.fixedDeltaTime;
    Entity* e = world.createEntity("body");
    e->setPosition({0, 10, 0});
    auto* body = e->add<Rigidbody>();
    body->isKinematic = true;
    physicsSteps(5);
    EXPECT_EQ(e->position(), (Vec3{0, 10, 0})) << "kinematic bodies stay where the game puts them";

    body->isKinematic = false;
    physicsSteps(1);
    // The step updates the velocity first and moves the body with the new one, so the first drop
    // is g * dt * dt and not half of that. With dt = 0.02, for instance, it is 0.0039.
    EXPECT_NEAR(e->position().y, 10 - 9.81f * dt * dt, 1e-4f);
    EXPECT_NEAR(body->velocity.y, -9.81f * dt, 1e-4f);

    // Placed and given a velocity by the game: the body goes on from there.
    e->setPosition({5, 0, 0});
    // Replaces the falling speed from the step before. With gravity off as well, y has to stay at
    // 0 while x advances by 1 * dt.
    body->velocity = {1, 0, 0};
    body->useGravity = false;
    physicsSteps(1);
    EXPECT_NEAR(e->position().x, 5 + dt, 1e-4f);
    EXPECT_NEAR(e->position().y, 0, 1e-4f);

    body->isKinematic = true;
    const Vec3 held = e->position();
    physicsSteps(3);
    EXPECT_EQ(e->position(), held);

    // A force lasts one step, whatever the mass.
    body->isKinematic = false;
    body->velocity = {};
    body->mass = 4;
    // 40 on a mass of 4 accelerates by 10, so one step adds 10 * dt. If the force lasted into the
    // second step, the result would be 20 * dt. Gravity is still off and the velocity was just
    // cleared, so nothing else contributes.
    body->addForce({0, 40, 0});
    physicsSteps(2);
    EXPECT_NEAR(body->velocity.y, 10 * dt, 1e-4f);
}

TEST_F(PhysicsScale, ThingsAtNoPlaceAreLeftOutUntilThePlaceIsANumberAgain) {
    // One NaN coordinate is enough to leave a thing without a place: x for the plain collider, y
    // for the simulated body.
    const float nan = std::nanf("");
    Entity* ground = world.createEntity("ground");
    ground->add<PlaneCollider>();
    Entity* lost = world.createEntity("lost");
    lost->setPosition({nan, 0, 0});
    lost->add<BoxCollider>();
    Entity* body = world.createEntity("body");
    body->setPosition({0, nan, 0});
    body->add<SphereCollider>();
    auto* rb = body->add<Rigidbody>();
    physicsSteps(3);
    RaycastHit hit;
    // The ground must still be found, so a collider at NaN may neither win nor spoil the search
    // for the nearest hit.
    ASSERT_TRUE(world.raycast({{0, 5, 0}, {0, -1, 0}}, 10, hit));
    EXPECT_EQ(hit.entity, ground);
    EXPECT_TRUE(std::isnan(body->position().y)) << "left where the game put it";

    lost->setPosition({0, 1, 0});
    // Three units aside, so that the body falls to the ground and not onto the box, and stays out
    // of the ray's way.
    body->setPosition({3, 4, 0});
    // Makes the fall start from rest, whatever the steps at NaN did to the velocity.
    rb->velocity = {};
    physicsSteps(100);
    ASSERT_TRUE(world.raycast({{0, 5, 0}, {0, -1, 0}}, 10, hit));
    // The box now spans heights 0.5 to 1.5 above the plane, so the ray from above meets it first.
    EXPECT_EQ(hit.entity, lost);
    EXPECT_NEAR(body->position().y, 0.5f, 0.05f) << "fell and landed";
}

// ---- Joints ---------------------------------------------------------------------------------------------

struct ChainCase {
    const char* name;
    bool jointed;
    bool staysTogether;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChainCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ChainCase& c, std::ostream* out) {
    *out << c.name;
}

// The fixture already derives from Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class JointChain : public PhysicsScale, public ::testing::WithParamInterface<ChainCase> {};

// A chain of three capsules hanging down from its top, kicked sideways at the top and dropped on the ground.
TEST_P(JointChain, FallsAndStaysConnectedOnlyWhenJointed) {
    const ChainCase& c = GetParam();
    Entity* ground = world.createEntity("ground");
    ground->add<PlaneCollider>()->size = {100, 100};
    std::vector<Entity*> parts;
    for (int i = 0; i < 3; ++i) {
        Entity* part = world.createEntity("part" + std::to_string(i));
        // The centres are at 6, 5 and 4 and each capsule is 1 high, so neighbours touch end to end
        // at 5.5 and 4.5.
        part->setPosition({0, 6.0f - 1.0f * static_cast<float>(i), 0});
        auto* capsule = part->add<CapsuleCollider>();
        capsule->radius = 0.2f;
        capsule->height = 1.0f;
        part->add<Rigidbody>();
        if (i > 0 && c.jointed) {
            auto* joint = part->add<CharacterJoint>();
            // The current part is added to the list only at the end of the loop, so the last entry
            // is still the one above.
            joint->connectedBody = parts.back();
            // The upper end of this part in its own space, which at the start is the same point as
            // the lower end of the part above.
            joint->anchor = {0, 0.5f, 0};
            joint->swingLimit = 60;
        }
        parts.push_back(part);
    }
    // Only the top part is kicked, so loose parts drift away from each other while joints have to
    // drag the rest along.
    parts[0]->get<Rigidbody>()->velocity = {6, 0, 0};
    physicsSteps(1);
    EXPECT_EQ(world.physics().jointCount(), c.jointed ? 2u : 0u);
    physicsSteps(150);
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_GT(parts[i]->position().y, 0.0f) << "part " << i << " rests on the ground";
    EXPECT_LT(parts[0]->position().y, 1.0f) << "the top fell";
    // Each joint's anchor, seen from both of its parts.
    float widest = 0;
    for (size_t i = 1; i < parts.size(); ++i) {
        // Both lines compute the same joint point, once from each part. For the first joint they
        // both give height 5.5 at the start, so any distance later is how far the joint has
        // opened.
        Vec3 below = parts[i]->localToWorld().transformPoint({0, 0.5f, 0});
        Vec3 above = parts[i - 1]->localToWorld().transformPoint({0, -0.5f, 0});
        widest = std::max(widest, distance(below, above));
    }
    if (c.staysTogether)
        EXPECT_LT(widest, 0.05f);
    else
        EXPECT_GT(widest, 0.3f);
}

// The name of each case becomes the end of its test name, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Chains, JointChain,
                         ::testing::Values(ChainCase{"Jointed", true, true}, ChainCase{"Loose", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Gravity is off for both bodies, so the parts do not fall while joints come and go. Each count is
// read after a step, since that is when the changes are taken up.
TEST_F(PhysicsScale, JointsLetGoWhenAPartGoesAndComeBackWithIt) {
    Entity* a = world.createEntity("a");
    a->add<SphereCollider>();
    a->add<Rigidbody>()->useGravity = false;
    Entity* b = world.createEntity("b");
    b->setPosition({0, -1, 0});
    b->add<SphereCollider>();
    b->add<Rigidbody>()->useGravity = false;
    auto* joint = b->add<CharacterJoint>();
    joint->connectedBody = a;
    joint->anchor = {0, 0.5f, 0};
    physicsSteps(1);
    EXPECT_EQ(world.physics().jointCount(), 1u);
    // A joint counts only between two simulated bodies here, so one kinematic end is enough to
    // release it.
    a->get<Rigidbody>()->isKinematic = true;
    physicsSteps(1);
    EXPECT_EQ(world.physics().jointCount(), 0u);
    a->get<Rigidbody>()->isKinematic = false;
    physicsSteps(1);
    EXPECT_EQ(world.physics().jointCount(), 1u);
    // The joint component itself stays on b, yet it must no longer count once the body it names is
    // gone.
    world.destroy(a);
    physicsSteps(1);
    EXPECT_EQ(world.physics().jointCount(), 0u);
}

// ---- Terrain meshes -------------------------------------------------------------------------------------

TEST_F(PhysicsScale, HeightGridRaysThroughTheTreeAgreeWithEveryTriangle) {
    Entity* e = world.createEntity("terrain");
    // Place, turn and uneven scale together make sure the rays are carried correctly between the
    // world and the mesh's own space.
    e->setPosition({3, -1, 2});
    e->setEulerAngles({0, 30, 0});
    e->setLocalScale({1.5f, 2, 1});
    auto* mesh = e->add<MeshCollider>();
    constexpr int columns = 40, rows = 30;
    // Heights go in row by row, so the one at row r and column c has index r * columns + c.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            mesh->heights.push_back(2 * std::sin(0.3f * static_cast<float>(c)) *
                                    std::cos(0.2f * static_cast<float>(r)));
    mesh->heightColumns = columns;
    mesh->cellSize = 2;
    ASSERT_TRUE(mesh->buildFromHeights());
    EXPECT_EQ(mesh->vertices.size(), size_t(columns * rows));
    // Each cell between four heights gives two triangles of three indices: 39 * 29 * 6 = 6786.
    EXPECT_EQ(mesh->triangles.size(), size_t((columns - 1) * (rows - 1) * 6));
    physicsSteps(1);

    // The same mesh on an entity the physics world never saw walks every triangle.
    Entity* copy = world.createEntity("copy");
    copy->setPosition(e->position());
    copy->setRotation(e->rotation());
    copy->setLocalScale(e->localScale());
    // Belongs to no entity and is never hit by a ray. It only keeps a copy of the mesh for the
    // colliders made below.
    MeshCollider loose;
    loose.vertices = mesh->vertices;
    loose.triangles = mesh->triangles;
    for (int r = 0; r < 300; ++r) {
        Ray ray{somewhere(40, 5, 15), {random.range(-1.0f, 1.0f), -1, random.range(-1.0f, 1.0f)}};
        RaycastHit viaTree, viaWalk;
        const bool hits = mesh->raycast(ray, 100, viaTree);
        // A collider made just now has no tree yet: it walks every triangle.
        const bool walks = [&] {
            copy->add<MeshCollider>();
            auto* m = copy->get<MeshCollider>();
            m->vertices = loose.vertices;
            m->triangles = loose.triangles;
            bool h = m->raycast(ray, 100, viaWalk);
            // Removed again before the world is asked below, because it lies exactly where the
            // terrain does.
            world.destroyComponent(m);
            return h;
        }();
        ASSERT_EQ(hits, walks) << "ray " << r;
        if (!hits) continue;
        EXPECT_FLOAT_EQ(viaTree.distance, viaWalk.distance) << "ray " << r;
        RaycastHit viaWorld;
        ASSERT_TRUE(world.raycast(ray, 100, viaWorld));
        EXPECT_FLOAT_EQ(viaWorld.distance, viaTree.distance);
    }

    // Edited in place and told so: rays see the new ground.
    for (Vec3& v : mesh->vertices) v.y = 5;
    mesh->shapeChanged();
    RaycastHit hit;
    ASSERT_TRUE(world.raycast({{3, 50, 2}, {0, -1, 0}}, 100, hit));
    // The flat ground at 5 is doubled by the scale and lowered by the entity's height: -1 + 5 * 2
    // = 9.
    EXPECT_NEAR(hit.point.y, -1 + 5 * 2, 1e-3f);
}

TEST(MeshColliderHeights, BadGridsAreRefusedWithTheReason) {
    struct Case {
        const char* name;
        std::vector<float> heights;
        int columns;
        float cellSize;
        // Compared as a part of the message, so the full wording may say more.
        const char* reason;  // empty for a grid that builds
    };
    const Case cases[] = {
        {"two by two", {0, 1, 2, 3}, 2, 1, ""},
        {"one column", {0, 1, 2}, 1, 1, "heightColumns must be at least 2"},
        {"ragged", {0, 1, 2, 3, 4}, 2, 1, "do not make rows of 2"},
        {"one row", {0, 1, 2}, 3, 1, "at least two rows"},
        {"no cell size", {0, 1, 2, 3}, 2, 0, "cellSize must be above 0"},
        {"not a number", {0, 1, NAN, 3}, 2, 1, "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshCollider m;
        m.heights = c.heights;
        m.heightColumns = c.columns;
        m.cellSize = c.cellSize;
        std::string problem;
        const bool builds = m.buildFromHeights(&problem);
        EXPECT_EQ(builds, std::string(c.reason).empty());
        if (builds) {
            EXPECT_EQ(m.vertices.size(), c.heights.size());
            EXPECT_EQ(m.triangles.size(), 6u);
            // Index 3 is the second row and second column. With one cell of size 1 centred on the
            // entity, that corner is at 0.5 on both axes, and its height 3 becomes y.
            EXPECT_EQ(m.vertices[3], (Vec3{0.5f, 3, 0.5f})) << "centred on the entity";
        } else {
            EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
            // A refused grid must not leave a half-built mesh behind.
            EXPECT_TRUE(m.vertices.empty());
        }
    }
}

TEST(MeshColliderHeights, ASceneDeclaresItsTerrainAsAGrid) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("crown-terrain-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "scenes");
    // The stream is a temporary that closes at the end of this statement, so the file is fully
    // written before it is loaded.
    std::ofstream(folder / "scenes" / "terrain.json") << R"({"entities": [
      {"id": "ground", "name": "Ground", "position": [0, 1, 0],
       "components": [{"type": "MeshCollider", "fields": {
         "heights": [0, 0, 0, 0, 4, 0, 0, 0, 0], "heightColumns": 3, "cellSize": 10}}]}]})";
    {
        // The inner block ends the world and its assets before their folder is removed.
        Assets assets{folder.string()};
        World world{assets};
        std::string error;
        ASSERT_TRUE(world.loadSceneFileNow((folder / "scenes" / "terrain.json").string(), error)) << error;
        RaycastHit hit;
        ASSERT_TRUE(world.raycast({{0, 20, 0}, {0, -1, 0}}, 100, hit));
        // The entity stands at height 1 and the peak adds 4.
        EXPECT_NEAR(hit.point.y, 5, 1e-4f) << "the middle of the grid is its peak";
        ASSERT_TRUE(world.raycast({{-5, 20, -5}, {0, -1, 0}}, 100, hit));
        // This point is the middle of a corner cell, whose diagonal joins two corners of height 0,
        // so only the entity's 1 remains. A cell split the other way would give 1 + 2 = 3.
        EXPECT_NEAR(hit.point.y, 1, 1e-4f);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace crown
