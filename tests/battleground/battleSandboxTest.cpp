// The test battle field "battle_sandbox": its generated ground with the hill, and a battle played on it headless
// whose report says that both sides fought.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../platform/prefs/prefsTestSupport.h"
#include "battleground/GroundMesh.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/backend/headless/headlessFrontend.h"
#include "platform/core/world.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "platform/scene/assets.h"
#include "platform/scene/checker.h"

namespace crown {
namespace {

class Sandbox : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerGameComponents(); }

    void load() {
        std::string error;
        ASSERT_TRUE(world.loadSceneNow("battle_sandbox", error)) << error;
    }
    // The height of whatever a ray straight down from high above (x, z) hits first.
    float groundHeightAt(float x, float z) {
        RaycastHit hit;
        if (!world.raycast({{x, 50, z}, {0, -1, 0}}, 100, hit)) return -1000;
        return hit.point.y;
    }

    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
};

TEST_F(Sandbox, PassesTheSceneChecker) {
    std::vector<LoadIssue> issues = checkSceneFile(assets.scenePath("battle_sandbox"), assets.root());
    std::string all;
    for (const LoadIssue& i : issues) all += "\n  " + i.text();
    EXPECT_TRUE(issues.empty()) << all;
}

TEST_F(Sandbox, TheGroundRisesIntoAHillThatRaysAndTheNavigationMeshFollow) {
    load();
    Entity* ground = world.findWithTag("Battle ground");
    ASSERT_NE(ground, nullptr);
    const GroundMesh* shape = ground->get<GroundMesh>();
    ASSERT_NE(shape, nullptr);
    const MeshCollider* collider = ground->get<MeshCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->vertices.size(), static_cast<size_t>((shape->cells + 1) * (shape->cells + 1)));
    EXPECT_EQ(collider->triangles.size(), static_cast<size_t>(shape->cells * shape->cells * 6));

    const Vec2 top = shape->hillCenter;
    EXPECT_NEAR(groundHeightAt(top.x, top.y), shape->hillHeight, 0.05f);
    EXPECT_NEAR(groundHeightAt(top.x + shape->hillRadius / 2, top.y), shape->hillHeight / 2, 0.2f);
    EXPECT_NEAR(groundHeightAt(top.x + shape->hillRadius + 1, top.y), 0, 0.01f);

    ASSERT_TRUE(world.navigation().hasMesh());
    EXPECT_GE(world.navigation().obstacleCount(), 6) << "every castle part is carved out";
    Vec3 onMesh;
    ASSERT_TRUE(world.navigation().nearestPoint({top.x, 0, top.y}, onMesh));
    EXPECT_GT(onMesh.y, shape->hillHeight - 0.6f) << "the agents walk over the hill, not through it";
    // The two castles are joined by a walk, over or round the hill.
    std::vector<Vec3> corners;
    EXPECT_TRUE(world.navigation().findPath({0, 0, -14}, {0, 0, 14}, corners));
}

// Two minutes of the sandbox, as `--headless --scene battle_sandbox --seconds 120 --report` plays it.
TEST_F(Sandbox, AHeadlessRunIsABattleBothSidesLoseSoldiersIn) {
    test::TempFolder folder;
    RunOptions o;
    o.assetsRoot = CROWN_SOURCE_ASSETS;
    o.sceneName = "battle_sandbox";
    o.seconds = 120;
    o.memoryPrefs = true;
    o.reportPath = folder.file("report.json");
    ASSERT_EQ(runHeadless(o), exitNormal);
    const nlohmann::json report = nlohmann::json::parse(test::readBytes(o.reportPath));
    ASSERT_TRUE(report.contains("battle")) << report.dump();
    const nlohmann::json& battle = report["battle"];
    SCOPED_TRACE(battle.dump());
    EXPECT_EQ(battle["scene"], "battle_sandbox");
    EXPECT_GT(battle["deaths"]["Knight"].get<int>(), 0);
    EXPECT_GT(battle["deaths"]["Enemy"].get<int>(), 0);
    EXPECT_GT(battle["wavesSpawned"].get<int>(), 0);
    EXPECT_GT(battle["arrowsShot"].get<int>(), 0);
    EXPECT_GT(battle["skeletonsSummoned"].get<int>(), 0);
    // Waves of 3, 5, 7, ... every 12 s or so: some enemies are still standing.
    EXPECT_GT(battle["alive"]["Enemy"].get<int>(), 0);
    EXPECT_GE(battle["alive"]["Knight"].get<int>(), 0);
    // Soldiers reached castles: some lives are gone from the 600 each side started with.
    const double player = battle["castleLives"]["Player Castle"].get<double>();
    const double enemy = battle["castleLives"]["Enemy Castle"].get<double>();
    EXPECT_LT(player + enemy, 1200);
}

TEST(GroundMeshShape, TheHillIsARaisedCosineFlatAtItsRim) {
    GroundMesh g;
    g.hillCenter = {2, -1};
    g.hillRadius = 8;
    g.hillHeight = 3;
    struct Case {
        float x, z, height;
    };
    const Case cases[] = {{2, -1, 3}, {6, -1, 1.5f}, {2, 3, 1.5f}, {10, -1, 0}, {20, 20, 0}, {-6, -1, 0}};
    for (const Case& c : cases) EXPECT_NEAR(g.heightAt(c.x, c.z), c.height, 1e-4f) << c.x << ", " << c.z;
    g.hillRadius = 0;
    EXPECT_EQ(g.heightAt(2, -1), 0) << "no hill without a radius";
}

}  // namespace
}  // namespace crown
