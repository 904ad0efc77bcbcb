#include "platform/backend/sdl/mipmaps.h"

#include <algorithm>

namespace crown {
namespace {

// One pixel of the next level from the 2 x 2 block p00 p01 / p10 p11. Colour is weighted by alpha, so the
// invisible texels of a cut-out do not bleed their colour into its edge; a block with no alpha at all keeps
// its plain average.
template <int Channels>
inline void averageBlock(const uint8_t* p00, const uint8_t* p01, const uint8_t* p10, const uint8_t* p11, uint8_t* d) {
    if constexpr (Channels == 4) {
        const int a00 = p00[3], a01 = p01[3], a10 = p10[3], a11 = p11[3];
        const int alphaSum = a00 + a01 + a10 + a11;
        for (int c = 0; c < 3; ++c) {
            if (alphaSum > 0) {
                const int sum = p00[c] * a00 + p01[c] * a01 + p10[c] * a10 + p11[c] * a11;
                d[c] = static_cast<uint8_t>((sum + alphaSum / 2) / alphaSum);
            } else {
                d[c] = static_cast<uint8_t>((p00[c] + p01[c] + p10[c] + p11[c] + 2) / 4);
            }
        }
        d[3] = static_cast<uint8_t>((alphaSum + 2) / 4);
    } else {
        for (int c = 0; c < Channels; ++c) d[c] = static_cast<uint8_t>((p00[c] + p01[c] + p10[c] + p11[c] + 2) / 4);
    }
}

// A level of a side of one pixel repeats it: the block's second row or column is its first.
template <int Channels>
void halveInto(const uint8_t* src, int w, int h, MipLevel& out) {
    const size_t rowBytes = static_cast<size_t>(w) * Channels;
    const size_t nextColumn = w > 1 ? Channels : 0;
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* row0 = src + static_cast<size_t>(2 * y) * rowBytes;
        const uint8_t* row1 = h > 1 ? row0 + rowBytes : row0;
        uint8_t* d = &out.pixels[static_cast<size_t>(y) * out.width * Channels];
        for (int x = 0; x < out.width; ++x, d += Channels) {
            const uint8_t* p0 = row0 + static_cast<size_t>(2 * x) * Channels;
            const uint8_t* p1 = row1 + static_cast<size_t>(2 * x) * Channels;
            averageBlock<Channels>(p0, p0 + nextColumn, p1, p1 + nextColumn, d);
        }
    }
}

MipLevel halve(const uint8_t* src, int w, int h, int channels) {
    MipLevel out;
    out.width = std::max(1, w / 2);
    out.height = std::max(1, h / 2);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * channels);
    // An odd side drops its last row or column, as the levels of a GL texture do (floor of half).
    switch (channels) {
        case 1:
            halveInto<1>(src, w, h, out);
            break;
        case 2:
            halveInto<2>(src, w, h, out);
            break;
        case 3:
            halveInto<3>(src, w, h, out);
            break;
        case 4:
            halveInto<4>(src, w, h, out);
            break;
        default:
            break;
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
