// The sun's shadows as the window renderer draws them offscreen: a pillar standing in the sun darkens the ground
// on its far side to the ambient light alone and nothing else, whichever number of cascades and fit; meshes and
// skinned models both cast and receive, unless told to cast none; no sun, a sun without shadows, a quality level
// without them or a distance of 0 draw no shadow at all.
// Set CROWN_KEEP_PICTURES to a folder to keep the pictures the tests look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/backend/sdl/glRenderer.h"
#include "platform/backend/sdl/glWindow.h"
#include "platform/backend/sdl/pngWriter.h"
#include "platform/core/entity.h"
#include "platform/core/platformComponents.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/graphicsSettings.h"
#include "platform/render/renderers.h"
#include "platform/render/skinnedModels.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

constexpr int pictureWidth = 240, pictureHeight = 160;
constexpr Color groundGrey{0.8f, 0.8f, 0.8f, 1};
// The renderer's ambient light: what a surface keeps in full shadow. The sun below adds 0.42 x the cosine.
constexpr float ambient = 0.6141f;
constexpr float sunIntensity = 0.42f;
constexpr float sunPitch = 45;  // degrees below the horizon, travelling towards -z: towards the camera
constexpr float pillarHeight = 4;

GlWindow* offscreenWindow(std::string& error) {
    static std::string openError;
    static std::unique_ptr<GlWindow> window = GlWindow::open({{pictureWidth, pictureHeight}, true, false}, openError);
    error = openError;
    return window.get();
}

// A box of the given size standing on its origin, as a skinned model of one bone, in the material's colour.
std::shared_ptr<SkinnedModel> boxModel(Vec3 size) {
    auto model = std::make_shared<SkinnedModel>();
    model->boneCount = 1;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (float side : {-1.0f, 1.0f}) {
            const Vec3 n = axes[a] * side, u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            const auto first = static_cast<uint16_t>(model->vertices.size());
            for (int c = 0; c < 4; ++c) {
                const Vec3 p = n * 0.5f + u * ((c & 1) ? 0.5f : -0.5f) + v * ((c & 2) ? 0.5f : -0.5f);
                SkinnedVertex vertex{};
                vertex.position = {p.x * size.x, (p.y + 0.5f) * size.y, p.z * size.z};
                vertex.normal = {n.x, n.y, n.z};
                vertex.color = {255, 255, 255, 255};
                vertex.bones = {0, 0, 0, 0};
                vertex.weights = {255, 0, 0, 0};
                model->vertices.push_back(vertex);
            }
            for (int i : {0, 1, 3, 0, 3, 2}) model->indices.push_back(static_cast<uint16_t>(first + i));
        }
    return model;
}

class ShadowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerPlatformComponents();
        ModelLibrary::instance().add("test/pillar", boxModel({1, pillarHeight, 1}));
        ModelLibrary::instance().add("test/slab", boxModel({40, 0.2f, 40}));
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
        Entity* e = world.createEntity("Main Camera");
        e->setTag("MainCamera");
        e->setLocalPosition({0, 12, -10});
        e->setLocalRotation(Quat::lookRotation(Vec3{0, 0, 2} - Vec3{0, 12, -10}));
        view = e->add<Camera>();
        view->fieldOfView = 50;
        view->backgroundColor = {0.5f, 0.6f, 0.9f, 1};
    }
    void TearDown() override { world.setRenderer(nullptr); }

    // The ground: a mesh quad or a skinned slab whose top lies at height 0.
    void ground(bool skinned, bool casts = true) {
        Entity* e = world.createEntity("Ground");
        if (skinned) {
            e->setLocalPosition({0, -0.2f, 0});
            auto* r = e->add<SkinnedMeshRenderer>();
            r->model = "test/slab";
            r->material.color = groundGrey;
            r->castShadows = casts;
        } else {
            e->setLocalRotation(Quat::euler(90, 0, 0));
            e->setLocalScale({40, 40, 1});
            auto* r = e->add<MeshRenderer>();
            r->material.color = groundGrey;
            r->castShadows = casts;
        }
    }
    // A pillar 1 x 1 wide standing on the origin: a mesh box or a skinned model.
    void pillar(bool skinned, bool casts = true) {
        Entity* e = world.createEntity("Pillar");
        if (skinned) {
            auto* r = e->add<SkinnedMeshRenderer>();
            r->model = "test/pillar";
            r->material.color = {0.6f, 0.3f, 0.2f, 1};
            r->castShadows = casts;
        } else {
            e->setLocalPosition({0, pillarHeight / 2, 0});
            e->setLocalScale({1, pillarHeight, 1});
            auto* r = e->add<MeshRenderer>();
            r->mesh = "box";
            r->material.color = {0.6f, 0.3f, 0.2f, 1};
            r->castShadows = casts;
        }
    }
    DirectionalLight& sun() {
        Entity* e = world.createEntity("Sun");
        e->setLocalRotation(Quat::euler(sunPitch, 180, 0));
        auto* light = e->add<DirectionalLight>();
        light->intensity = sunIntensity;
        return *light;
    }

    std::vector<uint8_t> draw(const std::string& keepAs) {
        world.runFrame(1.0f / 60);
        int width = 0, height = 0;
        std::vector<uint8_t> pixels = window->readFrame(width, height);
        EXPECT_EQ(width, pictureWidth);
        EXPECT_EQ(height, pictureHeight);
        if (const char* folder = std::getenv("CROWN_KEEP_PICTURES")) {
            std::string error;
            writePng(std::string(folder) + "/shadow_" + keepAs + ".png", width, height, pixels, error);
        }
        return pixels;
    }
    // The grey level of the pixel where `place` is seen.
    int greyAt(const std::vector<uint8_t>& pixels, Vec3 place) const {
        const Vec3 s = view->worldToScreenPoint(place);
        const int x = static_cast<int>(s.x), y = pictureHeight - 1 - static_cast<int>(s.y);
        EXPECT_TRUE(x >= 0 && x < pictureWidth && y >= 0 && y < pictureHeight) << "not in view";
        if (x < 0 || x >= pictureWidth || y < 0 || y >= pictureHeight) return -1;
        return pixels[(static_cast<size_t>(y) * pictureWidth + x) * 3 + 1];
    }

    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
    GlWindow* window = nullptr;
    std::unique_ptr<GlRenderer> renderer;
    Camera* view = nullptr;
};

int expectedGrey(float light) {
    return static_cast<int>(std::lround(groundGrey.g * light * 255));
}

// On the ground on the pillar's camera side, where the sun casts its shadow, beside that shadow and on the sun's
// side of the pillar.
const Vec3 inShadow{0, 0, -2.5f}, besideShadow{2.5f, 0, -2.5f}, sunSide{2, 0, 2};

TEST_F(ShadowTest, APillarDarkensTheGroundBehindItToTheAmbientLightAtEveryCascadeCountAndFit) {
    ground(false);
    pillar(false);
    sun();
    const int lit = expectedGrey(ambient + sunIntensity * std::sin(sunPitch * degToRad));
    const int dark = expectedGrey(ambient);
    struct Case {
        int cascades;
        ShadowProjection fit;
    };
    for (Case c : {Case{0, ShadowProjection::closeFit}, Case{0, ShadowProjection::stableFit},
                   Case{2, ShadowProjection::closeFit}, Case{2, ShadowProjection::stableFit},
                   Case{4, ShadowProjection::closeFit}, Case{4, ShadowProjection::stableFit}}) {
        world.graphics().setQualityLevel(GraphicsSettings::defaultLevel);
        world.graphics().setShadowCascades(c.cascades);
        world.graphics().setShadowProjection(c.fit);
        const std::string label =
            std::to_string(c.cascades) + (c.fit == ShadowProjection::closeFit ? "_close" : "_stable");
        const auto pixels = draw("pillar_" + label);
        EXPECT_NEAR(greyAt(pixels, inShadow), dark, 4) << label;
        EXPECT_NEAR(greyAt(pixels, besideShadow), lit, 4) << label;
        EXPECT_NEAR(greyAt(pixels, sunSide), lit, 4) << label;
    }
}

TEST_F(ShadowTest, MeshesAndSkinnedModelsBothCastAndReceive) {
    const int dark = expectedGrey(ambient);
    const int lit = expectedGrey(ambient + sunIntensity * std::sin(sunPitch * degToRad));
    struct Case {
        bool skinnedGround, skinnedPillar;
        const char* label;
        bool pillarCasts = true;
    };
    // A ground that casts no shadow of its own still takes the pillar's; a pillar that casts none leaves the
    // ground lit.
    for (Case c : {Case{false, true, "skinned_on_mesh"}, Case{true, false, "mesh_on_skinned"},
                   Case{true, true, "skinned_on_skinned"}, Case{false, false, "mesh_casting_none", false},
                   Case{true, true, "skinned_casting_none", false}}) {
        std::vector<Entity*> earlier;
        for (const auto& e : world.allEntities())
            if (e->name() != "Main Camera") earlier.push_back(e.get());
        for (Entity* e : earlier) world.destroy(e);
        ground(c.skinnedGround, false);
        pillar(c.skinnedPillar, c.pillarCasts);
        sun();
        const auto pixels = draw(c.label);
        EXPECT_NEAR(greyAt(pixels, inShadow), c.pillarCasts ? dark : lit, 4) << c.label;
        EXPECT_NEAR(greyAt(pixels, besideShadow), lit, 4) << c.label;
    }
}

TEST_F(ShadowTest, NoShadowWithoutASunOrWhenTheSunTheLevelOrTheDistanceSaysNone) {
    ground(false);
    pillar(false);
    // The renderer's own light from above leaves a surface facing up in its material's colour.
    const auto unlitByASun = draw("no_sun");
    EXPECT_NEAR(greyAt(unlitByASun, inShadow), expectedGrey(1), 2);
    EXPECT_NEAR(greyAt(unlitByASun, besideShadow), expectedGrey(1), 2);

    DirectionalLight& light = sun();
    const int lit = expectedGrey(ambient + sunIntensity * std::sin(sunPitch * degToRad));
    struct Case {
        const char* label;
        bool sunCasts;
        int quality;
        float distance;
    };
    const int low = 0;  // the level without shadows
    for (Case c : {Case{"sun_without_shadows", false, GraphicsSettings::defaultLevel, 100},
                   Case{"low_quality", true, low, 100}, Case{"distance_0", true, GraphicsSettings::defaultLevel, 0}}) {
        light.shadows = c.sunCasts;
        world.graphics().setQualityLevel(c.quality);
        world.graphics().setShadowDistance(c.distance);
        const auto pixels = draw(c.label);
        EXPECT_NEAR(greyAt(pixels, inShadow), lit, 3) << c.label;
        EXPECT_NEAR(greyAt(pixels, besideShadow), lit, 3) << c.label;
    }
}

TEST_F(ShadowTest, ShadowsReachOnlyTheDistanceFromTheCamera) {
    ground(false);
    pillar(false);
    sun();
    const int dark = expectedGrey(ambient);
    const int lit = expectedGrey(ambient + sunIntensity * std::sin(sunPitch * degToRad));
    // The shadow lies some 15 units from the camera.
    const float shadowDepth = dot(inShadow - view->entity().position(), view->entity().forward());
    world.graphics().setShadowDistance(shadowDepth * 2);
    EXPECT_NEAR(greyAt(draw("near_enough"), inShadow), dark, 4);
    world.graphics().setShadowDistance(shadowDepth * 0.8f);
    EXPECT_NEAR(greyAt(draw("too_far"), inShadow), lit, 4);
}

TEST_F(ShadowTest, AStableFitKeepsTheShadowStillUnderACameraMovingByPart) {
    ground(false);
    pillar(false);
    sun();
    // Straight down, orthographic: moving the camera by whole pixels moves the whole picture by as many pixels.
    Entity& eye = view->entity();
    eye.setLocalRotation(Quat::euler(90, 0, 0));
    view->orthographic = true;
    view->orthographicSize = 6;
    constexpr int shift = 7;
    const float pixel = 2 * view->orthographicSize / pictureHeight;
    world.graphics().setShadowCascades(2);
    world.graphics().setShadowProjection(ShadowProjection::stableFit);
    // From one spot to the next, a shift that is no whole number of the shadow map's texels.
    eye.setLocalPosition({0, 20, -2});
    const auto before = draw("stable_before");
    eye.setLocalPosition({shift * pixel, 20, -2});
    const auto after = draw("stable_after");
    int shadowed = 0, changed = 0;
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = shift; x < pictureWidth; ++x) {
            const int was = before[(static_cast<size_t>(y) * pictureWidth + x) * 3 + 1];
            const int now = after[(static_cast<size_t>(y) * pictureWidth + x - shift) * 3 + 1];
            if (std::abs(was - expectedGrey(ambient)) <= 6) ++shadowed;
            if (std::abs(was - now) > 3) ++changed;
        }
    EXPECT_GT(shadowed, 100) << "the shadow is in view";
    EXPECT_LE(changed, 2) << "the shadow's edge moved against the ground";
}

}  // namespace
}  // namespace crown
