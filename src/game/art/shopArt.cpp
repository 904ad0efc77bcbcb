/*
 * Paints the portrait of each unit kind and a gem, and gives each kind its word. A portrait starts
 * as a wooden button image; the medallion and emblem are painted back to front on a clear canvas
 * of the same size, which layOver then blends onto the button. lookOf supplies the colours and
 * emblem the shape, as a distance in pixels. The gem is painted the same way but has no backing,
 * so its surroundings stay clear. A new UnitKind needs a case in lookOf, emblem and unitKindWord,
 * each of which has its own fallback.
 */
#include "game/art/shopArt.h"

#include <array>

#include "game/art/interfaceArt.h"
#include "game/art/surfaces.h"

namespace crown::art {
namespace {

// Laid out in pixels, y down.
const Space pixels{0, 0, 1};

struct Look {
    Rgba field;  // the medallion behind the emblem
    Rgba emblem;
};

Look lookOf(UnitKind kind) {
    switch (kind) {
        case UnitKind::swordsman:
            return {rgb(0.62f, 0.16f, 0.12f), rgb(0.86f, 0.88f, 0.92f)};
        case UnitKind::archer:
            return {rgb(0.2f, 0.42f, 0.2f), rgb(0.93f, 0.82f, 0.55f)};
        case UnitKind::skeleton:
            return {rgb(0.3f, 0.2f, 0.4f), rgb(0.94f, 0.92f, 0.84f)};
        case UnitKind::wizard:
            return {rgb(0.14f, 0.2f, 0.5f), rgb(0.98f, 0.84f, 0.3f)};
        case UnitKind::heavy:
            return {rgb(0.36f, 0.24f, 0.14f), rgb(0.75f, 0.78f, 0.84f)};
    }
    return {white, white};
}

// The emblem of a kind as one shape, centred on `c` with size `r`.
float emblem(UnitKind kind, P p, P c, float r) {
    // From here every coordinate is a fraction of r from the centre, with negative y upwards, so
    // the emblem scales as a whole. Neighbouring parts overlap slightly to leave no gap: the blade
    // ends at 0.3 r and the guard begins at 0.29 r.
    const P q = p - c;
    switch (kind) {
        case UnitKind::swordsman: {
            const std::array<P, 5> blade{P{-0.11f * r, 0.3f * r}, P{-0.11f * r, -0.62f * r}, P{0, -0.82f * r},
                                         P{0.11f * r, -0.62f * r}, P{0.11f * r, 0.3f * r}};
            float d = sdPolygon(q, blade);
            d = opUnion(d, sdBox(q, {0, 0.36f * r}, {0.42f * r, 0.07f * r}, 0.04f * r));  // the guard
            d = opUnion(d, sdBox(q, {0, 0.56f * r}, {0.07f * r, 0.16f * r}));             // the grip
            return opUnion(d, sdCircle(q, {0, 0.78f * r}, 0.11f * r));                    // the pommel
        }
        case UnitKind::archer: {
            // A bow bent to the left, its string and an arrow across them.
            float bow = opBoth(sdRing(q, {0.42f * r, 0}, 0.9f * r, 0.07f * r), q.x - 0.2f * r);
            // The x limit above dropped the ring's right side; this one trims the limbs at 0.78 r.
            // There the ring has curved back to x = 0.42 - sqrt(0.81 - 0.61), about -0.03 r, close
            // beside the string.
            bow = opBoth(bow, std::fabs(q.y) - 0.78f * r);
            float d = opUnion(bow, sdSegment(q, {0.02f * r, -0.7f * r}, {0.02f * r, 0.7f * r}, 0.025f * r));
            d = opUnion(d, sdSegment(q, {-0.62f * r, 0}, {0.62f * r, 0}, 0.04f * r));
            const std::array<P, 3> head{P{-0.78f * r, 0}, P{-0.56f * r, -0.13f * r}, P{-0.56f * r, 0.13f * r}};
            d = opUnion(d, sdPolygon(q, head));
            const std::array<P, 4> feather{P{0.5f * r, -0.02f * r}, P{0.72f * r, -0.16f * r}, P{0.8f * r, -0.16f * r},
                                           P{0.6f * r, -0.02f * r}};
            return opUnion(d, sdPolygon(q, feather));
        }
        case UnitKind::skeleton: {
            float d = sdEllipse(q, {0, -0.12f * r}, {0.58f * r, 0.54f * r});
            d = opUnion(d, sdBox(q, {0, 0.42f * r}, {0.32f * r, 0.2f * r}, 0.08f * r));  // the jaw
            // Holes are cut only after skull and jaw are joined. The nose reaches into the jaw,
            // and the gaps between the teeth lie wholly in it, so a later union would fill them
            // again.
            for (float sx : {-1.0f, 1.0f}) d = opCut(d, sdCircle(q, {sx * 0.22f * r, -0.08f * r}, 0.15f * r));
            const std::array<P, 3> nose{P{0, 0.1f * r}, P{-0.07f * r, 0.24f * r}, P{0.07f * r, 0.24f * r}};
            d = opCut(d, sdPolygon(q, nose));
            for (float x : {-0.17f, 0.0f, 0.17f}) d = opCut(d, sdBox(q, {x * r, 0.5f * r}, {0.025f * r, 0.11f * r}));
            return d;
        }
        case UnitKind::wizard: {
            const std::array<P, 4> hat{P{-0.42f * r, 0.36f * r}, P{0.06f * r, -0.8f * r}, P{0.3f * r, -0.62f * r},
                                       P{0.42f * r, 0.36f * r}};
            float d = sdPolygon(q, hat);
            d = opUnion(d, sdEllipse(q, {0, 0.42f * r}, {0.78f * r, 0.16f * r}));  // the brim
            // A small star on the hat.
            const float a = 0.09f * r;
            // Two thin crossed bars, cut out rather than added, so the medallion's colour shows
            // through as the star.
            d = opCut(d, opUnion(sdBox(q, {0.02f * r, -0.06f * r}, {a, 0.025f * r}),
                                 sdBox(q, {0.02f * r, -0.06f * r}, {0.025f * r, a})));
            return d;
        }
        case UnitKind::heavy: {
            const std::array<P, 6> shield{P{-0.6f * r, -0.66f * r}, P{0.6f * r, -0.66f * r}, P{0.6f * r, 0.06f * r},
                                          P{0.28f * r, 0.56f * r},  P{0, 0.8f * r},          P{-0.6f * r, 0.06f * r}};
            float d = sdPolygon(q, shield);
            // A cross cut through its face, the medallion showing in it.
            const float cross = opUnion(sdBox(q, {0, -0.02f * r}, {0.09f * r, 0.52f * r}),
                                        sdBox(q, {0, -0.2f * r}, {0.42f * r, 0.09f * r}));
            // The bars end short of the shield's edge (its top is at -0.66 r, the cross starts at
            // -0.54 r), so an unbroken border remains.
            return opCut(d, cross);
        }
    }
    // A distance of 1 lies outside the edge, where a one-pixel ramp gives no coverage, so a kind
    // without a case gets no emblem face.
    return 1;
}

// Straight RGBA8 `top` laid over `base` of the same size.
void layOver(Image& base, const Image& top) {
    // Checking both sizes keeps the loop within the smaller image; pixels beyond it keep their
    // base value.
    for (size_t i = 0; i + 3 < base.rgba.size() && i + 3 < top.rgba.size(); i += 4) {
        const float a = static_cast<float>(top.rgba[i + 3]) / 255.0f;
        if (a <= 0) continue;
        const float ba = static_cast<float>(base.rgba[i + 3]) / 255.0f;
        // Both images hold straight colour, so each is weighted by its share of alpha and the sum
        // divided by the new alpha. Half-clear over half-clear gives 0.5 + 0.5 * 0.5 = 0.75, of
        // which the top supplies two thirds.
        const float out = a + ba * (1 - a);
        for (int k = 0; k < 3; ++k) {
            const float t = static_cast<float>(top.rgba[i + k]) / 255.0f;
            const float b = static_cast<float>(base.rgba[i + k]) / 255.0f;
            const float v = out > 0 ? (t * a + b * ba * (1 - a)) / out : 0;
            base.rgba[i + k] = static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        base.rgba[i + 3] = static_cast<uint8_t>(std::clamp(out, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
}

}  // namespace

std::string_view unitKindWord(UnitKind kind) {
    switch (kind) {
        case UnitKind::swordsman:
            return "swordsman";
        case UnitKind::archer:
            return "archer";
        case UnitKind::skeleton:
            return "skeleton";
        case UnitKind::wizard:
            return "wizard";
        case UnitKind::heavy:
            return "heavy";
    }
    // Any other value reads as a swordsman, while lookOf falls back to plain white.
    return "swordsman";
}

Image makeUnitPortrait(UnitKind kind) {
    Image out = makeButton(ButtonLook::wood, portraitWidth, portraitHeight);
    // Must match the button's size, because layOver pairs pixels by their place in the buffer and
    // knows nothing of width.
    Canvas c(portraitWidth, portraitHeight);
    const float w = portraitWidth, h = portraitHeight;
    const P mid{w / 2, h * 0.47f};
    const float radius = h * 0.34f;
    const Look look = lookOf(kind);
    // One box serves every medallion layer. The 12 pixels leave room for the shadow, which is
    // moved 5 down and blurs 3 further, so it reaches at most 8 beyond the rim vertically.
    const Box near{mid.x - radius - 12, mid.y - radius - 12, mid.x + radius + 12, mid.y + radius + 12};
    // The medallion: a shadow, a gold rim, the kind's colour lit from the upper left.
    c.fill(
        pixels, near,
        [&](P p) {
            return sdCircle(p, mid + P{3, 5}, radius);
        },
        rgb(0, 0, 0, 0.5f), 6);
    // The value given to metalAt falls along the diagonal, from about 1.22 at the upper left edge
    // to 0.38 at the lower right.
    c.fill(
        pixels, near, [&](P p) { return sdCircle(p, mid, radius); },
        [&](P p) { return metalAt(Metal::gold, 0.8f - 0.6f * (p.y - mid.y + p.x - mid.x) / (2 * radius)); });
    // Painted over the gold disc at 0.88 of its radius, so what is left showing of the gold is the
    // rim.
    c.fill(
        pixels, near, [&](P p) { return sdCircle(p, mid, radius * 0.88f); },
        [&](P p) {
            // Brightest, 1.15, at a point up and left of the centre, falling with distance to
            // about 0.67 at the disc's lower right edge.
            const float light = 1.15f - 0.35f * len(p - (mid - P{radius * 0.35f, radius * 0.35f})) / radius;
            return shade(look.field, light);
        });
    // The emblems reach about 0.89 r from the centre at most, which is 0.64 of the radius and well
    // inside the coloured disc.
    const float r = radius * 0.72f;
    // The distances are worked out once, then used for both the shadow and the face.
    const Field shape(portraitWidth, portraitHeight, pixels, near, [&](P p) { return emblem(kind, p, mid, r); });
    c.fill(shape, rgb(0, 0, 0, 0.55f), 3, 2, 3, 1.5f);
    // The shade runs from 1.1 at the emblem's top, r above the centre, to 0.8 at r below it.
    c.fill(shape, pixels, [&](P p) { return shade(look.emblem, 1.1f - 0.3f * (p.y - mid.y + r) / (2 * r)); });
    layOver(out, c.toImage());
    return out;
}

Image makeGem() {
    Canvas c(gemSize, gemSize);
    const float s = gemSize;
    // A cut stone seen from the side: a flat table, a crown of facets and a pointed pavilion.
    const std::array<P, 7> outline{P{s * 0.3f, s * 0.2f},  P{s * 0.7f, s * 0.2f}, P{s * 0.9f, s * 0.4f},
                                   P{s * 0.5f, s * 0.88f}, P{s * 0.1f, s * 0.4f}, P{s * 0.1f, s * 0.4f},
                                   P{s * 0.3f, s * 0.2f}};
    const Box all{0, 0, s, s};
    const Field stone(gemSize, gemSize, pixels, all, [&](P p) { return sdPolygon(p, outline); });
    c.fill(stone, rgb(0, 0, 0, 0.5f), 4, 2, 4, 2);
    const Rgba deep = rgb(0.1f, 0.55f, 0.62f), light = rgb(0.55f, 0.95f, 0.98f);
    c.fill(stone, pixels, [&](P p) {
        // Facets: the crown above the girdle, the pavilion split in three below it, each lit its own way.
        float t;
        if (p.y < s * 0.4f)
            t = p.x < s * 0.36f ? 0.65f : (p.x > s * 0.64f ? 0.45f : 0.9f);
        else {
            // Sideways offset over height above the bottom tip is constant along any line through
            // the tip, so the splits fan out from it. At the girdle, 0.48 s above the tip, 0.25
            // falls 0.12 s either side of the middle. The floor of 1 keeps the divisor positive at
            // and below the tip.
            const float along = (p.x - s * 0.5f) / std::max(1.0f, s * 0.88f - p.y);
            t = along < -0.25f ? 0.55f : (along > 0.25f ? 0.25f : 0.4f);
        }
        return mix(deep, light, t);
    });
    // Facet edges and a spark of light on the table.
    const Rgba edge = rgb(0.85f, 1, 1, 0.7f);
    // A pair, not a structured binding: clang 14 (the fuzz build) cannot capture bindings in a lambda.
    for (auto line : {std::pair{P{s * 0.1f, s * 0.4f}, P{s * 0.9f, s * 0.4f}},
                      std::pair{P{s * 0.36f, s * 0.4f}, P{s * 0.5f, s * 0.88f}},
                      std::pair{P{s * 0.64f, s * 0.4f}, P{s * 0.5f, s * 0.88f}},
                      std::pair{P{s * 0.3f, s * 0.2f}, P{s * 0.36f, s * 0.4f}},
                      std::pair{P{s * 0.7f, s * 0.2f}, P{s * 0.64f, s * 0.4f}}})
        c.fill(
            pixels, all,
            [&](P p) { return opBoth(sdSegment(p, line.first, line.second, s * 0.008f), sdPolygon(p, outline)); },
            edge);
    c.fill(
        pixels, all,
        [&](P p) {
            return sdEllipse(p, {s * 0.42f, s * 0.28f}, {s * 0.08f, s * 0.035f});
        },
        rgb(1, 1, 1, 0.85f), 3);
    // Drawn last so that it covers the ends of the facet edges; the line straddles the outline,
    // half of it outside the stone.
    const Field rim(gemSize, gemSize, pixels, all, [&](P p) { return opStroke(sdPolygon(p, outline), s * 0.012f); });
    c.fill(rim, rgb(0.03f, 0.2f, 0.24f, 0.9f));
    return c.toImage();
}

}  // namespace crown::art
