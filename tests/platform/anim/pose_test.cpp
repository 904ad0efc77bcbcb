// Skeletons, clips and poses: a two-bone chain evaluated against matrices worked out by hand (left-handed, y up:
// a positive turn about +z takes +x to +y, about +y takes +z to +x), key sampling, looping and holding, fades,
// and an Animator playing a rig in a world.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/anim/animatedPose.h"
#include "platform/anim/animator.h"
#include "platform/anim/skeleton.h"
#include "platform/core/platformComponents.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/assets.h"

namespace fs = std::filesystem;
using namespace crown;

namespace {

const std::string fixtures = (fs::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/anim").string();
const float h = std::sqrt(0.5f);

// Columns of the expected matrix: images of x, y and z, then the translation.
struct Columns {
    Vec3 x, y, z, t;
};

void expectMatrix(const Mat4& m, const Columns& c, const std::string& label) {
    const Vec3 cols[4] = {c.x, c.y, c.z, c.t};
    for (int col = 0; col < 4; ++col) {
        EXPECT_NEAR(m.m[col][0], cols[col].x, 1e-5f) << label << " column " << col;
        EXPECT_NEAR(m.m[col][1], cols[col].y, 1e-5f) << label << " column " << col;
        EXPECT_NEAR(m.m[col][2], cols[col].z, 1e-5f) << label << " column " << col;
        EXPECT_NEAR(m.m[col][3], col == 3 ? 1.0f : 0.0f, 1e-6f) << label << " column " << col;
    }
}

void expectPoint(Vec3 got, Vec3 want, const std::string& label) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << label;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << label;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << label;
}

// A root at the origin and a forearm one metre up it. "bend": over one second the root turns 90 degrees about
// +z and slides 2 m along +z while the forearm turns 90 degrees about +y.
std::shared_ptr<Rig> armRig() {
    auto rig = std::make_shared<Rig>();
    int root = rig->skeleton.addBone("root", -1, {0, 0, 0});
    int fore = rig->skeleton.addBone("forearm", root, {0, 1, 0});
    AnimationClip bend;
    bend.name = "bend";
    bend.length = 1;
    bend.loop = false;
    bend.channel(root).rotations = {{0, Quat::identity()}, {1, Quat::axisAngle(Vec3::forward(), 90)}};
    bend.channel(root).translations = {{0, {0, 0, 0}}, {1, {0, 0, 2}}};
    bend.channel(fore).rotations = {{0, Quat::identity()}, {1, Quat::axisAngle(Vec3::up(), 90)}};
    rig->clips.push_back(bend);
    AnimationClip sway = bend;
    sway.name = "sway";
    sway.loop = true;
    rig->clips.push_back(sway);
    return rig;
}

struct Evaluated {
    std::vector<BoneTransform> pose, model;
    std::vector<Mat4> skin;
};

Evaluated evaluate(const Rig& rig, const AnimationClip& clip, float seconds) {
    Evaluated e;
    size_t n = static_cast<size_t>(rig.skeleton.boneCount());
    e.pose.resize(n);
    e.model.resize(n);
    e.skin.resize(n);
    bindPose(rig.skeleton, e.pose);
    clip.sample(seconds, e.pose);
    skinMatrices(rig.skeleton, e.pose, e.model, e.skin);
    return e;
}

}  // namespace

TEST(Skeleton, BonesNeedAnEarlierParentAndKnowTheirInverseBind) {
    Skeleton s;
    EXPECT_EQ(s.addBone("root", -1, {0, 0, 0}), 0);
    EXPECT_EQ(s.addBone("spine", 0, {0, 1, 0}), 1);
    EXPECT_EQ(s.addBone("late", 5, {0, 1, 0}), -1);
    EXPECT_EQ(s.addBone("self", 2, {0, 1, 0}), -1);
    EXPECT_EQ(s.boneIndex("spine"), 1);
    EXPECT_EQ(s.boneIndex("tail"), -1);
    // The spine sits 1 m up in the bind pose: its inverse bind takes that point back to the origin.
    expectPoint(s.inverseBind(1).matrix().transformPoint({0, 1, 0}), {0, 0, 0}, "inverse bind");
}

TEST(Skeleton, RigidTransformsAgreeWithTheEnginesMatrices) {
    const BoneTransform cases[] = {
        {{0, 0, 0}, Quat::identity()},
        {{1, 2, 3}, Quat::euler(30, 0, 0)},
        {{-1, 0.5f, 4}, Quat::euler(10, 200, 45)},
        {{0, -2, 0}, Quat::axisAngle(Vec3{1, 1, 0}.normalized(), 120)},
    };
    for (const BoneTransform& a : cases) {
        Mat4 want = Mat4::trs(a.translation, a.rotation, Vec3::one());
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) EXPECT_NEAR(a.matrix().m[col][row], want.m[col][row], 1e-5f);
        for (const BoneTransform& b : cases) {
            Mat4 product = a.matrix() * b.matrix();
            Mat4 composed = (a * b).matrix();
            Mat4 undone = (a * a.inverse()).matrix();
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row) {
                    EXPECT_NEAR(composed.m[col][row], product.m[col][row], 1e-5f);
                    EXPECT_NEAR(undone.m[col][row], col == row ? 1.0f : 0.0f, 1e-5f);
                }
        }
    }
}

TEST(Skeleton, TheBindPoseSkinsToIdentityWhateverTheBonesTurns) {
    Skeleton s;
    s.addBone("hips", -1, {0, 1, 0}, Quat::euler(0, 90, 0));
    s.addBone("spine", 0, {0, 0.4f, 0.1f}, Quat::euler(20, 0, 5));
    s.addBone("head", 1, {0, 0.5f, 0}, Quat::euler(-10, 30, 0));
    s.addBone("leg", 0, {0.2f, -0.1f, 0}, Quat::euler(0, 0, 180));
    std::vector<BoneTransform> pose(4), model(4);
    std::vector<Mat4> skin(4);
    bindPose(s, pose);
    skinMatrices(s, pose, model, skin);
    for (int bone = 0; bone < 4; ++bone)
        expectMatrix(skin[static_cast<size_t>(bone)], {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}},
                     "bone " + std::to_string(bone));
    // The head's model transform is the chain of its bind transforms.
    Mat4 chain = Mat4::trs({0, 1, 0}, Quat::euler(0, 90, 0), Vec3::one()) *
                 Mat4::trs({0, 0.4f, 0.1f}, Quat::euler(20, 0, 5), Vec3::one()) *
                 Mat4::trs({0, 0.5f, 0}, Quat::euler(-10, 30, 0), Vec3::one());
    expectPoint(model[2].translation, chain.transformPoint({0, 0, 0}), "head joint");
}

TEST(Pose, TwoBoneChainMatchesHandComputedMatrices) {
    auto rig = armRig();
    const AnimationClip& bend = *rig->clip("bend");
    struct Case {
        float seconds;
        Columns rootSkin, foreSkin;
        Vec3 tip;  // the forearm's bind-pose point (0, 2, 0), skinned by the forearm
    };
    const Case cases[] = {
        // Bind pose: both skin matrices are the identity.
        {0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}, {0, 2, 0}},
        // Root: p -> (-y, x, z + 2). Forearm: T(0,0,2) Rz90 T(0,1,0) Ry90 T(0,-1,0): p -> (-y, z, 2 - x).
        {1, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 2}}, {-2, 0, 2}},
        // Half way: 45 degrees each (normalised lerp of 0 and 90 is exactly 45), 1 m along z. The tip is on the
        // forearm's own axis, so its turn about y leaves it alone: Rz45 (0, 2, 0) + (0, 0, 1).
        {0.5f,
         {{h, h, 0}, {-h, h, 0}, {0, 0, 1}, {0, 0, 1}},
         // Forearm: T(0,0,1) Rz45 T(0,1,0) Ry45 T(0,-1,0); Ry45 takes x to (h, 0, -h) and z to (h, 0, h).
         {{h * h, h * h, -h}, {-h, h, 0}, {h * h, h * h, h}, {0, 0, 1}},
         {-2 * h, 2 * h, 1}},
    };
    for (const Case& c : cases) {
        Evaluated e = evaluate(*rig, bend, c.seconds);
        std::string at = "at " + std::to_string(c.seconds) + " s";
        expectMatrix(e.skin[0], c.rootSkin, "root " + at);
        expectMatrix(e.skin[1], c.foreSkin, "forearm " + at);
        expectPoint(e.skin[1].transformPoint({0, 2, 0}), c.tip, "tip " + at);
        // The forearm's joint follows the root: model-space origin of the forearm.
        expectPoint(e.model[1].translation, e.skin[0].transformPoint({0, 1, 0}), "joint " + at);
    }
}

TEST(Pose, LoopingClipsWrapAndOthersHoldTheirEnds) {
    auto rig = armRig();
    const AnimationClip& bend = *rig->clip("bend");
    const AnimationClip& sway = *rig->clip("sway");
    struct Case {
        const AnimationClip* clip;
        float seconds;
        float sameAs;  // seconds of the same clip that give the same pose
    };
    const Case cases[] = {
        {&bend, 2.0f, 1.0f}, {&bend, -1.0f, 0.0f}, {&sway, 1.25f, 0.25f}, {&sway, 3.5f, 0.5f}, {&sway, -0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        Evaluated a = evaluate(*rig, *c.clip, c.seconds);
        Evaluated b = evaluate(*rig, *c.clip, c.sameAs);
        for (int bone = 0; bone < 2; ++bone)
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row)
                    EXPECT_NEAR(a.skin[bone].m[col][row], b.skin[bone].m[col][row], 1e-5f)
                        << c.clip->name << " at " << c.seconds << " vs " << c.sameAs;
    }
}

TEST(Pose, BonesWithoutKeysKeepTheirBindAndBlendingMixesPoses) {
    Rig rig;
    rig.skeleton.addBone("root", -1, {0, 0, 0});
    rig.skeleton.addBone("head", 0, {0, 1.5f, 0}, Quat::axisAngle(Vec3::up(), 30));
    AnimationClip nod;
    nod.channel(0).translations = {{0, {1, 0, 0}}};
    std::vector<BoneTransform> pose(2), other(2);
    bindPose(rig.skeleton, pose);
    nod.sample(0.3f, pose);
    expectPoint(pose[0].translation, {1, 0, 0}, "keyed root");
    expectPoint(pose[1].translation, {0, 1.5f, 0}, "unkeyed head keeps its bind translation");
    EXPECT_NEAR(std::fabs(dot(pose[1].rotation * Vec3::forward(), Quat::axisAngle(Vec3::up(), 30) * Vec3::forward())),
                1.0f, 1e-6f);

    bindPose(rig.skeleton, other);
    blendPoses(other, pose, 0.25f);  // a quarter of the way from the bind pose to the nod
    expectPoint(pose[0].translation, {0.25f, 0, 0}, "blended root");
}

// ---- An Animator playing a rig ----

void expectSame(const Mat4& got, const Mat4& want, const std::string& label) {
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) EXPECT_NEAR(got.m[col][row], want.m[col][row], 1e-5f) << label;
}

class AnimatedModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerPlatformComponents(); }
    void SetUp() override {
        // The fighter controller's states are named after their clips: "Run" (0.8 s, looping) plays the sway
        // and "Dead" (1.5 s, once) the bend; the other states have no clip.
        auto rig = armRig();
        rig->clips[0].name = "Dead";
        rig->clips[1].name = "Run";
        RigLibrary::instance().add("arm", rig);
        arm = rig;
        std::string error;
        ASSERT_TRUE(world.loadSceneFileNow(fixtures + "/scenes/fighters.json", error)) << error;
        model = world.createEntity("Arm")->add<Animator>();
        model->controller = "fighter";
        model->rig = "arm";
        model->rebind();
    }
    void TearDown() override { RigLibrary::instance().clear(); }

    LogCapture log;
    Assets assets{fixtures};
    World world{assets};
    Animator* model = nullptr;
    std::shared_ptr<const Rig> arm;
};

TEST_F(AnimatedModel, TheStatesClipIsPlayedAtTheStatesPaceIntoBoneMatrices) {
    ASSERT_EQ(model->boneMatrices().size(), 2u);
    // 0.2 s into the 0.8 s Run state is a quarter of the way through the 1 s sway; 1.0 s in, a quarter again.
    for (float seconds : {0.2f, 0.8f}) {
        world.runFrame(seconds);
        Evaluated want = evaluate(*arm, *arm->clip("Run"), 0.25f);
        expectSame(model->boneMatrices()[0], want.skin[0], "root");
        expectSame(model->boneMatrices()[1], want.skin[1], "forearm");
    }
    // The missing clips are named once, when the rig was bound.
    EXPECT_EQ(log.count("Animator on \"Arm\": rig \"arm\" has no clip \"Attack\", \"Flinch\", \"Summon\"; those "
                        "states show the bind pose"),
              1);
}

TEST_F(AnimatedModel, ANonLoopingStateHoldsTheClipsLastPose) {
    model->setTrigger("Die");
    world.runFrame(0.25f);                               // into Dead
    for (int i = 0; i < 12; ++i) world.runFrame(0.25f);  // 3 s of a 1.5 s state
    EXPECT_TRUE(model->isInState("Dead"));
    // The bend's end, as worked out by hand above.
    expectMatrix(model->boneMatrices()[0], {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 2}}, "root held");
    expectMatrix(model->boneMatrices()[1], {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 2}}, "forearm held");
}

TEST_F(AnimatedModel, AFadeBlendsTheOldStatesPoseIntoTheNewOne) {
    world.runFrame(0.2f);
    model->setBool("Spawning", true);
    world.runFrame(0.125f);  // Run is 0.325 s in when Summon (0.25 s fade, no clip: bind pose) takes over
    world.runFrame(0.125f);  // half way through the fade; Run, still counting, is 0.45 s in
    ASSERT_TRUE(model->isInState("Summon"));
    std::vector<BoneTransform> run(2), bind(2);
    std::vector<BoneTransform> modelSpace(2);
    std::vector<Mat4> skin(2);
    bindPose(arm->skeleton, run);
    bindPose(arm->skeleton, bind);
    arm->clip("Run")->sample(0.45f / 0.8f, run);
    blendPoses(run, bind, 0.5f);
    skinMatrices(arm->skeleton, bind, modelSpace, skin);
    // The sway slides the root 2 m along z per second: 1.125 m at 0.5625 s, half of it after the blend.
    expectPoint(model->animatedPose().localPose()[0].translation, {0, 0, 0.5625f}, "faded root");
    expectSame(model->boneMatrices()[0], skin[0], "root");
    expectSame(model->boneMatrices()[1], skin[1], "forearm");
}

TEST_F(AnimatedModel, AnUnknownRigIsReportedAndGivesNoMatrices) {
    log.clear();
    model->rig = "tentacle";
    model->rebind();
    world.runFrame(0.25f);
    EXPECT_TRUE(model->boneMatrices().empty());
    EXPECT_EQ(log.lines, std::vector<std::string>{"Animator on \"Arm\": no rig \"tentacle\"; it shows no pose"});
}
