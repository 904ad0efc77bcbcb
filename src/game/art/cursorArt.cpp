#include "game/art/cursorArt.h"

#include <array>

namespace crown::art {
namespace {

// One unit is one pixel, (0, 0) the top-left corner: the point the pointer points with.
constexpr Space pixels{0, 0, 1};
constexpr Box whole{0, 0, static_cast<float>(cursorSize), static_cast<float>(cursorSize)};
constexpr Rgba ink = rgb(0.08f, 0.06f, 0.05f, 0.95f);

// A shape drawn with a dark rim `rim` pixels wide round it, so it reads on grass, sand and stone alike.
template <class Sdf>
void inked(Canvas& c, Sdf sdf, Rgba colour, float rim = 1.4f) {
    c.fill(
        pixels, whole, [&](P p) { return sdf(p) - rim; }, ink);
    c.fill(pixels, whole, sdf, colour);
}

}  // namespace

Image makeDeployCursor() {
    Canvas c(cursorSize, cursorSize);
    // The blade runs along the diagonal from the tip at the corner; guard, grip and pommel follow it.
    const std::array<P, 5> blade{P{1.2f, 1.2f}, P{6.5f, 3.4f}, P{19.5f, 16.4f}, P{16.4f, 19.5f}, P{3.4f, 6.5f}};
    inked(
        c, [&](P p) { return sdPolygon(p, blade); }, rgb(0.86f, 0.88f, 0.92f));
    // The blade's ridge catches the light.
    c.fill(
        pixels, whole,
        [](P p) {
            return sdSegment(p, {3.0f, 3.0f}, {17.0f, 17.0f}, 0.55f);
        },
        rgb(1, 1, 1, 0.9f));
    inked(
        c,
        [](P p) {
            return sdSegment(p, {14.2f, 23.2f}, {23.2f, 14.2f}, 1.6f);
        },
        rgb(0.93f, 0.72f, 0.22f));
    inked(
        c,
        [](P p) {
            return sdSegment(p, {19.8f, 19.8f}, {25.6f, 25.6f}, 1.5f);
        },
        rgb(0.45f, 0.27f, 0.13f));
    inked(
        c,
        [](P p) {
            return sdCircle(p, {27.2f, 27.2f}, 2.2f);
        },
        rgb(0.93f, 0.72f, 0.22f));
    return c.toImage();
}

Image makeSelectCursor() {
    Canvas c(cursorSize, cursorSize);
    // The dashed box first, so the arrow lies over it.
    constexpr float x0 = 12, y0 = 14, x1 = 30, y1 = 30, dash = 3.2f;
    for (float t = x0; t < x1; t += 2 * dash) {
        const float e = std::min(t + dash, x1);
        inked(
            c,
            [&](P p) {
                return sdSegment(p, {t, y0}, {e, y0}, 0.8f);
            },
            rgb(0.4f, 0.9f, 1), 1.0f);
        inked(
            c,
            [&](P p) {
                return sdSegment(p, {t, y1}, {e, y1}, 0.8f);
            },
            rgb(0.4f, 0.9f, 1), 1.0f);
    }
    for (float t = y0; t < y1; t += 2 * dash) {
        const float e = std::min(t + dash, y1);
        inked(
            c,
            [&](P p) {
                return sdSegment(p, {x0, t}, {x0, e}, 0.8f);
            },
            rgb(0.4f, 0.9f, 1), 1.0f);
        inked(
            c,
            [&](P p) {
                return sdSegment(p, {x1, t}, {x1, e}, 0.8f);
            },
            rgb(0.4f, 0.9f, 1), 1.0f);
    }
    const std::array<P, 7> arrow{P{1, 1},         P{1, 19.5f},    P{5.6f, 15.4f}, P{9.2f, 22.6f},
                                 P{12.4f, 21.0f}, P{8.9f, 14.0f}, P{15.0f, 13.6f}};
    inked(
        c, [&](P p) { return sdPolygon(p, arrow); }, rgb(0.98f, 0.98f, 0.96f));
    return c.toImage();
}

}  // namespace crown::art
