// The ragdolls the battle ground's soldiers leave: each kind falls as one jointed body onto the ground and is
// gone a few seconds later.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

// Pairs a jointed part with the spot where its connected body held the anchor at spawn, so both
// sides can be compared once the ragdoll has fallen.
struct Joint {
    Ref<Entity> part;
    const CharacterJoint* joint;
    Vec3 inConnected;  // the anchor in the connected part's own space, as it was at the start
};

// Collects depth first, parent before child, so the front entry is the topmost body. Entities
// without a Rigidbody are left out, but their children are still searched.
void collectParts(Entity& e, std::vector<Entity*>& parts) {
    if (e.get<Rigidbody>()) parts.push_back(&e);
    for (Entity* c : e.children()) collectParts(*c, parts);
}

class Ragdolls : public ::testing::TestWithParam<const char*> {};

TEST_P(Ragdolls, FallAsOneJointedBodyOntoTheGroundAndGoAfterAFewSeconds) {
    registerGameComponents();
    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
    Entity* ground = world.createEntity("ground");
    ground->add<PlaneCollider>()->size = {50, 50};
    Entity* ragdoll =
        world.spawn(std::string("battleground/ragdolls/ragdoll_") + GetParam(), {2, 0.3f, -1}, Quat::euler(0, 30, 0));
    ASSERT_NE(ragdoll, nullptr);
    // Turns false once the ragdoll is destroyed. The raw pointers in parts have no such check and
    // are used only while it is known to live.
    Ref<Entity> alive(ragdoll);
    std::vector<Entity*> parts;
    collectParts(*ragdoll, parts);
    ASSERT_GE(parts.size(), 7u);
    std::vector<Joint> joints;
    // Runs parallel to parts: entry i is the start height of part i.
    std::vector<float> startHeights;
    for (Entity* p : parts) {
        startHeights.push_back(p->position().y);
        if (auto* j = p->get<CharacterJoint>()) {
            ASSERT_TRUE(j->connectedBody) << p->name();
            // The anchor goes from the part's space to world space, then into the connected body's
            // space, where a rigid joint keeps it still.
            Vec3 anchor = p->localToWorld().transformPoint(j->anchor);
            joints.push_back({Ref<Entity>(p), j, j->connectedBody->worldToLocal().transformPoint(anchor)});
        }
    }
    // The root has no joint of its own, so n parts joined as a tree have n - 1 joints.
    EXPECT_EQ(joints.size(), parts.size() - 1) << "one tree of parts";
    // A push, as a blow that kills would give.
    parts.front()->get<Rigidbody>()->velocity = {0, 0, 3};
    // 180 frames of 1/60 s make 3 s, after which the ragdoll must still exist.
    for (int frame = 0; frame < 180; ++frame) world.runFrame(1 / 60.0f);
    EXPECT_EQ(world.physics().jointCount(), joints.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_GT(parts[i]->position().y, -0.02f) << parts[i]->name() << " lies on the ground";
        EXPECT_LT(parts[i]->position().y, startHeights[i] + 0.05f) << parts[i]->name();
    }
    EXPECT_LT(parts[1]->position().y, startHeights[1] - 0.5f) << "the body fell over";
    for (const Joint& j : joints) {
        Vec3 own = j.part->localToWorld().transformPoint(j.joint->anchor);
        Vec3 other = j.joint->connectedBody->localToWorld().transformPoint(j.inConnected);
        EXPECT_LT(distance(own, other), 0.08f) << j.part->name() << " stays on its joint";
    }
    // Up to 150 more frames, 2.5 s, so removal has to come between 3 s and 5.5 s after the spawn.
    // The loop ends as soon as the ragdoll is gone.
    for (int frame = 0; frame < 150 && alive; ++frame) world.runFrame(1 / 60.0f);
    EXPECT_FALSE(alive) << "removed a few seconds after it fell";
    EXPECT_EQ(world.physics().jointCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Ragdolls, ::testing::Values("swordsman", "archer", "heavy"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace crown
