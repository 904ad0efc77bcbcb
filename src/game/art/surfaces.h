#pragma once
// The look of the game's materials: wood, parchment and metal, as colours at a point. Points are in
// pixels of the image being drawn, so a surface looks the same at any image size. Wood and parchment are
// baked once into repeating tiles and read back, which keeps big panels cheap to draw.
#include <vector>

#include "game/art/raster.h"

namespace crown::art {

// A colour pattern that repeats every `width` x `height` pixels, stored at one texel per `step` pixels;
// the texel counts must be powers of two.
class SurfaceTile {
public:
    // colourAt gets (u, v) in [0, 1) across one repeat and must itself repeat at 1.
    template <class Colour>
    SurfaceTile(int width, int height, int step, Colour&& colourAt)
        : w(width / step),
          h(height / step),
          scale(1.0f / static_cast<float>(step)),
          rgb(static_cast<size_t>(w) * h * 3) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgba c = colourAt(P{(static_cast<float>(x) + 0.5f) / static_cast<float>(w),
                                    (static_cast<float>(y) + 0.5f) / static_cast<float>(h)});
                uint8_t* d = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                d[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
                d[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
                d[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
            }
    }
    Rgba at(P px) const;

private:
    int w, h;
    float scale;
    std::vector<uint8_t> rgb;
};

// The noise and baked surfaces every image shares, made on first use.
struct Surfaces {
    static const Surfaces& shared();
    NoiseTile coarse;  // blotches and grain waves
    NoiseTile fine;    // fibres and speckle
    SurfaceTile parchment;
    SurfaceTile wood;

private:
    Surfaces();
};

Rgba woodAt(P px, const Surfaces& s, float tone = 1);
Rgba parchmentAt(P px, const Surfaces& s);
enum class Metal { gold, silver, iron };
// `light` runs from 0 (in shade) to 1 (catching the light).
Rgba metalAt(Metal metal, float light);

}  // namespace crown::art
