// The soldiers' rigs: every kind registered under its name with the bones and clips the templates and the
// controller rely on, and clips that show what they are named for (legs in opposite phase when running, a
// weapon raised before the blow, a bow drawn and loosed, a fall onto the back).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "game/art/soldierArt.h"
#include "game/gameComponents.h"
#include "platform/anim/animator.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/render/renderers.h"
#include "platform/render/skinnedModels.h"
#include "platform/scene/assets.h"

namespace crown::art {
// Found by argument lookup, so the test list shows the kind's name.
void PrintTo(SoldierKind kind, std::ostream* out) {
    *out << soldierKindName(kind);
}
}  // namespace crown::art

namespace crown {
namespace {

using art::SoldierKind;

// Model-space bone transforms of `clip` at `seconds`.
std::vector<BoneTransform> poseAt(const Rig& rig, std::string_view clip, float seconds) {
    const Skeleton& s = rig.skeleton;
    std::vector<BoneTransform> local(static_cast<size_t>(s.boneCount())), model(local.size());
    std::vector<Mat4> skin(local.size());
    bindPose(s, local);
    const AnimationClip* c = rig.clip(clip);
    if (c) c->sample(seconds, local);
    skinMatrices(s, local, model, skin);
    return model;
}

Vec3 place(const Rig& rig, const std::vector<BoneTransform>& model, std::string_view bone) {
    return model[static_cast<size_t>(rig.skeleton.boneIndex(bone))].translation;
}
// Where a bone's own -y axis points: down a limb.
Vec3 along(const Rig& rig, const std::vector<BoneTransform>& model, std::string_view bone) {
    return model[static_cast<size_t>(rig.skeleton.boneIndex(bone))].rotation * Vec3{0, -1, 0};
}

class SoldierArtTest : public ::testing::TestWithParam<SoldierKind> {
protected:
    static void SetUpTestSuite() { art::registerSoldierRigs(); }
    static void TearDownTestSuite() { RigLibrary::instance().clear(); }
    std::shared_ptr<const Rig> rig() const { return RigLibrary::instance().find(art::soldierKindName(GetParam())); }
};

TEST_P(SoldierArtTest, IsRegisteredWithEveryBoneAndClip) {
    auto r = rig();
    ASSERT_TRUE(r) << "no rig named " << art::soldierKindName(GetParam());
    for (std::string_view bone : art::soldierBones) EXPECT_GE(r->skeleton.boneIndex(bone), 0) << bone;
    for (const char* name : {"idle", "run", "attack", "summon", "die"}) {
        const AnimationClip* c = r->clip(name);
        ASSERT_TRUE(c) << name;
        EXPECT_GT(c->length, 0) << name;
        EXPECT_EQ(c->loop, std::string(name) != "die") << name;
        EXPECT_FALSE(c->channels.empty()) << name;
        for (const BoneChannel& ch : c->channels) EXPECT_GE(ch.bone, 0) << name << " keys a bone the rig lacks";
    }
}

TEST_P(SoldierArtTest, StandsOnTheGroundAndRunsWithLegsInOppositePhase) {
    auto r = rig();
    auto bind = poseAt(*r, "", 0);
    // Hips at a man's height above the feet at the origin, the head above them.
    EXPECT_GT(place(*r, bind, "legL").y, 0.8f);
    EXPECT_LT(place(*r, bind, "legL").y, 1.1f);
    EXPECT_GT(place(*r, bind, "head").y, place(*r, bind, "armL").y);
    const float quarter = r->clip("run")->length / 4;
    auto stride = poseAt(*r, "run", quarter);
    EXPECT_GT(along(*r, stride, "legL").z, 0.3f) << "the left foot is ahead a quarter into the stride";
    EXPECT_LT(along(*r, stride, "legR").z, -0.3f) << "and the right foot behind";
    auto other = poseAt(*r, "run", 3 * quarter);
    EXPECT_LT(along(*r, other, "legL").z, -0.3f) << "and the other way round three quarters in";
}

TEST_P(SoldierArtTest, DiesOntoItsBackAndStaysThere) {
    auto r = rig();
    const float end = r->clip("die")->length;
    for (float t : {end, end + 5}) {
        auto lying = poseAt(*r, "die", t);
        const Vec3 up = lying[static_cast<size_t>(r->skeleton.boneIndex("body"))].rotation * Vec3::up();
        EXPECT_LT(up.z, -0.9f) << "the chest faces the sky with the head behind";
        EXPECT_LT(place(*r, lying, "body").y, 0.35f);
        EXPECT_LT(place(*r, lying, "head").y, 0.45f);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SoldierArtTest, ::testing::ValuesIn(art::soldierKinds),
                         [](const auto& info) { return std::string(art::soldierKindName(info.param)); });

TEST(SoldierArtAttack, MeleeKindsRaiseTheirWeaponOverTheHeadBeforeTheBlow) {
    art::registerSoldierRigs();
    for (SoldierKind kind : {SoldierKind::swordsman, SoldierKind::skeleton, SoldierKind::heavy}) {
        auto r = RigLibrary::instance().find(art::soldierKindName(kind));
        ASSERT_TRUE(r);
        auto windUp = poseAt(*r, "attack", 0.4f);
        auto blow = poseAt(*r, "attack", 0.62f);
        EXPECT_GT(place(*r, windUp, "weapon").y, place(*r, windUp, "head").y) << art::soldierKindName(kind);
        EXPECT_LT(place(*r, blow, "weapon").y, place(*r, windUp, "weapon").y - 0.4f) << art::soldierKindName(kind);
    }
    RigLibrary::instance().clear();
}

TEST(SoldierArtAttack, TheArcherDrawsFromAQuarterAndLoosesAtTheEnd) {
    auto r = art::makeSoldierRig(SoldierKind::archer);
    // The string hand's reach from the bow hand, at points of the attack state the archer's shot reads.
    auto apart = [&](float t) {
        auto pose = poseAt(*r, "attack", t * r->clip("attack")->length);
        Vec3 stringHand = place(*r, pose, "armR") + along(*r, pose, "armR") * 0.6f;
        return distance(stringHand, place(*r, pose, "weapon"));
    };
    EXPECT_NEAR(apart(0.1f), apart(0.25f), 0.02f) << "nocked, waiting";
    EXPECT_GT(apart(0.6f), apart(0.25f) + 0.1f) << "drawing";
    EXPECT_GT(apart(0.93f), apart(0.6f)) << "full draw just before the shot";
    EXPECT_LT(apart(0.98f), apart(0.93f) - 0.2f) << "loosed after the shot";
}

// Every soldier template draws the skinned model of its rig in its side's colour: blue for the player's
// knights, red for the enemy.
TEST(SoldierTemplateModels, ShowTheirRigsModelInTheSidesColour) {
    registerGameComponents();
    art::registerSoldierRigs();
    Assets assets(CROWN_SOURCE_ASSETS);
    World world(assets);
    for (SoldierKind kind : art::soldierKinds)
        for (const char* side : {"player", "enemy"}) {
            const std::string name = "battleground/" + std::string(art::soldierKindName(kind)) + "_" + side;
            SCOPED_TRACE(name);
            Entity* soldier = world.spawn(name, {0, 0, 0}, Quat::identity());
            ASSERT_NE(soldier, nullptr);
            Entity* model = soldier->findChild("Model");
            ASSERT_NE(model, nullptr);
            auto* drawn = model->get<SkinnedMeshRenderer>();
            ASSERT_NE(drawn, nullptr);
            EXPECT_EQ(drawn->model, art::soldierKindName(kind));
            EXPECT_NE(ModelLibrary::instance().find(drawn->model), nullptr);
            ASSERT_NE(drawn->animator(), nullptr);
            EXPECT_EQ(drawn->animator()->rig, drawn->model);
            EXPECT_TRUE(model->children().empty()) << "nothing else is drawn over the model";
            const Color c = drawn->material.color;
            if (std::string(side) == "player")
                EXPECT_GT(c.b, c.r + 0.4f);
            else
                EXPECT_GT(c.r, c.b + 0.4f);
        }
}

}  // namespace
}  // namespace crown
