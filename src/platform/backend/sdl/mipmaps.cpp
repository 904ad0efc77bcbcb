#include "platform/backend/sdl/mipmaps.h"

#include <algorithm>

namespace crown {
namespace {

MipLevel halve(const uint8_t* src, int w, int h, int channels) {
    MipLevel out;
    out.width = std::max(1, w / 2);
    out.height = std::max(1, h / 2);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * channels);
    const bool byAlpha = channels == 4;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // The 2 x 2 block under this pixel, clamped at the edge of an odd-sized level.
            const int xs[2] = {std::min(2 * x, w - 1), std::min(2 * x + 1, w - 1)};
            const int ys[2] = {std::min(2 * y, h - 1), std::min(2 * y + 1, h - 1)};
            int sum[4] = {0, 0, 0, 0};
            int alphaSum = 0;
            for (int yy : ys) {
                for (int xx : xs) {
                    const uint8_t* p = &src[(static_cast<size_t>(yy) * w + xx) * channels];
                    if (byAlpha) {
                        for (int c = 0; c < 3; ++c) sum[c] += p[c] * p[3];
                        alphaSum += p[3];
                        sum[3] += p[3];
                    } else {
                        for (int c = 0; c < channels; ++c) sum[c] += p[c];
                    }
                }
            }
            uint8_t* d = &out.pixels[(static_cast<size_t>(y) * out.width + x) * channels];
            if (byAlpha) {
                for (int c = 0; c < 3; ++c) {
                    if (alphaSum > 0) {
                        d[c] = static_cast<uint8_t>((sum[c] + alphaSum / 2) / alphaSum);
                    } else {
                        int plain = 0;
                        for (int yy : ys)
                            for (int xx : xs) plain += src[(static_cast<size_t>(yy) * w + xx) * channels + c];
                        d[c] = static_cast<uint8_t>((plain + 2) / 4);
                    }
                }
                d[3] = static_cast<uint8_t>((sum[3] + 2) / 4);
            } else {
                for (int c = 0; c < channels; ++c) d[c] = static_cast<uint8_t>((sum[c] + 2) / 4);
            }
        }
    }
    return out;
}

}  // namespace

std::vector<MipLevel> makeMipLevels(const uint8_t* pixels, int width, int height, int channels) {
    std::vector<MipLevel> levels;
    const uint8_t* src = pixels;
    int w = width, h = height;
    while (w > 1 || h > 1) {
        levels.push_back(halve(src, w, h, channels));
        src = levels.back().pixels.data();
        w = levels.back().width;
        h = levels.back().height;
    }
    return levels;
}

}  // namespace crown
