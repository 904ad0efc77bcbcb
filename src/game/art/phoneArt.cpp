/*
 * Draws the round phone buttons as stacked distance shapes in one shared unit space, so each
 * symbol is placed by the same coordinates whatever the pixel size. Every button starts with the
 * disc, because the symbol has to lie over its face. The camera arrows call it directly with a
 * dark, see-through face, while the unit buttons go through parchmentButton, which takes the
 * symbol as a function. Symbols are built back to front from segments, circles, boxes and
 * polygons.
 */
#include "game/art/phoneArt.h"

#include <array>

namespace crown::art {
namespace {

// Units run from -1 to 1 across the button, y down.
constexpr Space space{phoneButtonSize / 2.0f, phoneButtonSize / 2.0f, phoneButtonSize / 2.0f};
constexpr Box whole{-1, -1, 1, 1};
constexpr Rgba rim = rgb(0.12f, 0.08f, 0.05f, 0.9f);
constexpr Rgba cream = rgb(0.98f, 0.93f, 0.8f);
constexpr Rgba ink = rgb(0.2f, 0.13f, 0.07f);
constexpr Rgba parchment = rgb(0.97f, 0.92f, 0.8f);

// Fills one shape with a flat colour over the whole button, so a caller need not work out bounds
// for it.
template <class Sdf>
void paint(Canvas& c, Sdf sdf, Rgba colour) {
    c.fill(space, whole, sdf, colour);
}

// The round body every phone button shares: a dark rim round a face with a little light from above.
void disc(Canvas& c, Rgba face) {
    // The rim reaches 0.96 and the face, drawn over it, 0.86, leaving a dark band 0.1 wide.
    // Symbols should stay within 0.86 to keep clear of that band.
    paint(
        c,
        [](P p) {
            return sdCircle(p, {0, 0}, 0.96f);
        },
        rim);
    c.fill(
        space, whole,
        [](P p) {
            return sdCircle(p, {0, 0}, 0.86f);
        },
        [&](P p) { return shade(face, 1.08f - 0.16f * (p.y + 1) / 2); });
    // The shade is 1 at the middle, a little above it towards the top and below it towards the
    // bottom. This faint ring then lies just inside the face's edge.
    paint(
        c,
        [](P p) {
            return opStroke(sdCircle(p, {0, 0}, 0.78f), 0.025f);
        },
        withAlpha(white, 0.18f));
}

// A soldier seen from above: a head and shoulders.
void soldier(Canvas& c, P at, float size, Rgba colour) {
    // The position given is the head's centre, and the shoulders hang 0.55 of the size below it.
    // The two overlap, so in one opaque colour they read as a single figure.
    paint(
        c,
        [=](P p) {
            return sdEllipse(p, at + P{0, size * 0.55f}, {size * 0.85f, size * 0.45f});
        },
        colour);
    paint(
        c, [=](P p) { return sdCircle(p, at, size * 0.42f); }, colour);
}

// The drawing is a plain function pointer, so a lambda passed here must capture nothing; lambdas
// inside it may.
Image parchmentButton(void (*drawing)(Canvas&)) {
    Canvas c(phoneButtonSize, phoneButtonSize);
    disc(c, parchment);
    drawing(c);
    return c.toImage();
}

}  // namespace

Image makeCameraArrow(ArrowWay way) {
    Canvas c(phoneButtonSize, phoneButtonSize);
    disc(c, rgb(0.22f, 0.16f, 0.1f, 0.85f));
    // The arrow points up; the other ways turn its points.
    auto turned = [way](P p) -> P {
        switch (way) {
            case ArrowWay::up:
                return p;
            case ArrowWay::down:
                return {p.x, -p.y};
            case ArrowWay::left:
                return {p.y, p.x};
            case ArrowWay::right:
                return {-p.y, -p.x};
        }
        // A value matching no case leaves the arrow pointing up.
        return p;
    };
    const std::array<P, 3> head{P{0, -0.58f}, P{0.5f, 0.02f}, P{-0.5f, 0.02f}};
    paint(
        c,
        [&](P p) {
            const P q = turned(p);
            // The shaft spans y from -0.08 to 0.52 and the head's base is at 0.02, so they overlap
            // without a gap. Joining them gives one shape to fill.
            return opUnion(sdPolygon(q, head), sdBox(q, {0, 0.22f}, {0.17f, 0.3f}, 0.05f));
        },
        cream);
    return c.toImage();
}

Image makeDeployUnits() {
    return parchmentButton([](Canvas& c) {
        // The blade from the top right down to the guard, then grip and pommel.
        paint(
            c,
            [](P p) {
                return sdSegment(p, {0.42f, -0.5f}, {-0.12f, 0.06f}, 0.09f);
            },
            rgb(0.55f, 0.58f, 0.62f));
        // A narrow highlight along the blade, kept short of both ends so that grey shows all round
        // it.
        paint(
            c,
            [](P p) {
                return sdSegment(p, {0.38f, -0.46f}, {-0.08f, 0.02f}, 0.025f);
            },
            white);
        // The guard crosses the blade at a right angle and covers its lower end, so it has to come
        // after the blade.
        paint(
            c,
            [](P p) {
                return sdSegment(p, {-0.32f, -0.1f}, {0.06f, 0.28f}, 0.065f);
            },
            rgb(0.78f, 0.58f, 0.18f));
        paint(
            c,
            [](P p) {
                return sdSegment(p, {-0.14f, 0.1f}, {-0.36f, 0.32f}, 0.06f);
            },
            rgb(0.4f, 0.24f, 0.12f));
        paint(
            c,
            [](P p) {
                return sdCircle(p, {-0.42f, 0.38f}, 0.08f);
            },
            rgb(0.78f, 0.58f, 0.18f));
        // The plus: one more soldier.
        paint(
            c,
            [](P p) {
                return opUnion(sdBox(p, {0.38f, 0.36f}, {0.26f, 0.07f}, 0.03f),
                               sdBox(p, {0.38f, 0.36f}, {0.07f, 0.26f}, 0.03f));
            },
            ink);
    });
}

Image makeSelectUnits() {
    return parchmentButton([](Canvas& c) {
        for (P at : {P{-0.24f, -0.16f}, P{0.22f, -0.2f}, P{0, 0.16f}}) soldier(c, at, 0.17f, ink);
        // The selection box, dashed.
        constexpr float edge = 0.58f, dash = 0.13f;
        // Dashes start at -0.58, -0.32, -0.06, 0.2 and 0.46. The last would end at 0.59 and is cut
        // to 0.58, so dashes meet at each corner. With their round ends the corners reach about
        // 0.855, just within the face's 0.86; a larger edge would run onto the rim.
        for (float t = -edge; t < edge; t += 2 * dash) {
            const float e = std::min(t + dash, edge);
            for (float side : {-edge, edge}) {
                paint(
                    c,
                    [=](P p) {
                        return sdSegment(p, {t, side}, {e, side}, 0.035f);
                    },
                    rgb(0.1f, 0.45f, 0.7f));
                paint(
                    c,
                    [=](P p) {
                        return sdSegment(p, {side, t}, {side, e}, 0.035f);
                    },
                    rgb(0.1f, 0.45f, 0.7f));
            }
        }
    });
}

Image makeMoveUnits() {
    return parchmentButton([](Canvas& c) {
        for (P at : {P{-0.5f, 0.2f}, P{-0.28f, 0.42f}, P{-0.56f, 0.52f}}) soldier(c, at, 0.13f, ink);
        // The way they go, and the flag where they stop.
        const std::array<P, 3> head{P{0.3f, -0.3f}, P{0.02f, -0.26f}, P{0.26f, -0.02f}};
        // The shaft ends at (0.18, -0.18), past the middle of the head's base at (0.14, -0.14), so
        // the head covers its round end.
        paint(
            c,
            [](P p) {
                return sdSegment(p, {-0.22f, 0.12f}, {0.18f, -0.18f}, 0.05f);
            },
            rgb(0.1f, 0.45f, 0.7f));
        paint(
            c, [&](P p) { return sdPolygon(p, head); }, rgb(0.1f, 0.45f, 0.7f));
        paint(
            c,
            [](P p) {
                return sdSegment(p, {0.44f, -0.58f}, {0.44f, 0.06f}, 0.03f);
            },
            ink);
        // The flag starts at x 0.46, inside the pole's right edge at 0.47, so no face shows
        // between them.
        const std::array<P, 3> flag{P{0.46f, -0.58f}, P{0.74f, -0.46f}, P{0.46f, -0.34f}};
        paint(
            c, [&](P p) { return sdPolygon(p, flag); }, rgb(0.85f, 0.2f, 0.15f));
    });
}

}  // namespace crown::art
