// Screenshots as PNG files: whatever the frame, a reader gets back exactly its pixels, and a frame that cannot
// be written is a clear error naming the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/sdl/pngWriter.h"
#include "screenshotSupport.h"

namespace crown {
namespace {

std::vector<uint8_t> frame(int w, int h, uint32_t seed) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    uint32_t x = seed;
    for (size_t i = 0; i < rgb.size(); ++i) {
        // Flat runs, gradients and noise, so every row filter and the deflate are put to work.
        x = x * 1664525u + 1013904223u;
        const size_t pixel = i / 3;
        rgb[i] = seed % 3 == 0   ? static_cast<uint8_t>(x >> 24)
                 : seed % 3 == 1 ? static_cast<uint8_t>((pixel % static_cast<size_t>(w)) * 255 / std::max(1, w - 1))
                                 : static_cast<uint8_t>(pixel / 64 % 2 ? 200 : 30);
    }
    return rgb;
}

TEST(PngWriter, TheFileReadsBackAsTheVeryFrame) {
    struct Case {
        int width, height;
        uint32_t seed;
    };
    const Case cases[] = {{1, 1, 0}, {3, 2, 1}, {257, 3, 2}, {640, 360, 3}, {1280, 720, 4}, {2, 300, 5}};
    test::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " seed " + std::to_string(c.seed));
        const std::vector<uint8_t> rgb = frame(c.width, c.height, c.seed);
        const std::string path = folder.file("frame.png");
        std::string error;
        ASSERT_TRUE(writePng(path, c.width, c.height, rgb, error)) << error;
        test::Picture back = test::readPng(path);
        ASSERT_EQ(back.width, c.width);
        ASSERT_EQ(back.height, c.height);
        EXPECT_TRUE(back.rgb == rgb);
    }
}

TEST(PngWriter, AFrameThatCannotBeWrittenIsAnErrorNamingTheFile) {
    test::TempFolder folder;
    std::string error;
    EXPECT_FALSE(writePng(folder.file("none.png"), 0, 0, {}, error));
    EXPECT_NE(error.find("none.png"), std::string::npos) << error;
    EXPECT_FALSE(writePng(folder.file("short.png"), 4, 4, std::vector<uint8_t>(10), error));
    const std::string unwritable = folder.file("no/such/folder/x.png");
    EXPECT_FALSE(writePng(unwritable, 2, 2, std::vector<uint8_t>(12), error));
    EXPECT_NE(error.find(unwritable), std::string::npos) << error;
}

}  // namespace
}  // namespace crown
