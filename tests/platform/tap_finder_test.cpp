// The tap finder: which input makes a tap, and what the ray from the main camera through it hits.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/input/tapFinder.h"
#include "platform/render/camera.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

// Checks which input counts as a tap and what lies under it, in two stages. A table feeds
// hand-filled input to findTap, with no world needed, and compares both the answer and the
// reported point. The fixture tests then send rays from a camera through an 800 x 600 screen:
// first by a given point with entityAtScreenPoint, then by input with tappedEntity. The fixture
// leaves the camera out, so that a test can look at the world before and after one exists.
struct TapCase {
    const char* what;
    bool touch;
    TouchPhase phase;
    bool mouseDown;
    bool mouseUp;
    MouseTap mouse;
    bool tapped;
    Vec2 point;
};

// The two points differ in both coordinates, so the reported point alone tells whether the finger
// or the mouse made the tap.
constexpr Vec2 fingerAt{10, 20};
constexpr Vec2 mouseAt{300, 40};

// A finger that is not lifting does not block the mouse: Moved together with a mouse release gives
// mouseAt.
const TapCase tapCases[] = {
    {"a lifting finger", true, TouchPhase::Ended, false, false, MouseTap::release, true, fingerAt},
    {"a lifting finger, mouse on press", true, TouchPhase::Ended, false, false, MouseTap::press, true, fingerAt},
    {"the finger wins over the mouse", true, TouchPhase::Ended, false, true, MouseTap::release, true, fingerAt},
    {"a finger still down", true, TouchPhase::Began, false, false, MouseTap::release, false, {}},
    {"a moving finger, mouse released", true, TouchPhase::Moved, false, true, MouseTap::release, true, mouseAt},
    {"a mouse release", false, TouchPhase::Began, false, true, MouseTap::release, true, mouseAt},
    {"a mouse press read on release", false, TouchPhase::Began, true, false, MouseTap::release, false, {}},
    {"a mouse press read on press", false, TouchPhase::Began, true, false, MouseTap::press, true, mouseAt},
    {"a mouse release read on press", false, TouchPhase::Began, false, true, MouseTap::press, false, {}},
    {"nothing", false, TouchPhase::Began, false, false, MouseTap::release, false, {}},
};

TEST(TapFinder, AFingerCountsWhenItLiftsTheMouseOnTheChosenEdge) {
    for (const TapCase& c : tapCases) {
        SCOPED_TRACE(c.what);
        InputState input;
        if (c.touch) input.touches.push_back({0, fingerAt, {}, c.phase});
        input.mousePosition = mouseAt;
        input.mouseDown[mouseLeft] = c.mouseDown;
        input.mouseUp[mouseLeft] = c.mouseUp;
        // No row expects this point, so a tap that is reported without its position being written
        // fails the comparison below.
        Vec2 point{-1, -1};
        EXPECT_EQ(findTap(input, point, c.mouse), c.tapped);
        if (c.tapped) {
            EXPECT_EQ(point, c.point);
        }
    }
}

// A camera looking down +z at a unit sphere 10 m ahead, on an 800 x 600 screen.
class TapRay : public testing::Test {
protected:
    Assets assets{(std::filesystem::temp_directory_path() / "crown-tap-test-no-assets").string()};
    World world{assets};
    Entity* target = nullptr;

    void SetUp() override {
        // On this size the pixel {400, 300} is the middle, where the ray runs straight along +z
        // into the target.
        world.screen.width = 800;
        world.screen.height = 600;
        target = world.createEntity("target");
        target->setPosition({0, 0, 10});
        target->add<SphereCollider>();
    }
    void addCamera() { world.createEntity("camera")->add<Camera>(); }
};

TEST_F(TapRay, HitsTheFirstColliderThroughTheTapAndKeepsTheRay) {
    addCamera();
    Ray ray;
    RaycastHit hit;
    EXPECT_EQ(entityAtScreenPoint(world, {400, 300}, ray, hit), target);
    EXPECT_EQ(hit.entity, target);
    EXPECT_NEAR(ray.direction.z, 1, 1e-4f);
    EXPECT_EQ(entityAtScreenPoint(world, {0, 0}, ray, hit), nullptr) << "the corner misses";
    // A reach of 5 m ends well before the sphere centred 10 m away, though the same point hit it
    // above.
    EXPECT_EQ(entityAtScreenPoint(world, {400, 300}, ray, hit, 5), nullptr) << "beyond the reach";
}

TEST_F(TapRay, TappedEntityNeedsATapAndAMainCamera) {
    Ray ray;
    RaycastHit hit;
    world.input.mousePosition = {400, 300};
    world.input.mouseUp[mouseLeft] = true;
    // A marker origin: a call that fails for want of a camera must leave it untouched.
    ray.origin = {7, 7, 7};
    EXPECT_EQ(tappedEntity(world, ray, hit), nullptr) << "no camera";
    EXPECT_EQ(ray.origin, (Vec3{7, 7, 7})) << "the ray stays as it was";
    addCamera();
    EXPECT_EQ(tappedEntity(world, ray, hit), target);
    EXPECT_EQ(tappedEntity(world, ray, hit, MouseTap::press), nullptr) << "a release is no press";
    world.input.mouseUp[mouseLeft] = false;
    EXPECT_EQ(tappedEntity(world, ray, hit), nullptr) << "no tap";
}

}  // namespace
}  // namespace crown
