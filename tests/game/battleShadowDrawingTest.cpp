// The first battle ground level drawn offscreen by the window renderer under its sun, the same frame once without
// shadows and once with four cascades (close fit and stable fit): the shadows darken the ground next to the trees
// and castles that stand between it and the sun, and nothing else changes but for darkening.
// Set CROWN_KEEP_PICTURES to a folder to keep the pictures the test looks at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/backend/sdl/glRenderer.h"
#include "platform/backend/sdl/glWindow.h"
#include "platform/backend/sdl/pngWriter.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/graphicsSettings.h"
#include "platform/render/renderers.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

constexpr int pictureWidth = 640, pictureHeight = 360;
// A castle part's size, and how far from a caster its shadow may reach on the ground, in metres.
constexpr float castleReach = 10;
constexpr float shadowReach = 6;

GlWindow* offscreenWindow(std::string& error) {
    static std::string openError;
    static std::unique_ptr<GlWindow> window = GlWindow::open({{pictureWidth, pictureHeight}, true, false}, openError);
    error = openError;
    return window.get();
}

using Picture = std::vector<uint8_t>;

int brightness(const Picture& p, int x, int y) {
    const uint8_t* c = &p[(static_cast<size_t>(y) * pictureWidth + x) * 3];
    return c[0] + c[1] + c[2];
}

class BattleShadowDrawingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerGameComponents(); }
    void SetUp() override {
        std::string error;
        window = offscreenWindow(error);
        ASSERT_NE(window, nullptr) << "no offscreen OpenGL context: " << error;
        renderer = GlRenderer::create(CROWN_SOURCE_ASSETS, error);
        ASSERT_NE(renderer, nullptr) << error;
        world.screen = {pictureWidth, pictureHeight};
        world.ui().setTextMeasure(renderer->textMeasure());
        ASSERT_TRUE(world.loadSceneNow("scene1", error)) << error;
        // A few frames without drawing settle the level behind its start panel.
        for (int i = 0; i < 3; ++i) world.runFrame(1.0f / 60);
        world.setRenderer(renderer.get());
    }
    void TearDown() override { world.setRenderer(nullptr); }

    // The frame as it stands, drawn again: the world does not move between two pictures.
    Picture draw(const std::string& keepAs) {
        renderer->drawFrame(world);
        int width = 0, height = 0;
        Picture pixels = window->readFrame(width, height);
        EXPECT_EQ(width, pictureWidth);
        EXPECT_EQ(height, pictureHeight);
        if (const char* folder = std::getenv("CROWN_KEEP_PICTURES")) {
            std::string error;
            writePng(std::string(folder) + "/battle_shadow_" + keepAs + ".png", width, height, pixels, error);
        }
        return pixels;
    }
    // Where `place` shows in the picture, rows from the top; false when it is off the picture.
    bool pixelOf(Vec3 place, int& x, int& y) const {
        const Vec3 s = world.mainCamera()->worldToScreenPoint(place);
        x = static_cast<int>(s.x);
        y = pictureHeight - 1 - static_cast<int>(s.y);
        return s.z > 0 && x >= 0 && x < pictureWidth && y >= 0 && y < pictureHeight;
    }
    struct Caster {
        float x = 0, y = 0, reach = 0;  // pixels
        bool tree = false;
    };
    // Everything of the level that casts, where it shows and how far from there its shadow may show.
    const std::vector<Caster>& casters() {
        if (!found.empty()) return found;
        const Camera& view = *world.mainCamera();
        const Vec3 right = view.entity().right();
        for (const auto& e : world.allEntities()) {
            float size = 0;
            if (auto* m = e->get<MeshRenderer>(); m && m->castShadows) {
                const Vec3 s = e->lossyScale();
                size = std::max({s.x, s.y, s.z});
            }
            if (auto* m = e->get<SkinnedMeshRenderer>(); m && m->castShadows) size = castleReach;
            if (size <= 0) continue;
            const Vec3 at = e->position();
            const Vec3 middle = view.worldToScreenPoint(at);
            if (middle.z <= 0) continue;
            const Vec3 edge = view.worldToScreenPoint(at + right * (size + shadowReach));
            found.push_back(
                {middle.x, pictureHeight - 1 - middle.y, std::abs(edge.x - middle.x), e->name() == "Crown"});
        }
        return found;
    }
    template <class F>
    static void forDarkened(const Picture& off, const Picture& on, F f) {
        for (int y = 0; y < pictureHeight; ++y)
            for (int x = 0; x < pictureWidth; ++x)
                if (brightness(on, x, y) < brightness(off, x, y) * 0.9f) f(x, y);
    }

    const DirectionalLight* sun() const {
        for (const auto& e : world.allEntities())
            if (auto* light = e->get<DirectionalLight>()) return light;
        return nullptr;
    }

    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
    GlWindow* window = nullptr;
    std::unique_ptr<GlRenderer> renderer;
    std::vector<Caster> found;
};

TEST_F(BattleShadowDrawingTest, FourCascadesDarkenTheGroundBesideWhatCastsAndNothingElse) {
    const DirectionalLight* light = sun();
    ASSERT_NE(light, nullptr) << "the level has no sun";

    world.graphics().setQualityLevel(GraphicsSettings::defaultLevel);
    world.graphics().setShadowDistance(0);
    const Picture off = draw("off");

    for (ShadowProjection fit : {ShadowProjection::closeFit, ShadowProjection::stableFit}) {
        const std::string label = fit == ShadowProjection::closeFit ? "close" : "stable";
        world.graphics().setQualityLevel(GraphicsSettings::defaultLevel);
        world.graphics().setShadowCascades(4);
        world.graphics().setShadowProjection(fit);
        const Picture on = draw("four_" + label);

        // Shadows only take light away.
        int darker = 0, brighter = 0;
        for (int y = 0; y < pictureHeight; ++y)
            for (int x = 0; x < pictureWidth; ++x) {
                const int before = brightness(off, x, y), now = brightness(on, x, y);
                if (now < before * 0.9f) ++darker;
                if (now > before + 6) ++brighter;
            }
        EXPECT_GT(darker, pictureWidth * pictureHeight / 200) << label << ": hardly any shadow";
        EXPECT_EQ(brighter, 0) << label;
        // The sky has nothing to be shaded by.
        for (int x = 0; x < pictureWidth; ++x) EXPECT_EQ(brightness(on, x, 0), brightness(off, x, 0)) << label;

        // Every darkened pixel lies near a caster, seen from the camera: within its reach plus the length of a
        // shadow; and the trees beside the field each throw one.
        int nearNoCaster = 0, treesShading = 0;
        for (const Caster& c : casters()) {
            int inReach = 0;
            forDarkened(off, on, [&](int x, int y) {
                if (std::hypot(x - c.x, y - c.y) <= c.reach) ++inReach;
            });
            if (c.tree && inReach >= 5) ++treesShading;
        }
        forDarkened(off, on, [&](int x, int y) {
            for (const Caster& c : casters())
                if (std::hypot(x - c.x, y - c.y) <= c.reach) return;
            ++nearNoCaster;
        });
        EXPECT_LT(nearNoCaster, darker / 50) << label << ": shadows far from anything that casts";
        EXPECT_GE(treesShading, 4) << label << ": trees without a shadow";
    }
}

}  // namespace
}  // namespace crown
