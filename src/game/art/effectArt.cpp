/*
 * Paints each effect into a fresh canvas and returns it as an image, working in units where the
 * centre is 0 and y grows downwards. There are two routes: layered shapes go to the canvas as
 * distance functions, back to front, while glows, fire and smoke go through shadeDisc, which asks
 * a small function for the colour of each pixel. The single explosion and the explosion sheet
 * share drawExplosion and the same noise settings, so both show the same blast. No state outlives
 * a call; noise comes from fixed numbers.
 */
#include "game/art/effectArt.h"

#include <array>

namespace crown::art {
namespace {

// Round shapes live in a square image with unit 1 at its edge.
Space squareSpace(int size) {
    // Centre and unit are both half the size: 256 gives centre (128, 128) and 128 pixels to a
    // unit.
    return {size / 2.0f, size / 2.0f, size / 2.0f};
}
const Box wholeSquare{-1, -1, 1, 1};

// The smaller of two distances, with the crease between them filled over a width k, which must be
// above zero because it divides. Where the two differ by k or more the smaller comes back
// unchanged; where they are equal the result is k / 4 deeper, so k = 0.1 swells the joint by
// 0.025.
float smoothUnion(float a, float b, float k) {
    float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return mixf(b, a, h) - k * h * (1 - h);
}

// Walks the pixels of a square image inside radius 1, giving each its unit point; `shader` returns the
// straight colour there.
template <class Shader>
void shadeDisc(Canvas& c, const Space& s, Shader&& shader) {
    PixelRange r = pixelRange(s, wholeSquare, 1, c.width, c.height);
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            P p = s.toUnits(x, y);
            // Shaders rely on this: inside the disc 1 - dot(p, p) is above zero. It also holds
            // each explosion frame within its own circle.
            if (dot(p, p) >= 1) continue;
            Rgba col = shader(p);
            if (col.a > 0) c.over(x, y, col, 1);
        }
}

// ---- Explosion -------------------------------------------------------------------------------------------

Rgba fireColour(float heat) {
    struct Stop {
        float at;
        Rgba colour;
    };
    // The stops must rise from 0 to 1 with no two equal, as the gap between neighbours divides.
    // Heat 0.4 lies between 0.3 and 0.55, so it is 0.1 / 0.25 = 0.4 of the way from red to orange.
    static constexpr std::array<Stop, 5> ramp{{
        {0.0f, rgb(0.22f, 0.2f, 0.19f)},
        {0.3f, rgb(0.72f, 0.16f, 0.05f)},
        {0.55f, rgb(1.0f, 0.52f, 0.1f)},
        {0.8f, rgb(1.0f, 0.86f, 0.4f)},
        {1.0f, rgb(1.0f, 0.99f, 0.9f)},
    }};
    // Needed because the flash is added on top of the body's heat and can carry the sum past 1.
    heat = std::clamp(heat, 0.0f, 1.0f);
    for (size_t i = 1; i < ramp.size(); ++i)
        if (heat <= ramp[i].at)
            return mix(ramp[i - 1].colour, ramp[i].colour, (heat - ramp[i - 1].at) / (ramp[i].at - ramp[i - 1].at));
    return ramp.back().colour;
}

// The blast at time t (0 flash, 1 gone) in the square of `s`.
void drawExplosion(Canvas& c, const Space& s, float t, const NoiseTile& noise) {
    // Growth is quick at first and then slows: at t = 0.22 the radius is already about 0.5 of its
    // final 0.82. Keep t within 0 to 1, since a negative base under these fractional powers gives
    // NaN.
    const float grown = 1 - std::pow(1 - t, 2.5f);
    const float radius = 0.22f + 0.6f * grown;
    const float cool = std::pow(1 - t, 1.3f);
    // The fire stays at full strength until t = 0.55. The shock ring is gone by 0.35, having
    // reached radius 0.58, and the flash by 0.15.
    const float fade = 1 - smoothstep(0.55f, 1.0f, t);
    const float shock = 0.3f + 0.8f * t, shockStrength = std::max(0.0f, 1 - t / 0.35f);
    const float flash = std::max(0.0f, 1 - t / 0.15f);
    // Past the most the ragged edge and the shock ring can reach, nothing shows.
    const float reach = std::max(radius * 1.16f + 0.06f, shockStrength > 0 ? shock + 0.07f : 0.0f);
    shadeDisc(c, s, [&](P p) {
        float r = len(p);
        // With noise up to 1 the edge lies at 1.14 radii and its soft border ends 0.05 further
        // out; the ring is 0.06 wide each side. If those numbers grow, reach must grow too, or the
        // shapes are cut off in a hard circle.
        if (r > reach) return Rgba{};
        // The angle becomes a turn from 0 to 1. Using it times a whole number lets repeating noise
        // meet itself on the left, where the angle jumps from pi to -pi.
        float around = fastAtan2(p.y, p.x) * (0.5f / pi) + 0.5f;
        float edge = radius * (0.82f + 0.32f * noise.at(around * 2, r * 0.35f + t * 0.6f));
        float inside = edge - r;
        float body = smoothstep(-0.05f, 0.05f, inside);
        float detail = noise.at(p.x * 0.7f + t * 0.4f + 0.3f, p.y * 0.7f - t * 0.3f);
        // The factor 1.5 with the clamp keeps the inner third of the ball at full heat before
        // cooling and noise act on it. The flash is added after cooling, so it whitens the whole
        // ball.
        float heat = std::clamp((1 - r / edge) * 1.5f, 0.0f, 1.0f) * cool * (0.7f + 0.6f * detail) + flash * 0.6f;
        Rgba fire = fireColour(heat);
        // Solid at first; as t nears 1 the noise eats patches into the smoke.
        float alpha = body * fade * mixf(1.0f, 0.35f + 0.65f * detail, t);
        // The shock ring runs ahead of the fire in the first moments.
        float ring = shockStrength * std::max(0.0f, 1 - std::fabs(r - shock) / 0.06f) * 0.7f;
        if (ring > 0) {
            // Lays the fire over the ring. Fire 0.5 over ring 0.4 gives 0.5 + 0.4 * 0.5 = 0.7 in
            // all, of which the fire's colour has 0.5 / 0.7, about 71 percent.
            float a = alpha + ring * (1 - alpha);
            fire = mix(rgb(1, 0.95f, 0.8f), fire, a > 0 ? alpha / a : 0);
            alpha = a;
        }
        return withAlpha(fire, std::clamp(alpha, 0.0f, 1.0f));
    });
}

}  // namespace

Image makeCloud() {
    // A cloud is all soft edges: drawn at half size and then enlarged, at a quarter of the cost.
    Canvas c(cloudWidth / 2, cloudHeight / 2);
    // On the half-size canvas of 256 by 128 a unit is 64 pixels, so x runs from -2 to 2 and y from
    // -1 to 1.
    const Space s{cloudWidth / 4.0f, cloudHeight / 4.0f, cloudHeight / 4.0f};
    const NoiseTile noise(64, 71, 4, 8);
    struct Puff {
        P centre;
        float radius;
    };
    static constexpr std::array<Puff, 11> puffs{{
        {{-1.45f, 0.34f}, 0.34f},
        {{-0.95f, 0.18f}, 0.46f},
        {{-0.35f, 0.08f}, 0.55f},
        {{0.3f, 0.1f}, 0.55f},
        {{0.92f, 0.2f}, 0.46f},
        {{1.45f, 0.36f}, 0.32f},
        {{-0.95f, -0.22f}, 0.34f},
        {{-0.42f, -0.42f}, 0.44f},
        {{0.18f, -0.5f}, 0.46f},
        {{0.72f, -0.3f}, 0.38f},
        {{1.2f, -0.02f}, 0.3f},
    }};
    c.fill(
        s, {-2, -1, 2, 1},
        [&](P p) {
            float d = 1e9f;
            for (const Puff& f : puffs) d = smoothUnion(d, sdCircle(p, f.centre, f.radius), 0.1f);
            // Negating both inputs and the result turns the smooth union into a smooth
            // intersection, which keeps only what lies above y = 0.62.
            d = -smoothUnion(-d, 0.62f - p.y, 0.08f);  // a flat, slightly rounded underside
            return d + (noise.at(p.x * 0.3f, p.y * 0.3f) - 0.5f) * 0.1f;
        },
        [&](P p) {
            // Bright tops, a cool grey underside, soft inner billows.
            float under = smoothstep(-0.5f, 0.65f, p.y);
            float billow = noise.at(p.x * 0.45f + 0.5f, p.y * 0.45f);
            Rgba col = mix(rgb(1, 1, 1), rgb(0.78f, 0.82f, 0.88f), under * 0.85f);
            return withAlpha(shade(col, 0.94f + 0.1f * billow), 0.92f);
        },
        7);
    return c.enlarged(2).toImage(rgb(0.9f, 0.92f, 0.95f));
}

Image makeSelectionRing() {
    Canvas c(ringSize, ringSize);
    const Space s = squareSpace(ringSize);
    constexpr float radius = 0.76f;
    // Three layers from back to front: a faint filled disc, a wide halo, then the crisp ring. The
    // halo has 0.24 units, about 31 pixels, before the image edge would cut it.
    c.fill(
        s, wholeSquare,
        [](P p) {
            return sdCircle(p, {0, 0}, radius);
        },
        rgb(1, 1, 1, 0.1f), 3);
    c.fill(
        s, wholeSquare,
        [](P p) {
            return sdRing(p, {0, 0}, radius, 0.04f);
        },
        rgb(1, 1, 1, 0.35f), 24);
    c.fill(
        s, wholeSquare,
        [](P p) {
            return sdRing(p, {0, 0}, radius, 0.05f);
        },
        white);
    return c.toImage(white);
}

Image makeWaveMarker() {
    Canvas c(ringSize, ringSize);
    const Space s = squareSpace(ringSize);
    constexpr float outer = 0.84f, inner = 0.6f;
    constexpr int dashes = 20;
    c.fill(
        s, wholeSquare,
        [](P p) {
            return sdCircle(p, {0, 0}, outer);
        },
        rgb(1, 1, 1, 0.12f), 3);
    c.fill(
        s, wholeSquare,
        [](P p) {
            float band = sdRing(p, {0, 0}, outer, 0.045f);
            // Gaps cut across the band by angle, as arc lengths.
            float step = 2 * pi / dashes;
            float angle = fastAtan2(p.y, p.x) + step * 0.5f;
            // Distance from the nearest of 20 directions, at 9, 27, 45 degrees and so on.
            // Multiplying by the radius turns the angle into a length, so the cuts have about the
            // same width across the whole band.
            float along = std::fabs(angle - roundf(angle / step) * step) * len(p);
            return opCut(band, 0.06f - along);
        },
        white);
    c.fill(
        s, wholeSquare,
        [](P p) {
            return sdRing(p, {0, 0}, inner, 0.022f);
        },
        rgb(1, 1, 1, 0.9f));
    c.fill(
        s, wholeSquare,
        [](P p) {
            // Folding the plane into one quarter makes two segments draw four ticks, each from
            // 0.65 to 0.75, between the two rings.
            P q = absP(p);
            float ticks = opUnion(sdSegment(q, {0, inner + 0.05f}, {0, outer - 0.09f}, 0.025f),
                                  sdSegment(q, {inner + 0.05f, 0}, {outer - 0.09f, 0}, 0.025f));
            return opUnion(ticks, sdCircle(p, {0, 0}, 0.05f));
        },
        white);
    return c.toImage(white);
}

Image makeUnitBubble() {
    Canvas c(bubbleSize, bubbleSize);
    const Space s = squareSpace(bubbleSize);
    c.fill(
        s, wholeSquare,
        [](P p) {
            return sdCircle(p, {0, 0.05f}, 0.9f);
        },
        rgb(0, 0, 0, 0.4f), 6);
    c.fill(
        s, wholeSquare,
        [](P p) {
            return sdCircle(p, {0, 0}, 0.9f);
        },
        rgb(0.22f, 0.2f, 0.18f));
    c.fill(
        s, wholeSquare,
        [](P p) {
            return sdCircle(p, {0, 0}, 0.8f);
        },
        [](P p) { return shade(rgb(0.99f, 0.97f, 0.92f), 1.0f - 0.08f * std::max(0.0f, p.y)); });
    return c.toImage();
}

Image makeCaptureFlash() {
    Canvas c(flashSize, flashSize);
    const Space s = squareSpace(flashSize);
    // The sine's size peaks every 30 degrees, which gives twelve rays, and the 12th power makes
    // them narrow. Subtracting glow * rays keeps their overlap from burning out, and the last
    // smoothstep brings everything to zero before the disc ends.
    shadeDisc(c, s, [](P p) {
        float r2 = dot(p, p), r = std::sqrt(r2);
        float glow = std::exp(-r2 * 9.0f);
        float rays =
            std::pow(std::fabs(fastSin(6 * fastAtan2(p.y, p.x) + pi / 2)), 12.0f) * std::max(0.0f, 1 - r) * 0.75f;
        float ring = std::max(0.0f, 1 - std::fabs(r - 0.62f) / 0.05f) * 0.55f;
        float a = std::clamp(glow + rays + ring - glow * rays, 0.0f, 1.0f) * smoothstep(1.0f, 0.9f, r);
        return withAlpha(mix(rgb(1, 0.86f, 0.5f), rgb(1, 1, 0.96f), std::clamp(glow * 1.5f, 0.0f, 1.0f)), a);
    });
    return c.toImage(rgb(1, 0.86f, 0.5f));
}

Image makeExplosion() {
    Canvas c(flashSize, flashSize);
    const NoiseTile noise(64, 23, 4, 4);
    // This moment falls between frames 3 and 4 of the sheet, at 0.2 and 0.267.
    drawExplosion(c, squareSpace(flashSize), 0.22f, noise);
    return c.toImageBleeding();
}

Image makeExplosionSheet() {
    Canvas c(explosionSheetSize, explosionSheetSize);
    const NoiseTile noise(64, 23, 4, 4);
    const int frames = explosionSheetSide * explosionSheetSide;
    const float half = explosionFrameSize / 2.0f;
    for (int k = 0; k < frames; ++k) {
        // A frame keeps two pixels clear at its border so neighbours never bleed into it.
        Space s{(static_cast<float>(k % explosionSheetSide)) * explosionFrameSize + half,
                (static_cast<float>(k / explosionSheetSide)) * explosionFrameSize + half, half - 2};
        // Dividing by frames - 1 puts the first frame at exactly 0 and the last at exactly 1,
        // where the fade leaves it clear.
        drawExplosion(c, s, static_cast<float>(k) / static_cast<float>(frames - 1), noise);
    }
    return c.toImageBleeding();
}

Image makeParticle() {
    Canvas c(particleSize, particleSize);
    shadeDisc(c, squareSpace(particleSize), [](P p) {
        // Squaring makes the slope zero at the rim too, so no edge shows; halfway out the strength
        // is 0.75 squared, about 0.56.
        float f = 1 - dot(p, p);
        return withAlpha(white, f * f);
    });
    return c.toImage(white);
}

Image makeSpark() {
    Canvas c(particleSize, particleSize);
    shadeDisc(c, squareSpace(particleSize), [](P p) {
        P q = absP(p);
        float r2 = dot(p, p);
        // Each term is a thin streak along one axis that weakens with distance; the larger of the
        // two wins, which forms a cross.
        float rays = std::max(std::exp(-q.y * 22.0f) * (1 - q.x), std::exp(-q.x * 22.0f) * (1 - q.y));
        float core = std::exp(-r2 * 30.0f);
        return withAlpha(white, std::clamp(rays + core, 0.0f, 1.0f) * (1 - r2));
    });
    return c.toImage(white);
}

Image makeSmokePuff() {
    Canvas c(smokeSize, smokeSize);
    const NoiseTile noise(32, 5, 3, 4);
    shadeDisc(c, squareSpace(smokeSize), [&](P p) {
        float r = len(p);
        float n = noise.at(p.x * 0.5f + 0.5f, p.y * 0.5f + 0.5f);
        // Noise moves the edge between 0.62 and 0.92, short of the disc's limit of 1, so the puff
        // is not clipped. The same noise also makes the far-reaching parts denser.
        float edge = 0.62f + 0.3f * n;
        float a = smoothstep(edge, edge - 0.35f, r) * (0.55f + 0.45f * n);
        return withAlpha(shade(rgb(0.95f, 0.95f, 0.95f), 0.85f + 0.15f * n), a);
    });
    return c.toImage(rgb(0.95f, 0.95f, 0.95f));
}

}  // namespace crown::art
