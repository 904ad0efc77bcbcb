/*
 * Paints the buttons, panels, medals, rank shields and bars of the interface by stacking layers
 * from back to front: shadow, outline, body, then details. Large pieces are measured in pixels;
 * badges and shields use units with the centre at 0. Layers that a later opaque one will cover are
 * drawn with a hole in the middle to save work, so the order of the fills and the size of each
 * hole belong together. Where one shape is needed several times its distances are kept in a Field
 * and filled again with other offsets. Wood and parchment take their grain from the shared
 * Surfaces.
 */
#include "game/art/interfaceArt.h"

#include <array>

#include "game/art/surfaces.h"

namespace crown::art {
namespace {

// Interface art is laid out in pixels. Every piece ends in a dark outline or a shadow, so clear pixels
// can stay black.
const Space pixels{0, 0, 1};

// The pad leaves room for the soft edge outside the shape; a box too tight would cut it straight.
// Centre (10, 10) with half size (5, 5) gives 3 to 17 on both axes.
Box rectAround(P c, P half, float pad = 2) {
    return {c.x - half.x - pad, c.y - half.y - pad, c.x + half.x + pad, c.y + half.y + pad};
}

// How far inside a rounded box a point lies, in pixels (0 at the edge).
float depthInside(P p, P c, P half, float round) {
    // Distances are negative inside a shape, hence the minus sign; points outside come out below
    // zero.
    return -sdBox(p, c, half, round);
}

void rivet(Canvas& c, P at, float r) {
    c.fill(
        pixels, rectAround(at, {r + 3, r + 3}),
        [=](P p) {
            return sdCircle(p, at + P{0.6f, 1.2f}, r);
        },
        rgb(0, 0, 0, 0.45f), 2);
    // Light falls from the upper left: brightness is 0.85 in the middle, about 1.27 at the upper
    // left rim and 0.43 at the lower right.
    c.fill(
        pixels, rectAround(at, {r, r}), [=](P p) { return sdCircle(p, at, r); },
        [=](P p) { return metalAt(Metal::iron, 0.85f - 0.6f * (p.y - at.y + p.x - at.x) / (2 * r)); });
}

// A five-pointed star: `outer` and `inner` radii, the first point straight up.
std::array<P, 10> starPoints(P centre, float outer, float inner) {
    std::array<P, 10> v;
    for (int i = 0; i < 10; ++i) {
        // Ten corners, 36 degrees apart, even ones on the outer radius and odd ones on the inner.
        // As y grows downwards, -pi / 2 is up and the corners run clockwise.
        float a = -pi / 2 + static_cast<float>(i) * pi / 5;
        float r = i % 2 == 0 ? outer : inner;
        v[static_cast<size_t>(i)] = centre + P{std::cos(a) * r, std::sin(a) * r};
    }
    return v;
}

// Each point of the star is two facets, one lit from the upper left and one in shade.
Rgba starFacet(P p, P centre, Rgba base) {
    P d = p - centre;
    float a = fastAtan2(d.y, d.x) + pi / 2;
    float step = 2 * pi / 5;
    // The angle is measured from the nearest arm's middle line, so its sign tells which of the
    // arm's two facets the point is on. Arms are 72 degrees apart.
    float off = a - roundf(a / step) * step;
    // The facet is treated as facing 0.6 radians to its side of the arm, with the light at -2.4
    // radians, up and to the left. For the top arm the left facet gets a factor of about 1.21 and
    // the right one 1.03. Only arm and side matter, so each facet has one flat shade.
    float face = std::cos(roundf(a / step) * step - pi / 2 + (off < 0 ? -0.6f : 0.6f) + 2.4f);
    return shade(base, 1.0f + 0.22f * face);
}

void drawButton(Canvas& c, ButtonLook look) {
    const Surfaces& noise = Surfaces::shared();
    const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
    // Sizes follow the height, with minimums so that small buttons keep a visible frame. At height
    // 204 the outer margin is about 12 pixels, the frame 15 and the corner radius 47. The margin
    // is where the shadow falls.
    const float edge = std::max(5.0f, h * 0.06f), rim = std::max(6.0f, h * 0.075f);
    const float round = h * 0.23f;
    const P mid{w / 2, h / 2 - edge * 0.25f};
    const P frame{w / 2 - edge, h / 2 - edge};
    const P face{frame.x - rim, frame.y - rim};
    const bool pressed = look == ButtonLook::pressed;
    const Box all{0, 0, w, h};
    // The face will cover this area, so the layers beneath skip it. It is inset by the corner
    // radius, which keeps it under the face even when a pressed face moves down.
    const Box hole{mid.x - face.x + round, mid.y - face.y + round, mid.x + face.x - round, mid.y + face.y - round};

    // A pressed button throws a nearer, tighter shadow, which makes it seem to lie lower.
    c.fillAround(
        pixels, all, hole,
        [&](P p) {
            return sdBox(p, mid + P{0, edge * (pressed ? 0.3f : 0.6f)}, frame, round);
        },
        rgb(0, 0, 0, 0.45f), pressed ? edge * 0.6f : edge);
    c.fillAround(
        pixels, all, hole,
        [&](P p) {
            return sdBox(p, mid, frame + P{1.5f, 1.5f}, round + 1);
        },
        rgb(0.13f, 0.08f, 0.05f));
    c.fillAround(
        pixels, all, hole, [&](P p) { return sdBox(p, mid, frame, round); },
        [&](P p) {
            // The frame's bevel: lit along its top, shaded along its bottom.
            float down = (p.y - (mid.y - frame.y)) / (2 * frame.y);
            // The shift of 300 pixels takes the frame's grain from another stretch of wood than
            // the face's, so the two do not run into each other like one board.
            return woodAt(p + P{300, 0}, noise, 0.68f * (1.18f - 0.4f * down));
        });
    const P faceMid = mid + P{0, pressed ? edge * 0.25f : 0.0f};
    // Taking the frame's width off the corner radius keeps the inner and outer curves parallel: 47
    // - 15 leaves about 32 at height 204.
    const float faceRound = std::max(2.0f, round - rim);
    c.fill(
        pixels, all,
        [&](P p) {
            return sdBox(p, faceMid, face + P{1.2f, 1.2f}, faceRound + 1);
        },
        rgb(0.16f, 0.1f, 0.06f, 0.8f));
    if (look == ButtonLook::parchment) {
        c.fillWithDepth(
            pixels, all, [&](P p) { return sdBox(p, faceMid, face, faceRound); },
            [&](P p, float depth) {
                // The edges run backwards so that burn is 1 at the rim and 0 once the depth
                // reaches 12 percent of the height.
                float burn = smoothstep(h * 0.12f, 0, depth);
                return shade(parchmentAt(p, noise), 1.0f - 0.18f * burn);
            });
        const float inset = h * 0.065f;
        c.fill(
            pixels, all,
            [&](P p) {
                return opStroke(sdBox(p, faceMid, face - P{inset, inset}, faceRound * 0.7f), 0.8f);
            },
            rgb(0.42f, 0.24f, 0.14f, 0.55f));
    } else {
        c.fillWithDepth(
            pixels, all, [&](P p) { return sdBox(p, faceMid, face, faceRound); },
            [&](P p, float depth) {
                float down = (p.y - (faceMid.y - face.y)) / (2 * face.y);
                // A raised face darkens downwards from 0.95 to 0.67; a pressed one brightens
                // downwards from 0.62 to 0.84, which reads as a hollow.
                float light = pressed ? 0.62f + 0.22f * down : 0.95f - 0.28f * down;
                // A thin catch-light just inside the top edge of a raised face.
                float catchLight = pressed ? 0 : smoothstep(4, 1, depth) * (1 - down) * 0.25f;
                return woodAt(p, noise, light + catchLight);
            });
    }
    // Nails: at the two ends of a long button, in the four corners of a squarer one.
    const float nail = std::clamp(h * 0.04f, 3.5f, 7.0f);
    // The inset is the larger of two limits: one keeps the nail clear of the straight edges, the
    // other clear of the rounded corner.
    const float inX = face.x - std::max(nail * 2.5f, faceRound * 0.6f),
                inY = face.y - std::max(nail * 2.5f, faceRound * 0.6f);
    if (w > 1.6f * h) {
        for (float sx : {-1.0f, 1.0f}) rivet(c, faceMid + P{sx * inX, 0}, nail);
    } else {
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) rivet(c, faceMid + P{sx * inX, sy * inY}, nail);
    }
}

}  // namespace

Image makeButton(ButtonLook look, int width, int height) {
    Canvas c(width, height);
    drawButton(c, look);
    return c.toImage();
}

Image makeBackButton(int width, int height) {
    Canvas c(width, height);
    drawButton(c, ButtonLook::wood);
    // An iron arrow pointing back, at the left end.
    const float h = static_cast<float>(height);
    // Placed by height alone, so the arrow keeps its shape on a longer button. At height 184 the
    // tip is 77 pixels in, clear of the left nail at about 42, and the shaft ends near 155.
    const P tip{h * 0.42f, h * 0.47f};
    const std::array<P, 7> arrow{tip,
                                 tip + P{h * 0.2f, -h * 0.17f},
                                 tip + P{h * 0.2f, -h * 0.07f},
                                 tip + P{h * 0.42f, -h * 0.07f},
                                 tip + P{h * 0.42f, h * 0.07f},
                                 tip + P{h * 0.2f, h * 0.07f},
                                 tip + P{h * 0.2f, h * 0.17f}};
    const Box near{tip.x - 4, tip.y - h * 0.25f, tip.x + h * 0.5f, tip.y + h * 0.25f};
    c.fill(
        pixels, near,
        [&](P p) {
            // Moving the sample point back by (1, 2) moves the drawn shape forward by it, so the
            // shadow falls right and down.
            return sdPolygon(p - P{1, 2}, arrow);
        },
        rgb(0, 0, 0, 0.45f), 3);
    c.fill(
        pixels, near, [&](P p) { return sdPolygon(p, arrow); },
        [&](P p) { return metalAt(Metal::gold, 0.85f - 0.9f * (p.y - tip.y) / h); });
    return c.toImage();
}

Image makeWidePanel() {
    Canvas c(widePanelWidth, widePanelHeight);
    const Surfaces& noise = Surfaces::shared();
    const float w = widePanelWidth, h = widePanelHeight;
    const P mid{w / 2, h / 2};
    // The side margins of 46 pixels make room for the rolls; 26 above and below leave space for
    // the shadow.
    const P sheet{w / 2 - 46, h / 2 - 26};
    const Box all{0, 0, w, h};
    // Inset by 30 pixels so that both ink lines, at 16 and 22, still fall outside the hole. A line
    // moved further in than that would vanish.
    const Box hole{mid.x - sheet.x + 30, mid.y - sheet.y + 30, mid.x + sheet.x - 30, mid.y + sheet.y - 30};
    c.fillAround(
        pixels, all, hole,
        [&](P p) {
            return sdBox(p, mid + P{0, 6}, sheet + P{20, 6}, 10);
        },
        rgb(0, 0, 0, 0.4f), 12);
    c.fillWithDepth(
        pixels, all, [&](P p) { return sdBox(p, mid, sheet, 4); },
        [&](P p, float depth) {
            // Squaring keeps the darkening close to the rim: halfway in, at depth 14, burn is 0.5
            // and the paper loses only 7.5 percent.
            float burn = depth < 28 ? smoothstep(28, 0, depth) : 0.0f;
            return shade(parchmentAt(p, noise), 1.0f - 0.3f * burn * burn);
        });
    for (float inset : {16.0f, 22.0f})
        c.fillAround(
            pixels, all, hole,
            [&](P p) {
                return opStroke(sdBox(p, mid, sheet - P{inset, inset}, 6), inset < 20 ? 1.3f : 0.7f);
            },
            rgb(0.45f, 0.2f, 0.12f, 0.6f));
    // Rolled ends, round like the paper wound on them, with wooden knobs.
    for (float x : {38.0f, w - 38.0f}) {
        const P roll{x, mid.y};
        const P half{24, h / 2 - 14};
        // Each roll covers 24 pixels either side of its middle, so the left one spans 14 to 62 and
        // hides the sheet's edge at 46. It must therefore be drawn after the sheet.
        c.fill(
            pixels, all, [&](P p) { return sdBox(p, roll, half, 12); },
            [&](P p) {
                // Runs from -1 to 1 across the roll, and the square root follows a cylinder's
                // curve: 1.1 in the middle, 0.82 at the left edge, 0.58 at the right. The max
                // guards the root for edge pixels that lie just outside.
                float across = (p.x - roll.x) / half.x;
                return shade(parchmentAt(p * 1.7f, noise),
                             0.7f + 0.4f * std::sqrt(std::max(0.0f, 1 - across * across)) - 0.12f * across);
            });
        for (float y : {8.0f, h - 8.0f}) {
            // The knob reaches one pixel over the roll's end, so no gap shows between them.
            const P knob{x, y};
            c.fill(
                pixels, rectAround(knob, {16, 10}),
                [&](P p) {
                    return sdBox(p, knob, {13, 7}, 6);
                },
                [&](P p) { return woodAt(p, noise, 0.75f + 0.35f * (1 - std::fabs(p.x - knob.x) / 13)); });
        }
    }
    return c.toImage();
}

Image makeResultsPanel() {
    Canvas c(resultsPanelWidth, resultsPanelHeight);
    const Surfaces& noise = Surfaces::shared();
    const float w = resultsPanelWidth, h = resultsPanelHeight;
    const P mid{w / 2, h / 2};
    const P frame{w / 2 - 10, h / 2 - 10};
    const P paper{frame.x - 34, frame.y - 34};
    const Box all{0, 0, w, h};
    // Shadow, outline, frame and groove only show round the edge: the paper hides their middle.
    const Box hole{mid.x - paper.x + 4, mid.y - paper.y + 4, mid.x + paper.x - 4, mid.y + paper.y - 4};
    // The hole starts 4 pixels inside the paper's edge, so these lower layers end hidden beneath
    // it. The paper has to come after them and stay opaque there.
    c.fillAround(
        pixels, all, hole,
        [&](P p) {
            return sdBox(p, mid + P{0, 6}, frame, 26);
        },
        rgb(0, 0, 0, 0.5f), 12);
    c.fillAround(
        pixels, all, hole,
        [&](P p) {
            return sdBox(p, mid, frame + P{2, 2}, 28);
        },
        rgb(0.12f, 0.07f, 0.04f));
    c.fillAround(
        pixels, all, hole, [&](P p) { return sdBox(p, mid, frame, 26); },
        [&](P p) {
            // This fill passes only the point to the colour function, so the depth is worked out
            // again here. Centre, half size and radius must match the shape above, or the bevel
            // drifts off the frame's edge.
            float depth = depthInside(p, mid, frame, 26);
            float bevel = smoothstep(8, 0, depth) * ((p.y < mid.y) ? 0.2f : -0.2f);
            return woodAt(p, noise, 0.8f + bevel);
        });
    c.fillAround(
        pixels, all, hole,
        [&](P p) {
            return sdBox(p, mid, paper + P{5, 5}, 12);
        },
        rgb(0.1f, 0.06f, 0.03f, 0.85f));
    // The paper, darkened towards its edges, with an inked border.
    c.fillWithDepth(
        pixels, all, [&](P p) { return sdBox(p, mid, paper, 8); },
        [&](P p, float depth) {
            float burn = depth < 46 ? smoothstep(46, 0, depth) : 0.0f;
            return shade(parchmentAt(p, noise), 1.02f - 0.28f * burn * burn);
        });
    // The hole is made 20 pixels smaller on each side, 24 inside the paper's edge in all. The ink
    // line sits 16 inside, so the larger hole would have swallowed it.
    const Box inkHole{hole.x0 + 20, hole.y0 + 20, hole.x1 - 20, hole.y1 - 20};
    c.fillAround(
        pixels, all, inkHole,
        [&](P p) {
            return opStroke(sdBox(p, mid, paper - P{16, 16}, 6), 1.2f);
        },
        rgb(0.45f, 0.2f, 0.12f, 0.5f));
    // Iron brackets hold the corners.
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
            const P corner{mid.x + sx * (frame.x - 8), mid.y + sy * (frame.y - 8)};
            auto bracket = [=](P p) {
                // Multiplying by the negated signs mirrors each corner onto one, so a single shape
                // serves all four. At a right-hand corner sx is 1, and a point 10 pixels to its
                // left gives q.x = 10.
                P q{(p.x - corner.x) * -sx, (p.y - corner.y) * -sy};  // q grows inwards from the corner
                // The second argument is the centre, so each arm starts at the corner itself: 88
                // pixels long and 24 wide, one along each side.
                return opUnion(sdBox(q, {44, 12}, {44, 12}, 5), sdBox(q, {12, 44}, {12, 44}, 5));
            };
            // The arms run left from one corner and right from another, so min and max sort the
            // ends. The reach of 100 leaves 12 pixels past the arms for the shadow.
            const Box near{std::min(corner.x, corner.x - sx * 100) - 4, std::min(corner.y, corner.y - sy * 100) - 4,
                           std::max(corner.x, corner.x - sx * 100) + 4, std::max(corner.y, corner.y - sy * 100) + 4};
            c.fill(
                pixels, near,
                [=](P p) {
                    return bracket(p - P{0, -3});
                },
                rgb(0, 0, 0, 0.4f), 4);
            c.fill(pixels, near, bracket, [=](P p) {
                // Measured inwards like q, so all four brackets fade alike, from 0.65 at the
                // corner to about 0.25 at the end of an arm.
                return metalAt(Metal::iron, 0.65f - 0.004f * ((p.y - corner.y) * -sy + (p.x - corner.x) * -sx));
            });
            // These offsets also count inwards; 12 is the middle of a 24-pixel arm.
            for (P r : {P{12, 12}, P{70, 12}, P{12, 70}}) rivet(c, corner + P{-sx * r.x, -sy * r.y}, 4.5f);
        }
    return c.toImage();
}

Image makeBadge(BadgeMetal kind) {
    Canvas c(badgeSize, badgeSize);
    const Space s{badgeSize / 2.0f, badgeSize / 2.0f, badgeSize / 2.0f};
    const Metal metal = kind == BadgeMetal::gold ? Metal::gold : Metal::silver;
    const Rgba ribbon = kind == BadgeMetal::gold ? rgb(0.78f, 0.14f, 0.12f) : rgb(0.16f, 0.32f, 0.72f);
    // The medal sits above the middle to leave room for the ribbon tails, which reach down to 0.96
    // while the medal ends at 0.56.
    const P centre{0, -0.14f};
    constexpr float radius = 0.7f;

    // Two ribbon tails with notched ends hang behind the medal.
    for (float sx : {-1.0f, 1.0f}) {
        std::array<P, 5> tail{P{sx * 0.08f, 0.0f}, P{sx * 0.42f, 0.05f}, P{sx * 0.56f, 0.96f}, P{sx * 0.42f, 0.84f},
                              P{sx * 0.26f, 0.96f}};
        // For the left tail the signs flip, so min and max put the box's sides back in order.
        const Box near{std::min(sx * 0.04f, sx * 0.6f), -0.04f, std::max(sx * 0.04f, sx * 0.6f), 1.0f};
        const Field shape(badgeSize, badgeSize, s, near, [tail](P p) { return sdPolygon(p, tail); });
        // Fills from a Field take offsets and growth in pixels, hence the products with s.unit.
        // The dark copy is grown a little, so a thin outline stays visible when the ribbon is laid
        // over it.
        c.fill(shape, rgb(0.1f, 0.05f, 0.05f), 1, 0, 0, 0.012f * s.unit);
        c.fill(shape, s, [=](P p) {
            // The stripe follows the tail's slanting middle line: x is 0.25 at the top and about
            // 0.41 at y = 0.96.
            float stripe = std::fabs(p.x - sx * (0.25f + 0.17f * p.y)) < 0.035f ? 1.0f : 0.0f;
            return mix(shade(ribbon, 1.05f - 0.2f * p.y), rgb(0.96f, 0.93f, 0.85f), stripe * 0.85f);
        });
    }
    const Box medal{centre.x - radius - 0.1f, centre.y - radius - 0.1f, centre.x + radius + 0.1f,
                    centre.y + radius + 0.1f};
    c.fill(
        s, medal,
        [=](P p) {
            return sdCircle(p, centre + P{0.02f, 0.04f}, radius);
        },
        rgb(0, 0, 0, 0.45f), 8);
    // The milled rim, bevelled towards the light at the upper left.
    c.fill(
        s, medal,
        [=](P p) {
            P d = p - centre;
            // Adding a wave to the distance pushes the edge in and out by 0.012 units, 48 times
            // round the medal.
            return sdCircle(p, centre, radius) + 0.012f * fastSin(48 * fastAtan2(d.y, d.x) + pi / 2);
        },
        [=](P p) {
            P d = (p - centre) / radius;
            // The factor 0.7 is close to 1 over the square root of 2, so the diagonal runs from
            // about -1 to 1 across the medal. The rim therefore goes from nearly 1.0 at the upper
            // left to 0.1 at the lower right.
            return metalAt(metal, 0.55f - 0.45f * (d.x + d.y) * 0.7f);
        });
    c.fill(
        s, medal, [=](P p) { return sdCircle(p, centre, radius * 0.84f); },
        [=](P p) {
            P d = (p - centre) / radius;
            return metalAt(metal, 0.5f + 0.4f * (d.x + d.y) * 0.7f);  // the sunken field slopes the other way
        });
    c.fill(
        s, medal, [=](P p) { return sdCircle(p, centre, radius * 0.78f); },
        [=](P p) {
            P d = (p - centre) / radius;
            return metalAt(metal, 0.62f - 0.28f * (d.x + d.y) * 0.7f);
        });
    const auto points = starPoints(centre, radius * 0.58f, radius * 0.24f);
    const Field star(badgeSize, badgeSize, s, medal, [&](P p) { return sdPolygon(p, points); });
    // The star's distances are used twice: first for this dark, shifted copy, then for the lit
    // facets over it.
    c.fill(star, withAlpha(metalAt(metal, 0.1f), 0.7f), 3, 0.015f * s.unit, 0.025f * s.unit);
    c.fill(star, s, [=](P p) { return starFacet(p, centre, metalAt(metal, 0.75f)); });
    // A soft shine across the upper left.
    c.fill(
        s, medal, [=](P p) { return sdCircle(p, centre, radius * 0.95f); },
        [=](P p) {
            // Zero along the diagonal x + y = -0.35 measured from the medal's centre, and rising
            // to both sides; the shine ends where it reaches 0.12.
            float band = std::fabs((p.x - centre.x) + (p.y - centre.y) + 0.35f);
            return rgb(1, 1, 1, 0.28f * std::max(0.0f, 1 - band / 0.12f));
        });
    return c.toImage();
}

Image makeRankShield(int rank) {
    // A rank out of range gets the nearest end's shield instead of failing.
    rank = std::clamp(rank, 0, rankCount - 1);
    Canvas c(rankSize, rankSize);
    const Space s{rankSize / 2.0f, rankSize / 2.0f, rankSize / 2.0f};
    // A heater shield: straight sides down to the middle, then two arcs meeting in a point.
    auto shield = [](P p) {
        constexpr float halfWidth = 0.7f, top = -0.82f, tip = 0.92f;
        // Each circle has its centre on y = 0 and passes through the side at (0.7, 0) and the tip
        // at (0, 0.92), which gives a radius of about 0.95. Change the width or tip here and the
        // curve still meets both.
        constexpr float arc = (halfWidth * halfWidth + tip * tip) / (2 * halfWidth);  // through side and tip
        float upper = sdBox(p, {0, (top + 0.0f) / 2}, {halfWidth, -top / 2});
        // The part inside both circles and below y = 0; the straight box above ends at that same
        // line, so the halves join without a gap.
        float lower =
            opBoth(opBoth(sdCircle(p, {halfWidth - arc, 0}, arc), sdCircle(p, {arc - halfWidth, 0}, arc)), -p.y);
        return opUnion(upper, lower);
    };
    const Rgba field = rank == rankCount - 1 ? rgb(0.62f, 0.1f, 0.1f) : rgb(0.2f, 0.3f, 0.56f);
    const Rgba mark = metalAt(Metal::gold, 0.8f);
    const Field outline(rankSize, rankSize, s, {-0.74f, -0.86f, 0.74f, 0.96f}, shield);
    c.fill(outline, rgb(0, 0, 0, 0.45f), 6, 0.02f * s.unit, 0.04f * s.unit);
    c.fill(outline, s, [](P p) { return metalAt(Metal::gold, 0.6f - 0.35f * (p.x + p.y)); });
    c.fill(outline, rgb(0.1f, 0.08f, 0.05f, 0.6f), 1, 0, 0, -0.065f * s.unit);
    {
        const float inset = -0.08f * s.unit;
        outline.cover(1, 0, 0, inset, [&](int x, int y, float cov) {
            P p = s.toUnits(x, y);
            c.over(x, y, shade(field, 1.1f - 0.15f * (p.y + 0.8f) - 0.1f * p.x), cov);
        });
    }

    // Marks: chevrons for the lower ranks, a star over them for the colonel, a crown for the general.
    const int chevrons = rank == 0 ? 0 : (rank <= 3 ? rank : 2);
    auto chevronAt = [](P p, float y) {
        // Mirroring x draws both arms of the chevron from one segment, with its peak in the
        // middle, 0.28 above the ends.
        P q{std::fabs(p.x), p.y};
        return sdSegment(q, {0, y - 0.18f}, {0.42f, y + 0.1f}, 0.075f);
    };
    // More chevrons start higher, so the stack stays near the middle: one at -0.02, two from
    // -0.13, three from -0.24, each 0.24 below the last. Rank 4 starts at 0.22 to leave the upper
    // part to the star.
    const float firstY = rank >= 4 ? 0.22f : -0.02f - 0.11f * static_cast<float>(chevrons - 1);
    const auto colonelStar = starPoints({0, -0.3f}, 0.27f, 0.11f);
    const auto generalStar = starPoints({0, 0.52f}, 0.2f, 0.08f);
    const std::array<P, 7> crown{P{-0.42f, 0.12f}, P{0.42f, 0.12f},   P{0.48f, -0.36f}, P{0.22f, -0.12f},
                                 P{0.0f, -0.48f},  P{-0.22f, -0.12f}, P{-0.48f, -0.36f}};
    // The box must hold every mark: the crown's balls reach up to about -0.59 and the lower star
    // down to 0.72, so larger marks need a larger box.
    const Field marks(rankSize, rankSize, s, {-0.6f, -0.64f, 0.6f, 0.76f}, [&](P p) {
        // Starting far away lets the first union simply take its shape.
        float d = 1e9f;
        if (rank == 0) d = sdBox(p, {0, 0.05f}, {0.4f, 0.07f}, 0.03f);
        for (int i = 0; i < chevrons; ++i) d = opUnion(d, chevronAt(p, firstY + 0.24f * static_cast<float>(i)));
        if (rank == 4) d = opUnion(d, sdPolygon(p, colonelStar));
        if (rank == 5) {
            // Assigns instead of joining, so the two chevrons counted for this rank are thrown
            // away and the crown stands without them.
            d = opUnion(sdPolygon(p, crown), sdBox(p, {0, 0.2f}, {0.44f, 0.07f}, 0.03f));
            for (P ball : {P{-0.48f, -0.4f}, P{0.0f, -0.52f}, P{0.48f, -0.4f}})
                d = opUnion(d, sdCircle(p, ball, 0.065f));
            d = opUnion(d, sdPolygon(p, generalStar));
        }
        return d;
    });
    c.fill(marks, rgb(0, 0, 0, 0.4f), 3, 0.015f * s.unit, 0.03f * s.unit);
    c.fill(marks, s, [mark](P p) { return shade(mark, 1.1f - 0.2f * p.y); });
    return c.toImage();
}

Image makeExperienceBar() {
    Canvas c(barWidth, barHeight);
    const P mid{barWidth / 2.0f, barHeight / 2.0f};
    // Using the half height as corner radius, as the fill does, rounds the ends into full half
    // circles.
    const P half{barWidth / 2.0f - 2, barHeight / 2.0f - 3};
    c.fill(
        pixels, {0, 0, barWidth, barHeight}, [&](P p) { return sdBox(p, mid, half, half.y); },
        [&](P p) {
            float down = (p.y - (mid.y - half.y)) / (2 * half.y);
            // A bright stripe at 28 percent of the height, fading to nothing 18 percent above and
            // below it.
            float shine = std::max(0.0f, 1 - std::fabs(down - 0.28f) / 0.18f);
            return shade(rgb(0.86f, 0.86f, 0.86f), 1.08f - 0.3f * down + 0.25f * shine);
        });
    return c.toImage(white);
}

Image makeScanLine() {
    Canvas c(barWidth, barHeight);
    const float mid = barHeight / 2.0f;
    for (int y = 0; y < barHeight; ++y)
        for (int x = 0; x < barWidth; ++x) {
            // Measured from the pixel's middle, in steps of 4.5 pixels from the centre line.
            float dy = (static_cast<float>(y) + 0.5f - mid) / 4.5f;
            float u = (static_cast<float>(x) + 0.5f) / barWidth;
            float ends = smoothstep(0, 0.18f, u) * smoothstep(1, 0.82f, u);
            // A sharp core plus a halo about 3.5 times as wide. On the centre line they add up to
            // 1.35, so the limit below keeps the opacity at 1. Both ends fade over the outer 18
            // percent of the width.
            float a = (std::exp(-dy * dy) + 0.35f * std::exp(-dy * dy * 0.08f)) * ends;
            c.over(x, y, white, std::min(a, 1.0f));
        }
    return c.toImage(white);
}

}  // namespace crown::art
