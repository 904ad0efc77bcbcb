// The soldiers as the window renderer draws them, offscreen: both sides' colours show on the green ground,
// the draw calls stay the same however many soldiers there are, the GPU follows the animator's pose (a dead
// soldier lies flat) and the bone-weight setting reaches the drawing.
// Set CROWN_KEEP_PICTURES to a folder to keep the pictures the tests look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "game/art/soldierArt.h"
#include "platform/anim/animator.h"
#include "platform/backend/sdl/glRenderer.h"
#include "platform/backend/sdl/glWindow.h"
#include "platform/backend/sdl/pngWriter.h"
#include "platform/core/entity.h"
#include "platform/core/platformComponents.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/render/skinnedModels.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

// Draws soldiers through the real OpenGL renderer and checks them by the picture read back and by
// the renderer's counts for the last frame. Each test places a camera, a ground and soldiers with
// the fixture's helpers, then calls drawFrames, which advances the world and fills the shared
// pixel buffer. The colour count and the search for the highest figure read that buffer, so they
// describe the latest drawFrames call. The window is shared by the tests, while world and renderer
// are made anew for each one.
constexpr int pictureWidth = 480, pictureHeight = 270;
constexpr Color knightBlue{0.2f, 0.42f, 0.95f, 1}, enemyRed{0.88f, 0.18f, 0.14f, 1};
constexpr Color grass{0.33f, 0.55f, 0.24f, 1};

// Opened once and owned by the static. The error text is static as well, so after a failed open
// each test reports the original reason.
GlWindow* offscreenWindow(std::string& error) {
    static std::string openError;
    static std::unique_ptr<GlWindow> window = GlWindow::open({{pictureWidth, pictureHeight}, true, false}, openError);
    error = openError;
    return window.get();
}

class SoldierDrawingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerPlatformComponents();
        art::registerSoldierRigs();
    }
    static void TearDownTestSuite() {
        RigLibrary::instance().clear();
        ModelLibrary::instance().clear();
    }
    void SetUp() override {
        std::string error;
        window = offscreenWindow(error);
        ASSERT_NE(window, nullptr) << "no offscreen OpenGL context: " << error;
        renderer = GlRenderer::create(CROWN_SOURCE_ASSETS, error);
        ASSERT_NE(renderer, nullptr) << error;
        world.screen = {pictureWidth, pictureHeight};
        world.setRenderer(renderer.get());
    }
    // The renderer member is destroyed before the world, so the world has to let go of it here.
    void TearDown() override { world.setRenderer(nullptr); }

    void camera(Vec3 at, Vec3 lookAt, float fieldOfView = 40) {
        Entity* e = world.createEntity("Main Camera");
        e->setTag("MainCamera");
        e->setLocalPosition(at);
        // The rotation comes from the direction between the two points, so they must not coincide.
        e->setLocalRotation(Quat::lookRotation(lookAt - at));
        auto* c = e->add<Camera>();
        c->fieldOfView = fieldOfView;
        c->backgroundColor = {0.5f, 0.5f, 0.5f, 1};
        c->farClipPlane = 400;
    }
    void ground(float size) {
        Entity* e = world.createEntity("Ground");
        // The quad is tipped to lie flat, so its local x and y, scaled by size below, span the
        // ground's x and z.
        e->setLocalRotation(Quat::euler(90, 0, 0));
        e->setLocalScale({size, size, 1});
        auto* r = e->add<MeshRenderer>();
        r->mesh = "quad";
        r->material.color = grass;
    }
    // A soldier as the templates build one: the animator on the soldier, the model on its child "Model".
    Entity* soldier(art::SoldierKind kind, Vec3 at, float turn, Color side, bool animated = true) {
        Entity* e = world.createEntity(std::string(art::soldierKindName(kind)));
        e->setLocalPosition(at);
        e->setLocalRotation(Quat::euler(0, turn, 0));
        if (animated) {
            auto* a = e->add<Animator>();
            a->controller = "soldier";
            a->rig = std::string(art::soldierKindName(kind));
            // Rebinding comes after the controller and rig are named, since those are what it has
            // to bind.
            a->rebind();
        }
        Entity* model = world.createEntity("Model");
        model->setParent(e, false);
        auto* r = model->add<SkinnedMeshRenderer>();
        r->model = std::string(art::soldierKindName(kind));
        r->material.color = side;
        return e;
    }
    // Rows and columns of soldiers of every kind, sides alternating, spaced `gap` apart around the origin.
    void army(int count, float gap) {
        // The side of the smallest square that holds them all: 100 soldiers give 10, and 1000 give
        // 32 (the root is 31.6), with only 8 in the last row. At a gap of 1.1 the 32 columns run
        // from x = -17.6 to 16.5.
        const int across = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        for (int i = 0; i < count; ++i) {
            const float x = (static_cast<float>(i % across) - across / 2.0f) * gap;
            const float z = (static_cast<float>(i / across) - across / 2.0f) * gap;
            // Kinds cycle one by one while the side changes every five soldiers, so with five
            // kinds each appears in both colours. The turn varies the facing: i = 10 gives 370 %
            // 360 = 10 degrees.
            soldier(art::soldierKinds[static_cast<size_t>(i) % art::soldierKinds.size()], {x, 0, z},
                    static_cast<float>(i * 37 % 360), (i / 5) % 2 ? enemyRed : knightBlue);
        }
    }

    // Only the last frame is read back; the earlier ones move the animation on by a sixtieth of a
    // second each.
    void drawFrames(int frames, const char* keepAs = nullptr) {
        for (int i = 0; i < frames; ++i) world.runFrame(1.0f / 60);
        pixels = window->readFrame(width, height);
        if (const char* folder = std::getenv("CROWN_KEEP_PICTURES"); folder && keepAs) {
            std::string error;
            writePng(std::string(folder) + "/" + keepAs + ".png", width, height, pixels, error);
        }
    }
    // Pixels whose colour leans clearly to red, green or blue (index 0, 1, 2).
    int leaning(int channel) const {
        int n = 0;
        // An empty buffer gives a count of zero.
        for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
            const int c[3] = {pixels[i], pixels[i + 1], pixels[i + 2]};
            // The other two channels are found by wrapping round: for blue (2) they are 0 and 1.
            const int own = c[channel], a = c[(channel + 1) % 3], b = c[(channel + 2) % 3];
            // The grass colour as 84, 140, 61 leads red by 56, so a margin much above 50 would
            // stop counting it as green.
            if (own > a + 50 && own > b + 50) ++n;
        }
        return n;
    }
    // The highest picture row (from the top) where anything but ground and sky shows, or height when none.
    int topOfFigures() const {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
                // The camera's 0.5 grey is about 128 in each channel; up to 3 either way still
                // counts as sky.
                const bool sky = std::abs(p[0] - 128) < 4 && std::abs(p[1] - 128) < 4 && std::abs(p[2] - 128) < 4;
                const bool grassy = p[1] > p[0] + 20 && p[1] > p[2] + 20;
                if (!sky && !grassy) return y;
            }
        return height;
    }

    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
    GlWindow* window = nullptr;
    std::unique_ptr<GlRenderer> renderer;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

TEST_F(SoldierDrawingTest, BothSidesShowInTheirColoursOnTheGrass) {
    camera({0, 4.5f, -9}, {0, 0.8f, 1.5f});
    ground(60);
    const int before = leaning(2);
    for (size_t k = 0; k < art::soldierKinds.size(); ++k) {
        const float x = (static_cast<float>(k) - 2) * 1.8f;
        soldier(art::soldierKinds[k], {x, 0, 0}, 180, knightBlue);
        // Each enemy stands half a unit aside and three units farther from the camera, so the
        // knight in front does not hide it completely.
        Entity* enemy = soldier(art::soldierKinds[k], {x + 0.5f, 0, 3}, 180, enemyRed);
        enemy->get<Animator>()->setBool("Attacking", true);
    }
    drawFrames(40, "sides");
    EXPECT_EQ(before, 0);
    // The picture has 480 * 270 = 129600 pixels, so the three limits are 1296 blue, 864 red and
    // 43200 green.
    EXPECT_GT(leaning(2), width * height / 100) << "the knights' blue shows";
    EXPECT_GT(leaning(0), width * height / 150) << "the enemies' red shows";
    EXPECT_GT(leaning(1), width * height / 3) << "on the grass";
    EXPECT_EQ(renderer->lastFrame().skinned, 10);
}

TEST_F(SoldierDrawingTest, DrawCallsStayTheSameFromAHundredToAThousandSoldiers) {
    struct Count {
        int soldiers;
        int drawCalls = 0, skinned = 0;
    };
    std::vector<Count> counts{{100}, {1000}};
    for (Count& c : counts) {
        // Clears the previous round, and a frame runs before the new scene is built; otherwise the
        // second count would include the first hundred soldiers and a second ground.
        for (const auto& e : world.allEntities()) world.destroy(e.get());
        world.runFrame(1.0f / 60);
        camera({0, 48, -30}, {0, 0, 0}, 50);
        ground(200);
        army(c.soldiers, 1.1f);
        drawFrames(2, c.soldiers == 1000 ? "thousand" : nullptr);
        c.drawCalls = renderer->lastFrame().drawCalls;
        c.skinned = renderer->lastFrame().skinned;
    }
    EXPECT_EQ(counts[0].skinned, 100);
    EXPECT_EQ(counts[1].skinned, 1000);
    // The ground and one draw per kind.
    EXPECT_EQ(counts[0].drawCalls, 1 + static_cast<int>(art::soldierKinds.size()));
    // Ten times the soldiers for the same number of draws: soldiers of one kind must share a draw
    // even when their sides and poses differ.
    EXPECT_EQ(counts[1].drawCalls, counts[0].drawCalls);
}

TEST_F(SoldierDrawingTest, TheGpuPosesTheModelAsItsAnimatorSays) {
    // Camera and target are both at height 1, so the view is level and whatever rises above that
    // height shows in the upper half.
    camera({0, 1, -6}, {0, 1, 0});
    ground(60);
    Entity* standing = soldier(art::SoldierKind::swordsman, {0, 0, 0}, 180, knightBlue);
    drawFrames(3, "standing");
    const int standingTop = topOfFigures();
    ASSERT_LT(standingTop, height / 2) << "a standing soldier reaches into the upper half";
    standing->get<Animator>()->setTrigger("Die");
    drawFrames(120, "dead");
    // Rows count downwards, so a larger row means a lower figure: the top must sink by more than
    // 270 / 5 = 54 rows in the two seconds since the trigger.
    EXPECT_GT(topOfFigures(), standingTop + height / 5) << "the dead soldier lies on the ground";
}

TEST_F(SoldierDrawingTest, FewerBoneWeightsChangeHowJointsBend) {
    camera({0, 1.2f, -3.5f}, {0, 1, 0});
    ground(60);
    Entity* s = soldier(art::SoldierKind::heavy, {0, 0, 0}, 160, enemyRed);
    s->get<Animator>()->setBool("Attacking", true);
    drawFrames(30);
    // A copy, because the next drawFrames overwrites the buffer.
    const std::vector<uint8_t> four = pixels;
    world.time.timeScale = 0;  // the same pose, drawn again
    world.graphics().setBlendWeights(1);
    drawFrames(1);
    int differing = 0;
    // Compares single colour bytes rather than whole pixels, and ignores differences of up to 24.
    for (size_t i = 0; i < pixels.size(); ++i) differing += std::abs(pixels[i] - four[i]) > 24;
    EXPECT_GT(differing, 50) << "one weight per vertex bends the joints otherwise";
    world.graphics().setBlendWeights(4);
    drawFrames(1);
    differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i) differing += std::abs(pixels[i] - four[i]) > 24;
    EXPECT_LT(differing, 10) << "and back to four, the same picture";
}

}  // namespace
}  // namespace crown
