// The picture's quality settings as the window draws them, read back pixel by pixel: smoothing switched between
// 0 and 8 samples while the window stays open, top mip levels dropped from scene textures but not from sprites,
// anisotropic filtering, the scene's ambient light, and a battle drawn at the lowest and the highest level.
// Needs SDL's offscreen video driver with EGL; a machine where no context can be made fails these tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/backend/sdl/glRenderer.h"
#include "platform/backend/sdl/glWindow.h"
#include "platform/backend/sdl/textureQuality.h"
#include "platform/core/entity.h"
#include "platform/core/platformComponents.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/graphicsSettings.h"
#include "platform/render/renderers.h"
#include "platform/render/textureLibrary.h"
#include "platform/scene/assets.h"
#include "platform/ui/uiComponents.h"

namespace crown {
namespace {

constexpr int pictureWidth = 160, pictureHeight = 120;
constexpr float frameSeconds = 1.0f / 60;

// ---- The rules, without a GPU ------------------------------------------------------------------------------

TEST(TextureQualityRules, ALimitShrinksOnlyTheScenesImagesAndNeverBelowOnePixel) {
    struct Case {
        const char* what;
        TextureUse use;
        int limit, width, height, dropped;
    };
    const TextureUse sceneArt{true, true, false}, sprite{true, false, true}, both{true, true, true},
        madeHere{false, true, false};
    for (const Case& c :
         {Case{"scene art, no limit", sceneArt, 0, 256, 256, 0}, Case{"scene art, one level", sceneArt, 1, 256, 256, 1},
          Case{"scene art, three levels", sceneArt, 3, 256, 64, 3},
          Case{"a 4 x 1 texture keeps its 1 x 1 level", sceneArt, 3, 4, 1, 2},
          Case{"a 1 x 1 texture keeps it", sceneArt, 3, 1, 1, 0},
          Case{"a sprite keeps its size", sprite, 3, 256, 256, 0},
          Case{"scene art also shown as a sprite keeps it", both, 2, 256, 256, 0},
          Case{"text and render textures have no image to shrink", madeHere, 2, 256, 256, 0}}) {
        EXPECT_EQ(mipsDroppedFor(c.use, c.limit, c.width, c.height), c.dropped) << c.what;
    }
}

TEST(TextureQualityRules, AnisotropyIsOffModerateOnSceneArtOrTheDriversMostEverywhere) {
    struct Case {
        const char* what;
        TextureUse use;
        AnisotropicMode mode;
        float driverMost;
        int side;
        float anisotropy;
    };
    const TextureUse sceneArt{true, true, false}, sprite{true, false, true}, madeHere{false, false, true};
    for (const Case& c : {Case{"off", sceneArt, AnisotropicMode::off, 16, 256, 1},
                          Case{"on, scene art", sceneArt, AnisotropicMode::on, 16, 256, moderateAnisotropy},
                          Case{"on, a driver that allows less", sceneArt, AnisotropicMode::on, 2, 256, 2},
                          Case{"on, a small tile", sceneArt, AnisotropicMode::on, 16, 8, 1},
                          Case{"on, a sprite", sprite, AnisotropicMode::on, 16, 256, 1},
                          Case{"forced, a sprite", sprite, AnisotropicMode::forced, 16, 256, 16},
                          Case{"forced, text", madeHere, AnisotropicMode::forced, 16, 256, 16},
                          Case{"forced, a small tile", sceneArt, AnisotropicMode::forced, 16, 8, 16},
                          Case{"forced, no extension", sceneArt, AnisotropicMode::forced, 1, 256, 1}}) {
        EXPECT_EQ(anisotropyFor(c.use, c.mode, c.driverMost, c.side, c.side), c.anisotropy) << c.what;
    }
}

// ---- Drawn -------------------------------------------------------------------------------------------------

struct Rgb {
    int r, g, b;
};

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb at(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // The largest channel difference from the pixel at (x2, y2) of `other`.
    int differenceTo(const Frame& other, int x, int y, int x2, int y2) const {
        const Rgb a = at(x, y), b = other.at(x2, y2);
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
    int differenceTo(const Frame& other, int x, int y) const { return differenceTo(other, x, y, x, y); }
    // How far the pixel differs from its eight neighbours at most: large on an edge, 0 in a flat area.
    int edgeAt(int x, int y) const {
        int most = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = std::clamp(x + dx, 0, width - 1), ny = std::clamp(y + dy, 0, height - 1);
                most = std::max(most, differenceTo(*this, x, y, nx, ny));
            }
        return most;
    }
    // Sum of squared differences between neighbours: a hard step scores more than the same step spread over
    // blended pixels, so a smoothed picture scores less.
    double stepEnergy() const {
        double sum = 0;
        for (int y = 0; y + 1 < height; ++y)
            for (int x = 0; x + 1 < width; ++x) {
                const double right = differenceTo(*this, x, y, x + 1, y), below = differenceTo(*this, x, y, x, y + 1);
                sum += right * right + below * below;
            }
        return sum;
    }
    // The mean brightness of a block and how much its pixels vary.
    double contrast(int x0, int y0, int x1, int y1) const {
        double sum = 0, squares = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const double v = at(x, y).r;
                sum += v;
                squares += v * v;
                ++n;
            }
        const double mean = sum / n;
        return std::sqrt(std::max(0.0, squares / n - mean * mean));
    }
};

// One offscreen window for the test process: made on first use, closed at exit.
GlWindow* offscreenWindow(std::string& error) {
    static std::string openError;
    static std::unique_ptr<GlWindow> window = GlWindow::open({{pictureWidth, pictureHeight}, true, false}, openError);
    error = openError;
    return window.get();
}

// A w x h image of single-texel black and white squares: its next mip level is an even grey.
Image checker(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            img.rgba.insert(img.rgba.end(), {v, v, v, 255});
        }
    return img;
}

// Stripes along the view, a few texels wide: on a ground seen at a slant, the far ones blur without
// anisotropic filtering, as the texture is squeezed far more along the view than across it.
Image stripes(int side, int width) {
    Image img;
    img.width = img.height = side;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const uint8_t v = (x / width) % 2 ? 255 : 0;
            img.rgba.insert(img.rgba.end(), {v, v, v, 255});
        }
    return img;
}

class QualityDrawing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerGameComponents();
        TextureLibrary::instance().add("quality_checker", [] { return checker(8, 8); });
        TextureLibrary::instance().add("quality_stripes", [] { return stripes(256, 4); });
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
    void TearDown() override {
        world.setRenderer(nullptr);
        // The window outlives the test: it goes back to the default level's smoothing.
        if (window) window->applyGraphics(GraphicsSettings{});
    }

    // An orthographic camera from above seeing 2 x 1.5 world units, screen up along +z.
    void cameraAbove(Color background = Color::black()) {
        Entity* e = world.createEntity("Main Camera");
        e->setTag("MainCamera");
        e->setLocalPosition({0, 5, 0});
        e->setLocalRotation(Quat::euler(90, 0, 0));
        auto* c = e->add<Camera>();
        c->orthographic = true;
        c->orthographicSize = 0.75f;
        c->backgroundColor = background;
    }

    MeshRenderer& mesh(const std::string& shape, Vec3 at, Vec3 scale, Color color, Quat turn,
                       std::string texture = {}) {
        Entity* e = world.createEntity(shape);
        e->setLocalPosition(at);
        e->setLocalScale(scale);
        e->setLocalRotation(turn);
        auto* r = e->add<MeshRenderer>();
        r->mesh = shape;
        r->material.color = color;
        r->material.texture = std::move(texture);
        return *r;
    }

    // The window takes the settings as the game's window does before each frame; the renderer while drawing.
    Frame draw(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            window->applyGraphics(world.graphics());
            world.runFrame(frameSeconds);
        }
        Frame f;
        f.rgb = window->readFrame(f.width, f.height);
        return f;
    }

    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
    GlWindow* window = nullptr;
    std::unique_ptr<GlRenderer> renderer;
};

TEST_F(QualityDrawing, EightSamplesSmoothTheEdgesOfNoSamplesAndLeaveFlatAreasAlone) {
    cameraAbove();
    // A white box turned about the vertical, so its edges run slanted across the pixels.
    mesh("box", {0, 0, 0}, {0.9f, 0.1f, 0.6f}, Color::white(), Quat::euler(0, 27, 0));
    world.graphics().setAntiAliasing(0);
    const Frame none = draw();
    EXPECT_EQ(window->sampleCount(), 0);
    world.graphics().setAntiAliasing(8);
    const Frame eight = draw();
    EXPECT_GE(window->sampleCount(), 2) << "eight samples, or the most the driver has";
    EXPECT_LE(window->sampleCount(), 8);
    world.graphics().setAntiAliasing(0);
    const Frame noneAgain = draw();
    EXPECT_EQ(window->sampleCount(), 0);

    int alongEdges = 0, inFlatAreas = 0, flatPixels = 0;
    for (int y = 0; y < none.height; ++y)
        for (int x = 0; x < none.width; ++x) {
            const bool flat = none.edgeAt(x, y) == 0;
            flatPixels += flat;
            if (none.differenceTo(eight, x, y) <= 8) continue;
            if (flat)
                ++inFlatAreas;
            else
                ++alongEdges;
        }
    EXPECT_GT(alongEdges, 60) << "the box's slanted edges are blended with eight samples";
    EXPECT_EQ(inFlatAreas, 0) << "away from the edges both pictures are the same";
    EXPECT_GT(flatPixels, none.width * none.height / 2);
    EXPECT_LT(eight.stepEnergy(), 0.8 * none.stepEnergy()) << "the steps along the edges are softer";

    int changedBack = 0;
    for (int y = 0; y < none.height; ++y)
        for (int x = 0; x < none.width; ++x) changedBack += none.differenceTo(noneAgain, x, y) > 2;
    EXPECT_EQ(changedBack, 0) << "back at no samples, the first picture again";
}

TEST_F(QualityDrawing, ATextureLimitDropsTheTopLevelsOfSceneArtButNotOfSprites) {
    cameraAbove();
    // The 8-texel checker over 80 pixels: each texel ten pixels wide, the squares blended into one another
    // by the filtering but clearly apart at full size (a spread of about a third of black to white).
    mesh("quad", {-0.5f, 0, 0}, {1, 1, 1}, Color::white(), Quat::euler(90, 0, 0), "quality_checker");
    // The same art as an interface sprite on the right half.
    Entity* canvasEntity = world.createEntity("Canvas");
    auto* canvas = canvasEntity->add<Canvas>();
    canvas->scaleMode = CanvasScaleMode::constantPixelSize;
    canvas->scaleFactor = 1;
    Entity* image = world.createEntity("Sprite");
    image->setParent(canvasEntity, false);
    auto* rect = image->add<UiRect>();
    rect->anchoredPosition = {40, 0};
    rect->sizeDelta = {64, 64};
    // A texture of its own: a texture also shown as a sprite keeps every level wherever it is drawn.
    TextureLibrary::instance().add("quality_checker_sprite", [] { return checker(8, 8); });
    image->add<UiImage>()->sprite = "quality_checker_sprite";

    const int sceneX0 = 30, sceneX1 = 70, spriteX0 = 110, spriteX1 = 140, y0 = 45, y1 = 75;
    struct Case {
        int limit;
        bool sceneSharp;
    };
    for (Case c : {Case{0, true}, Case{1, false}, Case{3, false}, Case{0, true}}) {
        world.graphics().setTextureLimit(c.limit);
        const Frame f = draw();
        const double scene = f.contrast(sceneX0, y0, sceneX1, y1), sprite = f.contrast(spriteX0, y0, spriteX1, y1);
        if (c.sceneSharp)
            EXPECT_GT(scene, 30) << "limit " << c.limit << ": the checker's black and white squares";
        else
            EXPECT_LT(scene, 5) << "limit " << c.limit << ": a smaller level, where the squares are grey";
        EXPECT_GT(sprite, 30) << "limit " << c.limit << ": the sprite keeps its full size";
    }
}

TEST_F(QualityDrawing, AnisotropicFilteringKeepsFarStripesOfASlantedGround) {
    if (renderer->driverAnisotropy() <= 1) GTEST_SKIP() << "the driver has no anisotropic filtering";
    // A camera low over a long striped ground, looking along it.
    Entity* e = world.createEntity("Main Camera");
    e->setTag("MainCamera");
    e->setLocalPosition({0, 0.6f, -4});
    e->setLocalRotation(Quat::lookRotation(Vec3{0, -0.6f, 8}));
    auto* c = e->add<Camera>();
    c->fieldOfView = 40;
    c->backgroundColor = {0, 0, 1, 1};
    MeshRenderer& ground =
        mesh("quad", {0, 0, 6}, {8, 20, 1}, Color::white(), Quat::euler(90, 0, 0), "quality_stripes");
    ground.material.textureScale = {1, 2};
    const auto farStripes = [](const Frame& f) {
        // Rows of the ground 5 to 10 units ahead (the horizon is near row 52), where a stripe is still several
        // pixels wide but a pixel covers many texels along the view.
        return f.contrast(f.width / 4, 57, 3 * f.width / 4, 68);
    };
    double seen[3] = {};
    int i = 0;
    for (AnisotropicMode mode : {AnisotropicMode::off, AnisotropicMode::forced, AnisotropicMode::off}) {
        world.graphics().setAnisotropicFiltering(mode);
        seen[i++] = farStripes(draw());
    }
    EXPECT_GT(seen[1], seen[0] + 10) << "forced filtering keeps the far stripes apart, off blurs them grey";
    EXPECT_NEAR(seen[2], seen[0], 2) << "and off again blurs them as before";
}

TEST_F(QualityDrawing, TheScenesAmbientLightReplacesTheSoftLightsUntilTheSceneGoes) {
    cameraAbove();
    mesh("quad", {0, 0, 0}, {4, 4, 1}, Color::white(), Quat::euler(90, 0, 0));
    const int x = pictureWidth / 2, y = pictureHeight / 2;
    const int soft = draw().at(x, y).r;
    EXPECT_GT(soft, 245) << "facing up, the soft light shows the colour unchanged";
    world.graphics().setAmbientLight({0.1f, 0.1f, 0.1f, 1});
    const Rgb dim = draw().at(x, y);
    EXPECT_LT(dim.r, soft - 80) << "a dark ambient light leaves only the light from above";
    EXPECT_EQ(dim.r, dim.g);
    world.graphics().setAmbientLight({1, 1, 1, 1});
    EXPECT_GE(draw().at(x, y).r, 254) << "a bright one over the soft light's";
    world.graphics().clearSceneSettings();
    EXPECT_NEAR(draw().at(x, y).r, soft, 1) << "without one, the soft light again";
}

// The window and the renderer outlive worlds: a new world whose settings lie where the last one's did, at the
// same revision but at another level, is still drawn at its own level.
TEST_F(QualityDrawing, ANewWorldInTheOldOnesPlaceIsDrawnWithItsOwnSettings) {
    world.setRenderer(nullptr);
    std::optional<World> held;
    const GraphicsSettings* first = nullptr;
    uint64_t firstRevision = 0;
    std::vector<int> samples;
    for (int level : {0, 3}) {
        held.emplace(assets);
        World& w = *held;
        w.screen = {pictureWidth, pictureHeight};
        w.setRenderer(renderer.get());
        Entity* e = w.createEntity("Main Camera");
        e->setTag("MainCamera");
        e->add<Camera>();
        w.graphics().setQualityLevel(level);
        if (!first) {
            first = &w.graphics();
            firstRevision = w.graphics().revision();
        } else {
            ASSERT_EQ(&w.graphics(), first) << "the new world lies where the old one did";
            ASSERT_EQ(w.graphics().revision(), firstRevision);
        }
        window->applyGraphics(w.graphics());
        w.runFrame(frameSeconds);
        samples.push_back(window->sampleCount());
        w.setRenderer(nullptr);
        held.reset();
    }
    EXPECT_EQ(samples[0], 0) << "the lowest level draws unsmoothed";
    EXPECT_GT(samples[1], 0) << "the highest level smooths";
}

// The same moment of a battle at the lowest and the highest level: the highest smooths every edge, the lowest
// none, and apart from the edges (and the soldiers, whose joints bend with fewer bone weights) the two agree.
TEST_F(QualityDrawing, TheLowestAndHighestLevelsDrawTheSameBattleUnsmoothedAndSmoothed) {
    std::string error;
    world.setRenderer(nullptr);  // the battle plays undrawn up to the moment looked at
    ASSERT_TRUE(world.loadSceneNow("battle_sandbox", error)) << error;
    for (int i = 0; i < 150; ++i) world.runFrame(frameSeconds);
    world.setRenderer(renderer.get());
    world.time.timeScale = 0;  // the same moment, drawn twice

    const auto& levels = GraphicsSettings::levels();
    const int low = 0, ultra = static_cast<int>(levels.size()) - 1;
    world.graphics().setQualityLevel(low);
    const Frame lowest = draw(2);
    EXPECT_EQ(window->sampleCount(), 0) << levels[low].name;
    world.graphics().setQualityLevel(ultra);
    const Frame highest = draw(2);
    EXPECT_GT(window->sampleCount(), 0) << levels[ultra].name;

    int alongEdges = 0, inFlatAreas = 0;
    for (int y = 0; y < lowest.height; ++y)
        for (int x = 0; x < lowest.width; ++x) {
            if (lowest.differenceTo(highest, x, y) <= 12) continue;
            if (lowest.edgeAt(x, y) > 12)
                ++alongEdges;
            else
                ++inFlatAreas;
        }
    EXPECT_GT(alongEdges, 100) << "the highest level blends the edges";
    EXPECT_LT(inFlatAreas, alongEdges / 4) << "flat ground and sky look alike at both levels";
    EXPECT_LT(highest.stepEnergy(), 0.9 * lowest.stepEnergy()) << "the highest level's steps are softer";
}

}  // namespace
}  // namespace crown
