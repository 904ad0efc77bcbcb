// A camera that draws into a render texture (a minimap): it never stands in for the screen's camera, its view
// keeps the proportions of its texture whatever the window's, and the checker names a texture size or interval
// that cannot be drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/core/entity.h"
#include "platform/core/platformComponents.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/scene/assets.h"
#include "platform/scene/checker.h"

namespace crown {
namespace {

// Builds cameras in code and checks three things that depend on whether they draw to a texture:
// which camera the world picks as its main one, what proportions the view has, and what the
// component checks report. The fixture's world serves the first two tests, while the checker test
// makes worlds of its own so that each holds a single camera.
class TargetCamera : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerPlatformComponents(); }
    // An empty texture name makes a camera that draws to the screen, any other name one that draws
    // to a texture.
    Camera* camera(const char* name, const char* texture) {
        auto* c = world.createEntity(name)->add<Camera>();
        c->targetTexture = texture;
        return c;
    }
    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
};

TEST_F(TargetCamera, IsNeverTakenForTheScreensCamera) {
    Camera* minimap = camera("Minimap camera", "minimap");
    EXPECT_EQ(world.mainCamera(), nullptr) << "a minimap alone leaves the screen without a camera";
    Camera* view = camera("View", "");
    // The minimap was created first, so creation order alone would have picked it.
    EXPECT_EQ(world.mainCamera(), view) << "the first untagged camera that draws to the screen";
    // The tag outranks both the target texture and the untagged screen camera.
    minimap->entity().setTag("MainCamera");
    EXPECT_EQ(world.mainCamera(), minimap) << "a camera tagged as the main one is taken as it is";
}

TEST_F(TargetCamera, KeepsTheProportionsOfItsTexture) {
    world.screen = {1280, 720};
    Camera* minimap = camera("Minimap camera", "minimap");
    minimap->orthographic = true;
    minimap->orthographicSize = 10;
    minimap->targetSize = {256, 128};
    // 256 / 128 gives 2, although the screen is 1280 by 720. Half the view's height is 10, so half
    // its width is 10 * 2 = 20 and the matrix scales x by 1/20.
    EXPECT_FLOAT_EQ(minimap->aspect(), 2.0f);
    // Half the view's width is the orthographic size times the texture's proportions.
    EXPECT_FLOAT_EQ(minimap->projectionMatrix().m[0][0], 1 / 20.0f);
    // Clearing the name is enough to switch: targetSize still holds 256 by 128 but no longer
    // counts.
    minimap->targetTexture.clear();
    EXPECT_FLOAT_EQ(minimap->aspect(), 1280.0f / 720.0f) << "drawing to the screen, the screen's";
}

TEST_F(TargetCamera, CheckerNamesASizeOrIntervalThatCannotBeDrawn) {
    struct Case {
        const char* name;
        Vec2 size;
        int interval;
        const char* field;  // empty: no problem
    };
    // Each bad case breaks one value only, so exactly one issue is due. The height is one pixel
    // over the limit, and an interval of 0 is refused while 1 passes in the size cases.
    const Case cases[] = {
        {"fine", {256, 256}, 2, ""},
        {"no width", {0, 256}, 1, "targetSize"},
        {"too tall", {256, Camera::maxTargetPixels + 1.0f}, 1, "targetSize"},
        {"never drawn", {256, 256}, 0, "targetInterval"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World checked{assets};
        auto* cam = checked.createEntity("Minimap camera")->add<Camera>();
        cam->targetTexture = "minimap";
        cam->targetSize = c.size;
        cam->targetInterval = c.interval;
        std::vector<LoadIssue> issues;
        runComponentChecks(checked, "inline", issues);
        // Looks at the first character, which is the terminator for an empty string, so "fine"
        // takes the other branch.
        if (*c.field) {
            ASSERT_EQ(issues.size(), 1u);
            EXPECT_EQ(issues[0].field, c.field);
            EXPECT_EQ(issues[0].entity.find("Minimap camera") != std::string::npos, true) << issues[0].text();
        } else {
            // The message after the check is evaluated only when the check fails, so issues[0] is
            // not read from an empty list.
            EXPECT_TRUE(issues.empty()) << issues[0].text();
        }
    }
    World screen{assets};
    auto* plain = screen.createEntity("View")->add<Camera>();
    // The same zero width that is an issue for a texture camera passes here, because no target
    // texture was set.
    plain->targetSize = {0, 0};
    std::vector<LoadIssue> issues;
    runComponentChecks(screen, "inline", issues);
    EXPECT_TRUE(issues.empty()) << "the size means nothing to a camera drawing to the screen";
}

}  // namespace
}  // namespace crown
