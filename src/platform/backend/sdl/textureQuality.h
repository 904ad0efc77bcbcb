#pragma once
// What the picture's texture settings do to one texture, decided apart from OpenGL so the rules can be tested
// without a GPU. A texture limit drops the top mip levels of the scene's art: the texture is stored from a
// smaller level, which saves its memory as well as its detail. Sprites of the interface are drawn at their own
// size and keep every level, as do textures made at draw time (text, render textures), which have no source
// image to shrink. Anisotropic filtering sharpens textures seen at grazing angles (the ground, walls): "on"
// gives a moderate level to the scene's art big enough to blur there, "forced" the driver's most to every
// texture.
#include <cstdint>

#include "platform/render/graphicsSettings.h"

namespace crown {

// How a texture is drawn, as far as the settings care.
struct TextureUse {
    bool fromImage = false;  // stored from a library image, with its mip levels: a limit can shrink it
    bool scene = false;      // drawn on meshes in the world
    bool interface = false;  // drawn by the interface as a sprite
};

constexpr float moderateAnisotropy = 4;
// A texture of fewer texels a side (a palette, a tile of a few colours) is drawn with texels bigger than the
// pixels even on a slanted ground: filtering it along the slant gains nothing and only costs.
constexpr int leastSideWorthAnisotropy = 64;

// Mip levels below the full size of a w x h texture, down to 1 x 1.
int mipLevelsBelow(int width, int height);

// The top levels to leave out of a texture of that size: the limit, at most down to its 1 x 1 level.
int mipsDroppedFor(const TextureUse& use, int textureLimit, int width, int height);

// The anisotropy to filter a w x h texture with: 1 is none. `driverMost` is what the driver allows (1 without
// the extension).
float anisotropyFor(const TextureUse& use, AnisotropicMode mode, float driverMost, int width, int height);

}  // namespace crown
