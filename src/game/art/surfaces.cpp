/*
 * Turns a pixel position into a colour of parchment, wood or metal. The Surfaces constructor makes
 * two noise tiles, then runs the colour functions once per texel to fill the parchment and wood
 * tiles. After that, parchmentAt and woodAt only blend stored texels through SurfaceTile::at.
 * Metal needs no tile, as its colour depends on the light value alone.
 */
#include "game/art/surfaces.h"

namespace crown::art {
namespace {

constexpr int parchmentRepeat = 1024, parchmentStep = 2;
constexpr int woodRepeatX = 1024, woodRepeatY = 256;

// Parchment: broad stains and faint fibres. The noise tiles repeat at 1, so whole multiples keep the
// pattern seamless across the repeat.
Rgba parchmentColour(P uv, const NoiseTile& coarse, const NoiseTile& fine) {
    float blotch = coarse.at(uv.x * 2, uv.y * 2);
    float fibre = fine.at(uv.x * 3, uv.y * 4);
    Rgba base = mix(rgb(0.96f, 0.91f, 0.78f), rgb(0.86f, 0.76f, 0.58f), 0.55f * smoothstep(0.35f, 0.8f, blotch));
    return shade(base, 0.97f + 0.05f * (fibre - 0.5f));
}

// Wood: grain runs along x, as bands bent by the coarse noise, with long streaks.
Rgba woodColour(P uv, const NoiseTile& coarse, const NoiseTile& fine) {
    float bend = coarse.at(uv.x, uv.y);
    float rings = 0.5f + 0.5f * fastSin(2 * pi * (9 * uv.y + 1.6f * bend));
    float streak = fine.at(uv.x, uv.y * 5);
    return shade(rgb(0.6f, 0.38f, 0.2f), 0.78f + 0.22f * rings * rings + 0.18f * (streak - 0.5f));
}

}  // namespace

Rgba SurfaceTile::at(P px) const {
    // Bilinear in whole numbers: weights out of 256, so the bytes are only turned into floats once.
    float fx = px.x * scale - 0.5f, fy = px.y * scale - 0.5f;
    // Texel centres lie at half steps, hence the 0.5 taken off above. On parchment x = 1 gives 0,
    // texel 0 alone; x = 0 gives -0.5, so floor -1 and weight 128, an even blend of the last and
    // first texels.
    int x0 = floorInt(fx), y0 = floorInt(fy);
    int wx = static_cast<int>((fx - static_cast<float>(x0)) * 256),
        wy = static_cast<int>((fy - static_cast<float>(y0)) * 256);
    // The mask wraps negative indices too: with 512 texels, -1 & 511 is 511, where a remainder
    // would stay at -1.
    const int mx = w - 1, my = h - 1;
    int xa = x0 & mx, xb = (x0 + 1) & mx, ya = y0 & my, yb = (y0 + 1) & my;
    const uint8_t* p00 = &rgb[(static_cast<size_t>(ya) * w + xa) * 3];
    const uint8_t* p10 = &rgb[(static_cast<size_t>(ya) * w + xb) * 3];
    const uint8_t* p01 = &rgb[(static_cast<size_t>(yb) * w + xa) * 3];
    const uint8_t* p11 = &rgb[(static_cast<size_t>(yb) * w + xb) * 3];
    int c[3];
    for (int k = 0; k < 3; ++k) {
        int top = p00[k] * (256 - wx) + p10[k] * wx, bottom = p01[k] * (256 - wx) + p11[k] * wx;
        c[k] = top * (256 - wy) + bottom * wy;
    }
    // Each pair of weights adds up to 256, so a sum is at most 255 * 65536 = 16711680, which fits
    // an int.
    constexpr float toUnit = 1.0f / (255.0f * 65536.0f);
    return art::rgb(static_cast<float>(c[0]) * toUnit, static_cast<float>(c[1]) * toUnit,
                    static_cast<float>(c[2]) * toUnit);
}

// Members are built in the order the struct declares them, so the noise tiles must stay declared
// ahead of the surfaces whose lambdas read them.
Surfaces::Surfaces()
    : coarse(128, 911, 4, 8),
      fine(128, 377, 3, 32),
      parchment(parchmentRepeat, parchmentRepeat, parchmentStep,
                [this](P uv) { return parchmentColour(uv, coarse, fine); }),
      wood(woodRepeatX, woodRepeatY, 1, [this](P uv) { return woodColour(uv, coarse, fine); }) {}

const Surfaces& Surfaces::shared() {
    static const Surfaces surfaces;
    return surfaces;
}

Rgba woodAt(P px, const Surfaces& s, float tone) {
    return shade(s.wood.at(px), tone);
}

Rgba parchmentAt(P px, const Surfaces& s) {
    return s.parchment.at(px);
}

Rgba metalAt(Metal metal, float light) {
    light = std::clamp(light, 0.0f, 1.0f);
    switch (metal) {
        case Metal::gold:
            return mix(rgb(0.62f, 0.4f, 0.08f), rgb(1.0f, 0.9f, 0.5f), light);
        case Metal::silver:
            return mix(rgb(0.5f, 0.52f, 0.56f), rgb(0.97f, 0.98f, 1.0f), light);
        case Metal::iron:
            break;
    }
    return mix(rgb(0.22f, 0.22f, 0.24f), rgb(0.62f, 0.63f, 0.66f), light);
}

}  // namespace crown::art
