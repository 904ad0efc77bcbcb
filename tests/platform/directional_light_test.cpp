// The scene's sun as a scene declares it: its fields, their defaults, and the way it points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/core/entity.h"
#include "platform/core/platformComponents.h"
#include "platform/core/world.h"
#include "platform/render/renderers.h"
#include "platform/scene/assets.h"
#include "platform/scene/sceneLoader.h"

namespace crown {
namespace {

class DirectionalLightTest : public ::testing::Test {
protected:
    // Runs before each test, so the registration is repeated within one process.
    void SetUp() override { registerPlatformComponents(); }
    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
    std::vector<LoadIssue> issues;
};

TEST_F(DirectionalLightTest, SceneSetsColourIntensityAndShadowsAndTheRestKeepDefaults) {
    // The first light sets its fields and the second names only its type, so the second shows the
    // defaults. Both are in one scene, which also shows that the first one's values do not leak
    // into the other.
    ASSERT_TRUE(loadSceneText(world, R"({"entities": [
        {"id": "sun", "name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "DirectionalLight",
            "fields": {"color": [1, 0.9, 0.8, 1], "intensity": 0.5, "shadows": false}}]},
        {"id": "plain", "name": "Plain sun", "components": [{"type": "DirectionalLight"}]}
    ]})",
                              "suns.json", issues));
    const auto* sun = world.findByFileId("sun")->get<DirectionalLight>();
    // Stops here if the component was not created, before the pointer is used.
    ASSERT_NE(sun, nullptr);
    EXPECT_FLOAT_EQ(sun->color.g, 0.9f);
    EXPECT_FLOAT_EQ(sun->color.b, 0.8f);
    EXPECT_FLOAT_EQ(sun->intensity, 0.5f);
    EXPECT_FALSE(sun->shadows);

    const auto* plain = world.findByFileId("plain")->get<DirectionalLight>();
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->color.r, 1);
    EXPECT_FLOAT_EQ(plain->intensity, 1);
    EXPECT_TRUE(plain->shadows);
}

TEST_F(DirectionalLightTest, LightTravelsAlongTheEntitysForward) {
    struct Case {
        Vec3 euler;
        Vec3 travels;
    };
    // In the last row, a pitch of 45 degrees takes forward (0, 0, 1) to (0, -0.707, 0.707), and
    // the half turn about y then flips z to -0.707. Turning first and pitching about the world's x
    // axis afterwards would send the light upwards instead.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}},
        {{90, 0, 0}, {0, -1, 0}},  // pitched down: straight down
        {{0, 90, 0}, {1, 0, 0}},   // turned clockwise seen from above: towards +x
        {{45, 180, 0}, {0, -0.70710677f, -0.70710677f}},
    };
    for (const Case& c : cases) {
        Entity* e = world.createEntity("Sun");
        // The entity is given no parent, so its local rotation is also its rotation in the world.
        // It is set before the direction is read.
        e->setLocalRotation(Quat::euler(c.euler));
        const Vec3 d = e->add<DirectionalLight>()->direction();
        EXPECT_NEAR(d.x, c.travels.x, 1e-5f) << c.euler.x << " " << c.euler.y;
        EXPECT_NEAR(d.y, c.travels.y, 1e-5f) << c.euler.x << " " << c.euler.y;
        EXPECT_NEAR(d.z, c.travels.z, 1e-5f) << c.euler.x << " " << c.euler.y;
    }
}

}  // namespace
}  // namespace crown
