// The demo campaign level: it loads, shows every kind of base, and its graph and taps line up.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "campaign/baseManager.h"
#include "campaign/globalTouchManager.h"
#include "campaign/sceneGraph.h"
#include "campaignTestSupport.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace crown {
namespace {

using test::CampaignScene;

// Gives each test a freshly loaded demo level and its bases. The pointers in bases refer to
// entities of s.world, so they must not be used after that world drops them.
class DemoLevelGraph : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(s.world.loadSceneNow("campaign_demo", error)) << error;
        s.world.findAllWithTag("Base", bases);
        // An empty list would let the loops over bases pass without checking anything. A fatal
        // failure in SetUp also keeps the test body from running.
        ASSERT_FALSE(bases.empty());
    }
    // Dereferences without a test, so it relies on each entity tagged Base carrying a baseManager,
    // which is also a rule of the scene checker.
    baseManager& of(Entity* e) { return *e->get<baseManager>(); }

    CampaignScene s;
    std::vector<Entity*> bases;
};

// Four sides times two types make eight kinds, and all of them must appear. Together with the
// upper limit of eight bases this means exactly eight bases, one of each kind. Adding a base to
// the demo, or changing the side of one, therefore fails here.
TEST_F(DemoLevelGraph, HasEveryKindOfBase) {
    EXPECT_GE(bases.size(), 6u);
    EXPECT_LE(bases.size(), 8u);
    std::set<std::pair<baseManager::baseSide, baseManager::baseType>> kinds;
    std::set<std::pair<baseManager::baseType, int>> fortifications;
    for (Entity* e : bases) {
        kinds.insert({of(e).baseAlliance, of(e).baseAppliance});
        fortifications.insert({of(e).baseAppliance, of(e).baseFortification});
    }
    for (auto side : {baseManager::baseSide::neutral, baseManager::baseSide::captured, baseManager::baseSide::enemy,
                      baseManager::baseSide::outlander})
        for (auto type : {baseManager::baseType::ground, baseManager::baseType::aerial})
            EXPECT_TRUE(kinds.count({side, type})) << baseManager::sideWord(side) << baseManager::typeWord(type);
    // Two types times three fortification levels give six pairs, which the same bases have to
    // cover between them.
    for (auto type : {baseManager::baseType::ground, baseManager::baseType::aerial})
        for (int f = 1; f <= 3; ++f) EXPECT_TRUE(fortifications.count({type, f})) << baseManager::typeWord(type) << f;
}

// No frame is run, so all of this must already be in place once the scene has loaded.
TEST_F(DemoLevelGraph, RegistryAndPlayerInputAreWired) {
    ASSERT_NE(s.world.find("___SceneGraph"), nullptr);
    EXPECT_EQ(sceneGraph::basesInTheScene.size(), bases.size());
    Entity* input = s.world.findWithTag("GlobalTouchManager");
    ASSERT_NE(input, nullptr);
    EXPECT_NE(input->get<globalTouchManager>(), nullptr);
    Entity* background = s.world.findWithTag("Deactivator");
    ASSERT_NE(background, nullptr);
    EXPECT_NE(background->get<PlaneCollider>(), nullptr);
    // Before the first tap the background counts as the tapped object, not a null one.
    EXPECT_EQ(globalTouchManager::objectTapped.get(), background);
    EXPECT_TRUE(globalTouchManager::tapEnabled);
}

TEST_F(DemoLevelGraph, GroundRoadsExistForEveryReachAndOneGoesOneWay) {
    // Needed before reach is read: aerial bases only get their full reach on the first tick.
    s.runFrames(1);
    std::map<int, Entity*> byId;
    for (Entity* e : bases) byId[of(e).nodeID] = e;
    int oneWay = 0;
    for (Entity* e : bases) {
        baseManager& b = of(e);
        if (b.baseAppliance == baseManager::baseType::aerial) {
            // An aerial base reaches all bases but itself, so in a level of eight it lists seven.
            EXPECT_EQ(b.nodesInReach.size(), bases.size() - 1) << e->name();
            continue;
        }
        for (int id : b.nodesInReach) {
            // The lookup inserts a null entry for an unknown id, which the next line catches
            // before the pointer is used.
            Entity* other = byId[id];
            ASSERT_NE(other, nullptr) << id;
            // getPath takes the destination first and the sending base second.
            EXPECT_NE(b.getPath(other, e), nullptr) << e->name() << " -> " << id;
            // Asks with the bases swapped compared with getPath above, that is, for the road back.
            // A two-way pair adds nothing from either end, while a one-way road is met only from
            // its starting end and so counts once. Aerial destinations are left out.
            if (of(other).baseAppliance == baseManager::baseType::ground &&
                !sceneGraph::checkPathBetweenBases(e, other))
                ++oneWay;
        }
    }
    EXPECT_EQ(oneWay, 1);
}

TEST_F(DemoLevelGraph, TappingABaseFromTheMainCameraHitsIt) {
    Camera* camera = s.world.mainCamera();
    ASSERT_NE(camera, nullptr);
    // For a forward vector of length one, a y below -0.9 means a tilt of more than about 64
    // degrees below the horizon.
    EXPECT_LT(camera->entity().forward().y, -0.9f) << "the camera looks down on the map";
    s.runFrames(1);
    for (Entity* e : bases) {
        // Goes from the base's world position to the screen and back through a ray, as a finger on
        // the middle of the base would. Hitting another entity means that something covers the
        // base.
        Vec3 screen = camera->worldToScreenPoint(e->position());
        EXPECT_GT(screen.x, 0);
        EXPECT_LT(screen.x, s.world.screen.width);
        EXPECT_GT(screen.y, 0);
        EXPECT_LT(screen.y, s.world.screen.height);
        RaycastHit hit;
        ASSERT_TRUE(s.world.raycast(camera->screenPointToRay({screen.x, screen.y}), 1000, hit)) << e->name();
        EXPECT_EQ(hit.entity, e) << "hit " << (hit.entity ? hit.entity->name() : "nothing");
    }
}

}  // namespace
}  // namespace crown
