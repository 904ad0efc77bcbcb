// A minimap as the game executable draws it offscreen: an orthographic camera looking straight down draws into a
// render texture, and a raw image in the corner of the interface shows it. The field below that camera lies
// behind the main camera, so its colours can only reach the picture through the minimap: an enemy's red appears
// inside the raw image's rect, the right way up, smaller as the camera zooms out, and not at all when the
// camera is switched off or its entity hidden.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "crownBuildPaths.h"
#include "screenshotSupport.h"

namespace crown {
namespace {

using test::Picture;

constexpr int width = 1280, height = 720;
// The raw image: 240 canvas units square, 20 in from the top right corner; the canvas is made for 1280x720.
constexpr int rectSize = 240, rectInset = 20;

struct MinimapCase {
    const char* name;
    float orthographicSize;
    bool cameraEnabled = true;
    bool cameraActive = true;
};

void PrintTo(const MinimapCase& c, std::ostream* out) {
    *out << c.name;
}

// The field under the minimap camera: an enemy's red block with a blue marker 6 m north of it (+z), all
// behind the main camera, which looks north over empty grass.
std::string minimapScene(const test::TempFolder& folder, const MinimapCase& c) {
    using nlohmann::json;
    auto block = [](const char* name, json position, json scale, json colour) {
        return json{{"name", name},
                    {"position", position},
                    {"scale", scale},
                    {"components",
                     {{{"type", "MeshRenderer"}, {"fields", {{"mesh", "box"}, {"material", {{"color", colour}}}}}}}}};
    };
    json camera = {{"type", "Camera"},
                   {"fields",
                    {{"orthographic", true},
                     {"orthographicSize", c.orthographicSize},
                     {"targetTexture", "minimap"},
                     {"targetSize", {256, 256}},
                     {"targetInterval", 2},
                     {"backgroundColor", {0, 0, 0, 1}}}}};
    if (!c.cameraEnabled) camera["enabled"] = false;
    json scene = {{"entities",
                   {{{"name", "Main Camera"},
                     {"tag", "MainCamera"},
                     {"position", {0, 8, -30}},
                     {"rotation", {15, 0, 0}},
                     {"components", {{{"type", "Camera"}, {"fields", {{"backgroundColor", {0.5, 0.5, 0.5, 1}}}}}}}},
                    {{"name", "Ground"},
                     {"rotation", {90, 0, 0}},
                     {"scale", {400, 400, 1}},
                     {"components",
                      {{{"type", "MeshRenderer"},
                        {"fields", {{"mesh", "quad"}, {"material", {{"color", {0.3, 0.55, 0.25, 1}}}}}}}}}},
                    block("Enemy", {0, 0.5, -60}, {4, 1, 4}, {0.88, 0.18, 0.14, 1}),
                    block("North marker", {0, 0.5, -54}, {2, 1, 2}, {0.2, 0.42, 0.95, 1}),
                    {{"name", "Minimap camera"},
                     {"active", c.cameraActive},
                     {"position", {0, 40, -60}},
                     {"rotation", {90, 0, 0}},
                     {"components", {camera}}},
                    {{"name", "Interface"},
                     {"components", {{{"type", "Canvas"}}}},
                     {"children",
                      {{{"name", "Minimap"},
                        {"components",
                         {{{"type", "UiRect"},
                           {"fields",
                            {{"anchorMin", {1, 1}},
                             {"anchorMax", {1, 1}},
                             {"pivot", {1, 1}},
                             {"anchoredPosition", {-rectInset, -rectInset}},
                             {"sizeDelta", {rectSize, rectSize}}}}},
                          {{"type", "UiRawImage"}, {"fields", {{"texture", "minimap"}}}}}}}}}}}}};
    const std::string path = folder.file(std::string("minimap_") + c.name + ".json");
    test::writeBytes(path, scene.dump());
    return path;
}

bool isRed(const uint8_t* p) {
    return p[0] > 150 && p[1] < 90 && p[2] < 90;
}
bool isBlue(const uint8_t* p) {
    return p[2] > 150 && p[0] < 110 && p[2] - p[1] > 60;
}

struct Counts {
    int red = 0, blue = 0;
    int redOutside = 0;
    double redY = 0, blueY = 0;  // mean rows, from the bottom
};

Counts count(const Picture& shot) {
    Counts n;
    const int x0 = width - rectInset - rectSize, y0 = height - rectInset - rectSize;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t* p = shot.at(x, y);
            const bool inside = x >= x0 && x < x0 + rectSize && y >= y0 && y < y0 + rectSize;
            if (isRed(p)) {
                if (inside) {
                    ++n.red;
                    n.redY += y;
                } else {
                    ++n.redOutside;
                }
            } else if (isBlue(p) && inside) {
                ++n.blue;
                n.blueY += y;
            }
        }
    if (n.red) n.redY /= n.red;
    if (n.blue) n.blueY /= n.blue;
    return n;
}

Counts shoot(const MinimapCase& c) {
    test::TempFolder folder;
    const std::string png = folder.file("minimap.png");
    const test::GameRun run = test::runGame(
        folder, test::screenshotArgs(png, width, height, "0.5", {"--scene-file", minimapScene(folder, c)}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("unknown"), std::string::npos) << run.err;
    if (run.exitCode != 0) return {};
    const Picture shot = test::readPng(png);
    EXPECT_EQ(shot.width, width);
    return count(shot);
}

TEST(MinimapScreenshot, TheFieldBelowTheMinimapCameraShowsInTheRawImageTheRightWayUp) {
    const Counts near = shoot({"near", 10});
    // A 4 m block in a view 20 m across, on 240 pixels: about 48 x 48 of them.
    EXPECT_GT(near.red, 1500);
    EXPECT_LT(near.red, 3500);
    EXPECT_EQ(near.redOutside, 0) << "the main camera does not see the enemy";
    ASSERT_GT(near.blue, 200);
    EXPECT_GT(near.blueY, near.redY + 30) << "north is up: the marker north of the enemy is drawn above it";

    const Counts far = shoot({"zoomed out", 20});
    ASSERT_GT(far.red, 100);
    const double ratio = static_cast<double>(near.red) / far.red;
    EXPECT_GT(ratio, 3.0) << "twice the orthographic size shows the enemy at a quarter of the area";
    EXPECT_LT(ratio, 5.0);
}

class MinimapOff : public ::testing::TestWithParam<MinimapCase> {};

TEST_P(MinimapOff, DrawsNothingIntoTheRawImage) {
    const Counts n = shoot(GetParam());
    EXPECT_EQ(n.red, 0);
    EXPECT_EQ(n.blue, 0);
    EXPECT_EQ(n.redOutside, 0);
}

INSTANTIATE_TEST_SUITE_P(Cameras, MinimapOff,
                         ::testing::Values(MinimapCase{"disabled", 10, false, true},
                                           MinimapCase{"inactive", 10, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MinimapHeadless, AcceptsTheTargetFieldsAndDrawsNothing) {
    test::TempFolder folder;
    const test::GameRun run =
        test::runGame(folder, {"--headless", "--scene-file", minimapScene(folder, {"headless", 10}), "--seconds", "0.5",
                               "--memory-prefs", "--assets", CROWN_SOURCE_ASSETS});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("unknown"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace crown
