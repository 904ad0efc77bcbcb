// The selection rectangle drawn by the game executable offscreen: after the space key turns selection mode on, a
// drag across the field draws the rectangle's edges in its style, from where the drag began to where the
// pointer is, over the 3D scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "crownBuildPaths.h"
#include "screenshotSupport.h"

namespace crown {
namespace {

using test::GameRun;
using test::Picture;
using test::readPng;
using test::runGame;
using test::screenshotArgs;

constexpr int width = 640, height = 360;

// The fixture's rectangle style is pure magenta, a colour nothing else on the field comes near.
bool magenta(const uint8_t* p) {
    return p[0] > 200 && p[1] < 60 && p[2] > 200;
}

TEST(SelectionScreenshot, TheRectangleIsDrawnFromTheDragStartToThePointer) {
    test::TempFolder folder;
    const std::string script = folder.file("select.txt");
    // Down at (120, 60), then towards (520, 300) over 3 s: at 2 s the pointer is a little past half way.
    std::ofstream(script) << "0.2 key Space\n0.4 drag 120 60 520 300 3\n";
    const std::string scene =
        (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/deploy/selection_field.json")
            .string();
    const std::string png = folder.file("selection.png");
    std::vector<std::string> args = screenshotArgs(png, width, height, "2", {"--scene-file", scene});
    args.insert(args.end(), {"--input", script});
    GameRun run = runGame(folder, args);
    ASSERT_EQ(run.exitCode, 0) << "the offscreen frame could not be drawn:\n" << run.err;
    Picture shot = readPng(png);
    ASSERT_EQ(shot.width, width);
    ASSERT_EQ(shot.height, height);

    int minX = width, minY = height, maxX = -1, maxY = -1, count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (magenta(shot.at(x, y))) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                ++count;
            }
    ASSERT_GT(count, 0) << "no rectangle drawn";
    // The corner where the drag began, in screen points from the bottom left.
    EXPECT_NEAR(minX, 120, 1);
    EXPECT_NEAR(minY, 60, 1);
    // The far corner follows the pointer: past half way along the drag, not at its end.
    EXPECT_GT(maxX, 120 + 400 / 2 - 10);
    EXPECT_LT(maxX, 520 - 60);
    EXPECT_GT(maxY, 60 + 240 / 2 - 10);
    EXPECT_LT(maxY, 300 - 40);
    // An empty box 3 pixels wide: the edges are whole, the inside is the field.
    for (int y = minY + 1; y < maxY; y += 7) {
        EXPECT_TRUE(magenta(shot.at(minX + 1, y))) << "left edge at y " << y;
        EXPECT_TRUE(magenta(shot.at(maxX - 1, y))) << "right edge at y " << y;
    }
    for (int x = minX + 1; x < maxX; x += 7) {
        EXPECT_TRUE(magenta(shot.at(x, minY + 1))) << "bottom edge at x " << x;
        EXPECT_TRUE(magenta(shot.at(x, maxY - 1))) << "top edge at x " << x;
    }
    const int perimeter = 2 * (maxX - minX + 1) + 2 * (maxY - minY + 1);
    EXPECT_NEAR(count, perimeter * 3, perimeter * 0.3) << "edges only, not a filled box";
    EXPECT_FALSE(magenta(shot.at((minX + maxX) / 2, (minY + maxY) / 2)));
}

}  // namespace
}  // namespace crown
