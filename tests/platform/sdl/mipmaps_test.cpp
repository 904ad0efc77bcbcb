// The smaller levels of a texture, checked against a plain pixel-by-pixel reading of the rule: each texel of
// a level is the 2 x 2 block above it averaged, colour weighted by alpha (a block with no alpha at all keeps
// its plain average), sides of one pixel repeating it and odd sides dropping their last row or column.
#include "platform/backend/sdl/mipmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace crown {
namespace {

std::vector<uint8_t> referenceHalve(const std::vector<uint8_t>& src, int w, int h, int channels, int& outW, int& outH) {
    outW = std::max(1, w / 2);
    outH = std::max(1, h / 2);
    std::vector<uint8_t> out(static_cast<size_t>(outW) * outH * channels);
    auto at = [&](int x, int y, int c) {
        return static_cast<int>(src[(static_cast<size_t>(y) * w + x) * channels + c]);
    };
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            const int xs[2] = {std::min(2 * x, w - 1), std::min(2 * x + 1, w - 1)};
            const int ys[2] = {std::min(2 * y, h - 1), std::min(2 * y + 1, h - 1)};
            uint8_t* d = &out[(static_cast<size_t>(y) * outW + x) * channels];
            if (channels != 4) {
                for (int c = 0; c < channels; ++c) {
                    int sum = 0;
                    for (int yy : ys)
                        for (int xx : xs) sum += at(xx, yy, c);
                    d[c] = static_cast<uint8_t>((sum + 2) / 4);
                }
                continue;
            }
            int alphaSum = 0;
            for (int yy : ys)
                for (int xx : xs) alphaSum += at(xx, yy, 3);
            for (int c = 0; c < 3; ++c) {
                int weighted = 0, plain = 0;
                for (int yy : ys)
                    for (int xx : xs) {
                        weighted += at(xx, yy, c) * at(xx, yy, 3);
                        plain += at(xx, yy, c);
                    }
                d[c] = static_cast<uint8_t>(alphaSum > 0 ? (weighted + alphaSum / 2) / alphaSum : (plain + 2) / 4);
            }
            d[3] = static_cast<uint8_t>((alphaSum + 2) / 4);
        }
    return out;
}

struct MipCase {
    int width, height, channels;
};

TEST(MipLevels, EveryLevelMatchesTheBlockAverageForEvenOddAndOnePixelSides) {
    const MipCase cases[] = {{1, 1, 4}, {1, 9, 4}, {9, 1, 4},   {2, 2, 4},   {5, 3, 4},  {64, 33, 4}, {37, 64, 4},
                             {1, 5, 2}, {7, 1, 2}, {33, 18, 2}, {64, 64, 2}, {12, 7, 1}, {9, 6, 3}};
    std::mt19937 random(7);
    for (const MipCase& mc : cases) {
        SCOPED_TRACE(testing::Message() << mc.width << "x" << mc.height << " with " << mc.channels << " channels");
        std::vector<uint8_t> pixels(static_cast<size_t>(mc.width) * mc.height * mc.channels);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(random());
        // Cut-out texels (alpha 0) in runs, so some blocks have no alpha at all and some have a little.
        if (mc.channels == 4)
            for (size_t i = 3; i < pixels.size(); i += 4)
                if ((i / 4) % 5 < 3) pixels[i] = (i / 4) % 7 == 0 ? 1 : 0;

        const std::vector<MipLevel> levels = makeMipLevels(pixels.data(), mc.width, mc.height, mc.channels);
        std::vector<uint8_t> above = pixels;
        int w = mc.width, h = mc.height;
        size_t expectedLevels = 0;
        for (int a = w, b = h; a > 1 || b > 1; a = std::max(1, a / 2), b = std::max(1, b / 2)) ++expectedLevels;
        ASSERT_EQ(levels.size(), expectedLevels);
        for (size_t l = 0; l < levels.size(); ++l) {
            int ew = 0, eh = 0;
            std::vector<uint8_t> expected = referenceHalve(above, w, h, mc.channels, ew, eh);
            ASSERT_EQ(levels[l].width, ew) << "level " << l + 1;
            ASSERT_EQ(levels[l].height, eh) << "level " << l + 1;
            ASSERT_EQ(levels[l].pixels, expected) << "level " << l + 1;
            above = levels[l].pixels;
            w = ew;
            h = eh;
        }
    }
}

}  // namespace
}  // namespace crown
