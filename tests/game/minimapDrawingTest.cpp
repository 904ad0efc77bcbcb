// A minimap over the battle ground, drawn offscreen by the window renderer: soldiers too small in it to be worth
// skinning again show as dots of their side's colour, while a castle part big enough keeps its model.
// Set CROWN_KEEP_PICTURES to a folder to keep the picture the test looks at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "game/art/castleModels.h"
#include "game/art/soldierArt.h"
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
#include "platform/ui/uiComponents.h"

namespace crown {
namespace {

// Builds a small scene in an offscreen OpenGL window, runs three frames and judges the result
// twice: by the renderer's frame statistics and by counting coloured pixels in the picture read
// back. The fixture shares one window but gives each test its own world and renderer. An overhead
// camera draws into a named texture that is stretched over the screen, so the pixels counted are
// the minimap's. Red may then show in the upper half alone, and blue in the lower.
constexpr int pictureWidth = 320, pictureHeight = 320;
constexpr Color enemyRed{0.88f, 0.18f, 0.14f, 1}, playerBlue{0.2f, 0.42f, 0.95f, 1};

// The first call opens the window and the static keeps owning it; callers get a plain pointer. A
// failed open is remembered too, so later calls return null with the same message.
GlWindow* offscreenWindow(std::string& error) {
    static std::string openError;
    static std::unique_ptr<GlWindow> window = GlWindow::open({{pictureWidth, pictureHeight}, true, false}, openError);
    error = openError;
    return window.get();
}

class MinimapDrawingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerPlatformComponents();
        art::registerSoldierRigs();
        art::registerCastleModels();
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
        world.ui().setTextMeasure(renderer->textMeasure());
    }
    // Members are destroyed in reverse order, the renderer before the world, so it is unhooked
    // first to leave the world no dangling pointer. This runs even when SetUp stopped at a failed
    // assertion.
    void TearDown() override { world.setRenderer(nullptr); }

    Entity* model(const std::string& name, Vec3 at, Color side) {
        Entity* e = world.createEntity(name);
        e->setLocalPosition(at);
        auto* r = e->add<SkinnedMeshRenderer>();
        r->model = name;
        r->material.color = side;
        return e;
    }

    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
    GlWindow* window = nullptr;
    std::unique_ptr<GlRenderer> renderer;
};

TEST_F(MinimapDrawingTest, SoldiersShowAsDotsOfTheirSideAndACastleKeepsItsModel) {
    // The screen's camera looks up at the empty sky; the whole screen is the raw image of the minimap.
    Entity* view = world.createEntity("Main Camera");
    view->setTag("MainCamera");
    view->setLocalRotation(Quat::euler(-80, 0, 0));
    view->add<Camera>()->backgroundColor = {0.5f, 0.5f, 0.5f, 1};
    Entity* above = world.createEntity("Minimap camera");
    above->setLocalPosition({0, 60, 0});
    above->setLocalRotation(Quat::euler(90, 0, 0));
    auto* minimap = above->add<Camera>();
    minimap->orthographic = true;
    minimap->orthographicSize = 30;
    // The raw image below has to name this same texture, or the screen would not show what this
    // camera draws.
    minimap->targetTexture = "minimap";
    minimap->backgroundColor = {0.33f, 0.55f, 0.24f, 1};
    Entity* canvas = world.createEntity("Interface");
    canvas->add<Canvas>();
    Entity* image = world.createEntity("Minimap");
    image->setParent(canvas, false);
    auto* rect = image->add<UiRect>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    image->add<UiRawImage>()->texture = "minimap";

    constexpr int soldiers = 40;
    // Two rows of twenty, two units apart: i = 25 stands at x = -20 + 2 * 5 = -10, z = 10. Both
    // rows have positive z and the keep negative, which puts them in opposite halves of the
    // picture.
    for (int i = 0; i < soldiers; ++i)
        model("swordsman", {-20 + 2.0f * static_cast<float>(i % 20), 0, i < 20 ? 15.0f : 10.0f}, enemyRed);
    model("castle_keep", {0, 0, -15}, playerBlue);
    for (int i = 0; i < 3; ++i) world.runFrame(1.0f / 60);
    int w = 0, h = 0;
    const std::vector<uint8_t> pixels = window->readFrame(w, h);
    if (const char* folder = std::getenv("CROWN_KEEP_PICTURES")) {
        std::string error;
        writePng(std::string(folder) + "/minimap_dots.png", w, h, pixels, error);
    }
    const RenderStats& s = renderer->lastFrame();
    EXPECT_EQ(s.targets, 1);
    EXPECT_EQ(s.markers, soldiers) << "every soldier is a dot";
    EXPECT_EQ(s.skinned, 1) << "the keep alone is skinned, in the minimap; the screen's camera sees nothing";

    // Rows from the top: the soldiers stand north (+z, up in the minimap), the keep south.
    int redTop = 0, redBottom = 0, blueTop = 0, blueBottom = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Three bytes per pixel, rows packed without gaps: x = 2 in row 1 of a 320-wide
            // picture starts at byte (320 + 2) * 3 = 966.
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 3];
            // The margins shut out the background, whose 84, 140, 61 leads in green, while
            // enemyRed at about 224, 46, 36 passes easily.
            const bool red = p[0] > p[1] + 60 && p[0] > p[2] + 60;
            const bool blue = p[2] > p[0] + 60 && p[2] > p[1] + 40;
            (y < h / 2 ? redTop : redBottom) += red;
            (y < h / 2 ? blueTop : blueBottom) += blue;
        }
    // Forty soldiers ask for more than 240 red pixels.
    EXPECT_GT(redTop, soldiers * 6) << "each dot a few texels wide";
    EXPECT_EQ(redBottom, 0);
    EXPECT_GT(blueBottom, 50) << "the keep's roofs";
    EXPECT_EQ(blueTop, 0);
}

}  // namespace
}  // namespace crown
