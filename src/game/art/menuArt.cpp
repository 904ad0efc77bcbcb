/*
 * Paints the menu pieces pixel by pixel or as layers of filled distance shapes, then turns the
 * canvas into an image. Distances are negative inside a shape, and later fills lie over earlier
 * ones, so the order of the calls decides what hides what. The backdrop, banner and cover work in
 * pixels, while the spinner and seal work in units centred on the image, so they scale with its
 * size. Backdrop and banner also read the shared noise surfaces to break up flat colour.
 */
#include "game/art/menuArt.h"

#include <array>

#include "game/art/surfaces.h"

namespace crown::art {
namespace {

const Space pixels{0, 0, 1};

// Puts the origin at the middle of a square image and makes half its side one unit, so coordinates
// from -1 to 1 span it at any size.
Space squareSpace(int size) {
    return {size / 2.0f, size / 2.0f, size / 2.0f};
}

}  // namespace

Image makeMenuBackground(int width, int height) {
    Canvas c(width, height);
    const Surfaces& noise = Surfaces::shared();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Dark tooled leather, a little warmer in the middle where the menu sits.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            P p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            float grain = noise.fine.at(p.x * 0.006f, p.y * 0.006f),
                  blotch = noise.coarse.at(p.x * 0.002f, p.y * 0.002f);
            P d{(p.x - w / 2) / (w / 2), (p.y - h / 2) / (h / 2)};
            // Falls from 1 at the centre to about 0.1 at the middle of the left and right edges.
            // In a corner the sum reaches 1.5, and without the clamp -0.5 would square to 0.25 and
            // light the corners again.
            float fall = std::max(0.0f, 1 - (d.x * d.x * 0.9f + d.y * d.y * 0.6f));
            float glow = fall * fall;
            Rgba col = mix(rgb(0.1f, 0.075f, 0.055f), rgb(0.24f, 0.16f, 0.1f), glow * 0.8f);
            col = shade(col, 0.9f + 0.14f * grain + 0.1f * blotch);
            // Pixels are written straight into the canvas, row by row, four floats each. Widening
            // y before the multiplication keeps the index from overflowing int.
            float* o = &c.rgba[(static_cast<size_t>(y) * width + x) * 4];
            o[0] = col.r;
            o[1] = col.g;
            o[2] = col.b;
            o[3] = 1;
        }
    return c.toImage();
}

Image makeTitleBanner(int width, int height) {
    Canvas c(width, height);
    const Surfaces& noise = Surfaces::shared();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // At a height of 100 the cloth runs from 14 to 82, and each tail is cut 28 deep.
    const float notch = h * 0.28f, top = h * 0.14f, bottom = h * 0.82f;
    // The cloth: a long band with a swallowtail cut into each end, hanging in gentle folds.
    const std::array<P, 6> cloth{P{0, top},    P{w, top},    P{w - notch, (top + bottom) / 2},
                                 P{w, bottom}, P{0, bottom}, P{notch, (top + bottom) / 2}};
    const Box all{0, 0, w, h};
    // Away from the tails only the long edges are near, and the plain band distance is the polygon's.
    const float clearOfTails = notch + (bottom - top);
    // Beyond clearOfTails a point inside lies farther from the slanted cuts than from a long edge,
    // so the cheap distance is exact. If the width is at most 1.92 times the height, no column
    // qualifies and the polygon serves everywhere. Shadow, cloth, braid and outline share this one
    // field, so their edges agree.
    const Field shape(width, height, pixels, all, [&](P p) {
        if (p.x > clearOfTails && p.x < w - clearOfTails) return std::max(top - p.y, p.y - bottom);
        return sdPolygon(p, cloth);
    });
    // The folds depend on x alone, so five full waves are worked out once per column instead of
    // once per pixel.
    std::vector<float> folds(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        folds[static_cast<size_t>(x)] = 0.5f + 0.5f * std::sin((static_cast<float>(x) + 0.5f) / w * 2 * pi * 5);
    c.fill(shape, rgb(0, 0, 0, 0.5f), 10, 0, h * 0.05f);
    c.fill(shape, pixels, [&](P p) {
        float fold = folds[static_cast<size_t>(std::clamp(static_cast<int>(p.x), 0, width - 1))];
        float weave = noise.fine.at(p.x * 0.01f, p.y * 0.01f);
        return shade(rgb(0.5f, 0.08f, 0.07f),
                     0.78f + 0.3f * fold + 0.08f * weave - 0.2f * (p.y - top) / (bottom - top));
    });
    // Gold braid along the long edges.
    for (float y : {top + h * 0.05f, bottom - h * 0.05f}) {
        // The fixed 8 pixels each way hold the braid's half width of 0.018 h up to a height of
        // about 444; a taller banner needs a larger box.
        c.fill(
            pixels, {0, y - 8, w, y + 8},
            [&](P p) {
                // Keeps the part of the braid at least 0.04 h inside the cloth, which also ends it
                // short of the tails. At height 100 the upper braid would span 17.2 to 20.8, and
                // this trims it to start at 18.
                return opBoth(std::fabs(p.y - y) - h * 0.018f,
                              shape.at(static_cast<int>(p.x), static_cast<int>(p.y)) + h * 0.04f);
            },
            [&](P p) { return metalAt(Metal::gold, 0.75f + 0.25f * std::sin(p.x * 0.35f)); });
    }
    c.stroke(shape, rgb(0.25f, 0.04f, 0.03f), 1.2f);
    return c.toImage();
}

Image makeSpinner(int size) {
    Canvas c(size, size);
    const Space s = squareSpace(size);
    constexpr int dots = 12;
    for (int k = 0; k < dots; ++k) {
        // Starts at the top and goes clockwise, since y runs down. Dots grow and brighten in that
        // order, so the last, brightest one sits just before the faintest.
        float a = -pi / 2 + 2 * pi * static_cast<float>(k) / dots;
        P at{std::cos(a) * 0.72f, std::sin(a) * 0.72f};
        float r = 0.07f + 0.05f * static_cast<float>(k) / dots;
        // Dividing by dots - 1 lets the last dot reach full opacity: 0.15 at k = 0, 1 at k = 11.
        float alpha = 0.15f + 0.85f * static_cast<float>(k) / (dots - 1);
        c.fill(
            s, {at.x - 0.2f, at.y - 0.2f, at.x + 0.2f, at.y + 0.2f}, [=](P p) { return sdCircle(p, at, r); },
            [=](P p) { return withAlpha(metalAt(Metal::gold, 0.9f - 2.5f * (p.y - at.y)), alpha); });
    }
    return c.toImage(metalAt(Metal::gold, 0.8f));
}

Image makeLockedCover(int width, int height) {
    Canvas c(width, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const P mid{w / 2, h / 2};
    // The cover lies exactly over a wooden button of the same size: the same margin, the same corners.
    const float edge = std::max(5.0f, h * 0.06f), round = h * 0.23f;
    // Raised by a quarter of the margin: at height 100 the margin of 6 becomes 4.5 above and 7.5
    // below.
    const P cover = mid - P{0, edge * 0.25f};
    const Box all{0, 0, w, h};
    c.fill(
        pixels, all,
        [&](P p) {
            return sdBox(p, cover, mid - P{edge, edge}, round);
        },
        rgb(0.05f, 0.05f, 0.06f, 0.72f));
    // Two chains across the cover, as rows of links.
    const float diag = std::sqrt(w * w + h * h);
    for (float sy : {-1.0f, 1.0f}) {
        const P along = P{w, sy * h} / diag;
        c.fill(
            pixels, all,
            [&](P p) {
                P q = p - mid;
                // u runs along the diagonal from the centre and v across it.
                float u = dot(q, along), v = dot(q, P{-along.y, along.x});
                // Distance along the chain from the nearest link's centre, with links 22 pixels
                // apart. Adding 1000 keeps the fmod argument positive, as it would otherwise take
                // the sign of a negative u; this holds while half the diagonal is under 1000.
                float link = std::fabs(std::fmod(u + 1000, 22.0f) - 11);
                // Scaling by 0.9 stretches each ring along the chain. It reaches 8.3 / 0.9, about
                // 9.2, of the 11 pixels available, so neighbouring links stay apart.
                float ring = std::fabs(len(P{link * 0.9f, v}) - 6.5f) - 1.8f;
                return opBoth(ring, sdBox(p, cover, mid - P{edge + 6, edge + 6}, round));
            },
            rgb(0.45f, 0.45f, 0.48f, 0.55f));
    }
    // The padlock: a shackle over a body with a keyhole.
    const float k = std::min(w, h) * 0.16f;
    const P body{mid.x, mid.y + k * 0.3f};
    c.fill(
        pixels, {body.x - k * 1.2f, body.y - k * 1.8f, body.x + k * 1.2f, body.y + k * 1.2f},
        [&](P p) {
            // Cuts the ring off 0.4 k above the body's centre. The body's top is at 0.65 k, so the
            // body, drawn next, hides the cut ends.
            return opBoth(sdRing(p, body + P{0, -k * 0.55f}, k * 0.55f, k * 0.12f), p.y - (body.y - k * 0.4f));
        },
        [&](P p) { return metalAt(Metal::iron, 0.9f - (p.x - body.x) / k * 0.4f); });
    c.fill(
        pixels, {body.x - k * 1.2f, body.y - k, body.x + k * 1.2f, body.y + k},
        [&](P p) {
            return sdBox(p, body, {k * 0.85f, k * 0.65f}, k * 0.15f);
        },
        [&](P p) { return metalAt(Metal::gold, 0.75f - 0.4f * (p.y - body.y) / k); });
    c.fill(
        pixels, {body.x - k, body.y - k, body.x + k, body.y + k},
        [&](P p) {
            return opUnion(sdCircle(p, body + P{0, -k * 0.12f}, k * 0.17f),
                           sdBox(p, body + P{0, k * 0.15f}, {k * 0.06f, k * 0.25f}));
        },
        rgb(0.12f, 0.08f, 0.03f));
    return c.toImage(rgb(0.05f, 0.05f, 0.06f));
}

Image makeGoldSeal(int size) {
    Canvas c(size, size);
    const Space s = squareSpace(size);
    const Box all{-1, -1, 1, 1};
    c.fill(
        s, all,
        [](P p) {
            return sdCircle(p, {0.02f, 0.05f}, 0.86f);
        },
        rgb(0, 0, 0, 0.45f), 8);
    c.fill(
        s, all,
        [](P p) {
            // Ripples the rim into 40 teeth, with a radius between 0.846 and 0.874. The count must
            // be whole, or the pattern would break where the angle jumps from pi to -pi.
            return sdCircle(p, {0, 0}, 0.86f) + 0.014f * fastSin(40 * fastAtan2(p.y, p.x) + pi / 2);
        },
        [](P p) { return metalAt(Metal::gold, 0.55f - 0.4f * (p.x + p.y)); });
    c.fill(
        s, all,
        [](P p) {
            // The ring is shaded in the opposite direction to the discs, which sets it off from
            // the gold on both sides.
            return sdRing(p, {0, 0}, 0.7f, 0.025f);
        },
        [](P p) { return metalAt(Metal::gold, 0.3f + 0.4f * (p.x + p.y)); });
    c.fill(
        s, all,
        [](P p) {
            return sdCircle(p, {0, 0}, 0.66f);
        },
        [](P p) { return metalAt(Metal::gold, 0.78f - 0.2f * (p.x + p.y)); });
    return c.toImage();
}

}  // namespace crown::art
