// The picture's quality settings: a level resets every setting to its bundle, single settings are taken to
// their allowed values, a scene's ambient light goes with the scene, and the start-up settings file's bone
// weights.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "crownBuildPaths.h"
#include "platform/core/world.h"
#include "platform/render/graphicsSettings.h"
#include "platform/scene/assets.h"
#include "platform/settings/settings.h"

namespace crown {
namespace {

// The tests drive GraphicsSettings through its setters and read back from current() what was
// accepted, which need not be what was asked for. A quality level is an index into levels(), and
// choosing one writes its bundle over earlier single settings, so single changes have to come
// after the level. The last two tests reach the same settings from outside, through a scene load
// in a World and through the settings file.
TEST(GraphicsSettings, ChoosingALevelResetsEverySettingToItsBundle) {
    GraphicsSettings g;
    g.setAntiAliasing(8);
    g.setShadowCascades(4);
    g.setBlendWeights(1);
    for (int i = 0; i < static_cast<int>(GraphicsSettings::levels().size()); ++i) {
        g.setQualityLevel(i);
        const QualityLevel& bundle = GraphicsSettings::levels()[static_cast<size_t>(i)];
        EXPECT_EQ(g.qualityLevel(), i);
        EXPECT_EQ(g.current().antiAliasing, bundle.antiAliasing) << bundle.name;
        EXPECT_EQ(g.current().shadowCascades, bundle.shadowCascades) << bundle.name;
        EXPECT_EQ(g.current().blendWeights, bundle.blendWeights) << bundle.name;
        EXPECT_EQ(g.current().shadows, bundle.shadows) << bundle.name;
    }
    // A level outside the list is taken to the nearer end: -3 gives the first level and 99 the
    // last.
    g.setQualityLevel(-3);
    EXPECT_EQ(g.qualityLevel(), 0);
    g.setQualityLevel(99);
    EXPECT_EQ(g.qualityLevel(), static_cast<int>(GraphicsSettings::levels().size()) - 1);
}

// Pins the two ends of the table and a least size of three, so the levels in between may change
// without touching this test.
TEST(GraphicsSettings, LevelsRiseFromNoShadowToTheMostSmoothing) {
    auto levels = GraphicsSettings::levels();
    ASSERT_GE(levels.size(), 3u);
    EXPECT_FALSE(levels.front().shadows);
    EXPECT_EQ(levels.front().antiAliasing, 0);
    EXPECT_TRUE(levels.back().shadows);
    EXPECT_EQ(levels.back().antiAliasing, 8);
    EXPECT_EQ(levels.back().shadowCascades, 4);
}

TEST(GraphicsSettings, SingleSettingsTakeTheNearestAllowedValue) {
    struct Case {
        int given, samples, cascades, weights, vsync, limit;
    };
    // A number between two allowed ones goes down to the lower: 3 gives 2 samples, 5 gives 4 and 9
    // gives 8. Blend weights start at 1, so -1 and 0 both become 1, while vertical sync stops at 2
    // and the texture limit at 3.
    for (Case c : {Case{-1, 0, 0, 1, 0, 0}, Case{0, 0, 0, 1, 0, 0}, Case{1, 0, 0, 1, 1, 1}, Case{2, 2, 2, 2, 2, 2},
                   Case{3, 2, 2, 2, 2, 3}, Case{5, 4, 4, 4, 2, 3}, Case{9, 8, 4, 4, 2, 3}}) {
        GraphicsSettings g;
        // Taken before the five setters; the counter must have grown once they have run, even when
        // the given number was out of range.
        const uint64_t before = g.revision();
        g.setAntiAliasing(c.given);
        g.setShadowCascades(c.given);
        g.setBlendWeights(c.given);
        g.setVSyncCount(c.given);
        g.setTextureLimit(c.given);
        EXPECT_EQ(g.current().antiAliasing, c.samples) << c.given;
        EXPECT_EQ(g.current().shadowCascades, c.cascades) << c.given;
        EXPECT_EQ(g.current().blendWeights, c.weights) << c.given;
        EXPECT_EQ(g.current().vSyncCount, c.vsync) << c.given;
        EXPECT_EQ(g.current().textureLimit, c.limit) << c.given;
        EXPECT_GT(g.revision(), before);
    }
    GraphicsSettings g;
    g.setShadowDistance(-5);
    EXPECT_EQ(g.current().shadowDistance, 0);
}

TEST(GraphicsSettings, TheAmbientLightGoesWithTheSceneAndTheRestStays) {
    Assets assets{(std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/engine").string()};
    World world(assets);
    world.graphics().setQualityLevel(0);
    // A light has to be set first, or the check for no light after the load would prove nothing.
    world.graphics().setAmbientLight({0.4f, 0.4f, 0.4f, 1});
    std::string error;
    ASSERT_TRUE(world.loadSceneNow("alpha", error)) << error;
    EXPECT_FALSE(world.graphics().ambientLight().has_value());
    EXPECT_EQ(world.graphics().qualityLevel(), 0);
}

// The settings file's "graphics.boneWeights" overrides the bundle's weights at start-up; a file that says
// nothing leaves the bundle's, whichever level is chosen.
TEST(GraphicsSettings, TheStartUpFileGivesTheBoneWeights) {
    struct Case {
        const char* file;
        int level, weights;
    };
    // The file's number passes through the same limits as a direct call: 3 becomes 2 and 9 becomes
    // 4. Without an entry, level 2 keeps its 4 weights and level 0 its 1.
    for (Case c : {Case{R"({"graphics": {"boneWeights": 2}})", 2, 2}, Case{R"({"graphics": {"boneWeights": 1}})", 3, 1},
                   Case{R"({"graphics": {"boneWeights": 3}})", 2, 2}, Case{R"({"graphics": {"boneWeights": 9}})", 0, 4},
                   Case{"{}", 2, 4}, Case{"{}", 0, 1}}) {
        Settings settings;
        settings.loadTexts(c.file, "defaults", "", "user");
        GraphicsSettings g;
        // The level comes first because choosing one resets the weights; the other way round the
        // file's number would be lost.
        g.setQualityLevel(c.level);
        loadGraphicsSettings(settings, g);
        EXPECT_EQ(g.current().blendWeights, c.weights) << c.file << " at level " << c.level;
    }
}

}  // namespace
}  // namespace crown
