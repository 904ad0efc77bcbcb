/*
 * Plain arithmetic on a texture's use and size, with no state kept between calls: the picture
 * settings go in, and a count of mip levels or a filtering level comes out.
 */
#include "platform/backend/sdl/textureQuality.h"

#include <algorithm>

namespace crown {

int mipLevelsBelow(int width, int height) {
    int levels = 0;
    // Halving rounds down: 256 x 64 follows its longer side through 128, 64 and on to 1, giving 8.
    for (int side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}

int mipsDroppedFor(const TextureUse& use, int textureLimit, int width, int height) {
    if (!use.fromImage || use.interface || !use.scene) return 0;
    return std::clamp(textureLimit, 0, mipLevelsBelow(width, height));
}

float anisotropyFor(const TextureUse& use, AnisotropicMode mode, float driverMost, int width, int height) {
    const float most = std::max(driverMost, 1.0f);
    switch (mode) {
        case AnisotropicMode::off:
            return 1;
        case AnisotropicMode::on:
            // The shorter side decides, so 1024 x 32 stays at 1.
            return use.fromImage && use.scene && std::min(width, height) >= leastSideWorthAnisotropy
                       ? std::min(moderateAnisotropy, most)
                       : 1;
        case AnisotropicMode::forced:
            return most;
    }
    return 1;
}

}  // namespace crown
