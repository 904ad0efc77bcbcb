// The castle parts as the window renderer draws them, offscreen: grey stone with roofs and banners in the colour
// of each side, and a part far bigger than a soldier still drawn when only its end is in view.
// Set CROWN_KEEP_PICTURES to a folder to keep the pictures the tests look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "game/art/castleModels.h"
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

constexpr int pictureWidth = 480, pictureHeight = 270;
constexpr Color playerBlue{0.2f, 0.42f, 0.95f, 1}, enemyRed{0.88f, 0.18f, 0.14f, 1};
constexpr Color sky{0.5f, 0.5f, 0.5f, 1};

GlWindow* offscreenWindow(std::string& error) {
    static std::string openError;
    static std::unique_ptr<GlWindow> window = GlWindow::open({{pictureWidth, pictureHeight}, true, false}, openError);
    error = openError;
    return window.get();
}

class CastleDrawingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerPlatformComponents();
        art::registerCastleModels();
    }
    static void TearDownTestSuite() { ModelLibrary::instance().clear(); }
    void SetUp() override {
        std::string error;
        window = offscreenWindow(error);
        ASSERT_NE(window, nullptr) << "no offscreen OpenGL context: " << error;
        renderer = GlRenderer::create(CROWN_SOURCE_ASSETS, error);
        ASSERT_NE(renderer, nullptr) << error;
        world.screen = {pictureWidth, pictureHeight};
        world.setRenderer(renderer.get());
    }
    void TearDown() override { world.setRenderer(nullptr); }

    Camera& camera(Vec3 at, Vec3 lookAt) {
        Entity* e = world.createEntity("Main Camera");
        e->setTag("MainCamera");
        e->setLocalPosition(at);
        e->setLocalRotation(Quat::lookRotation(lookAt - at));
        auto* c = e->add<Camera>();
        c->fieldOfView = 40;
        c->backgroundColor = sky;
        return *c;
    }
    Entity* part(art::CastlePart kind, Vec3 at, float turn, Color side) {
        Entity* e = world.createEntity(std::string(art::castleModelName(kind)));
        e->setLocalPosition(at);
        e->setLocalRotation(Quat::euler(0, turn, 0));
        auto* r = e->add<SkinnedMeshRenderer>();
        r->model = std::string(art::castleModelName(kind));
        r->material.color = side;
        return e;
    }
    void draw(const char* keepAs) {
        for (int i = 0; i < 2; ++i) world.runFrame(1.0f / 60);
        pixels = window->readFrame(width, height);
        if (const char* folder = std::getenv("CROWN_KEEP_PICTURES")) {
            std::string error;
            writePng(std::string(folder) + "/castle_" + keepAs + ".png", width, height, pixels, error);
        }
    }
    // Pixels in the columns [x0, x1) whose colour leans clearly to red or blue (channel 0 or 2), or that are
    // stone: grey, neither the sky's grey nor coloured.
    int leaning(int channel, int x0, int x1) const {
        int n = 0;
        forEach(x0, x1, [&](const uint8_t* p) {
            const int own = p[channel], a = p[(channel + 1) % 3], b = p[(channel + 2) % 3];
            if (own > a + 50 && own > b + 50) ++n;
        });
        return n;
    }
    int stone(int x0, int x1) const {
        int n = 0;
        forEach(x0, x1, [&](const uint8_t* p) {
            const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
            const bool isSky = std::abs(p[0] - 128) < 4 && std::abs(p[1] - 128) < 4 && std::abs(p[2] - 128) < 4;
            if (!isSky && high - low < 30 && high > 60) ++n;
        });
        return n;
    }
    template <class F>
    void forEach(int x0, int x1, F f) const {
        for (int y = 0; y < height; ++y)
            for (int x = x0; x < x1; ++x) f(&pixels[(static_cast<size_t>(y) * width + x) * 3]);
    }

    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
    GlWindow* window = nullptr;
    std::unique_ptr<GlRenderer> renderer;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

TEST_F(CastleDrawingTest, StoneKeepsItsGreyWhileRoofsAndBannersWearTheSide) {
    camera({0, 14, -34}, {0, 3, 10});
    // Each side's parts one behind the other, the tallest at the back, the sides apart across the middle.
    const art::CastlePart kinds[] = {art::CastlePart::wall, art::CastlePart::tower, art::CastlePart::gate,
                                     art::CastlePart::keep};
    for (size_t k = 0; k < 4; ++k) {
        const float z = 9.0f * static_cast<float>(k);
        part(kinds[k], {-10, 0, z}, 0, playerBlue);
        part(kinds[k], {10, 0, z}, 0, enemyRed);
    }
    draw("sides");
    EXPECT_EQ(renderer->lastFrame().skinned, 8);
    const int half = width / 2;
    EXPECT_GT(leaning(2, 0, half), width * height / 100) << "blue roofs and banners on the left";
    EXPECT_GT(leaning(0, half, width), width * height / 100) << "red ones on the right";
    EXPECT_LT(leaning(0, 0, half), leaning(2, 0, half) / 20) << "no red on the blue side";
    EXPECT_LT(leaning(2, half, width), leaning(0, half, width) / 20) << "no blue on the red side";
    EXPECT_GT(stone(0, width), 3 * (leaning(0, 0, width) + leaning(2, 0, width))) << "mostly stone";
}

TEST_F(CastleDrawingTest, AWallWhoseMiddleIsOutOfViewStillShowsItsEnd) {
    Camera& view = camera({0, 2.5f, -12}, {0, 2.5f, 0});
    // The view's left edge at the wall's depth; the wall's middle 2.5 m beyond it, its end 1.5 m inside.
    const float halfWidth = 12 * std::tan(view.fieldOfView * degToRad / 2) * view.aspect();
    part(art::CastlePart::wall, {-halfWidth - 2.5f, 0, 0}, 0, playerBlue);
    draw("wall_end");
    EXPECT_EQ(renderer->lastFrame().skinned, 1);
    EXPECT_GT(stone(0, width / 10), width * height / 60) << "the wall's end shows at the left edge";
}

}  // namespace
}  // namespace crown
