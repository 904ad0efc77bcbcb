#include "game/art/fieldArt.h"

#include "game/art/surfaces.h"

namespace crown::art {
namespace {

const Space pixels{0, 0, 1};
const Rgba ink = rgb(0.32f, 0.24f, 0.15f);
constexpr float symbolCell = 56;  // one symbol at most per cell of a jittered grid

Box near(P at, float r) {
    return {at.x - r, at.y - r, at.x + r, at.y + r};
}

// Grass: a few short strokes leaning out from a common root.
void tuft(Canvas& c, P at, float size, float alpha) {
    const Rgba col = withAlpha(ink, alpha);
    for (float lean : {-0.45f, 0.0f, 0.45f}) {
        P tip = at + P{lean * size * 0.8f, -size * (lean == 0 ? 1.0f : 0.75f)};
        P root = at + P{lean * size * 0.25f, 0};
        c.fill(
            pixels, near(at, size * 1.4f), [=](P p) { return sdSegment(p, root, tip, 0.7f); }, col);
    }
}

// A copse: three small round crowns on short trunks.
void trees(Canvas& c, P at, float size, float alpha) {
    for (P off : {P{-size, 0.3f * size}, P{size, 0.4f * size}, P{0, -0.5f * size}}) {
        const P foot = at + off, crown = foot + P{0, -size * 0.9f};
        c.fill(
            pixels, near(crown, size * 2), [=](P p) { return sdSegment(p, foot, crown, 0.8f); }, withAlpha(ink, alpha));
        c.fill(
            pixels, near(crown, size * 1.3f), [=](P p) { return sdCircle(p, crown, size * 0.75f); },
            withAlpha(ink, alpha * 0.35f));
        c.fill(
            pixels, near(crown, size * 1.3f), [=](P p) { return opStroke(sdCircle(p, crown, size * 0.75f), 0.7f); },
            withAlpha(ink, alpha));
    }
}

void hill(Canvas& c, P at, float size, float alpha) {
    const Rgba col = withAlpha(ink, alpha);
    // The upper half of a ring, and a few hatch strokes down its shaded right side.
    c.fill(
        pixels, near(at, size * 1.2f), [=](P p) { return opBoth(sdRing(p, at, size, 0.8f), p.y - at.y); }, col);
    for (int i = 0; i < 3; ++i) {
        float a = -0.25f - 0.35f * static_cast<float>(i);
        P from = at + P{std::cos(a) * size * 0.85f, std::sin(a) * size * 0.85f};
        P to = from + P{-size * 0.12f, size * 0.3f};
        c.fill(
            pixels, near(from, size * 0.5f), [=](P p) { return sdSegment(p, from, to, 0.6f); }, col);
    }
}

}  // namespace

Image makeCampaignGround() {
    // The paper itself changes slowly, so it is laid at half size and enlarged; the ink goes on at full size.
    Canvas paper(fieldWidth / 2, fieldHeight / 2);
    const Surfaces& noise = Surfaces::shared();
    const float w = fieldWidth, h = fieldHeight;
    for (int y = 0; y < paper.height; ++y)
        for (int x = 0; x < paper.width; ++x) {
            P p{(static_cast<float>(x) + 0.5f) * 2, (static_cast<float>(y) + 0.5f) * 2};
            float edge = std::min(std::min(p.x, w - p.x), std::min(p.y, h - p.y));
            float burn = edge < 90 ? smoothstep(90, 0, edge) : 0.0f;
            Rgba col = shade(parchmentAt(p, noise), 0.98f - 0.25f * burn * burn * burn);
            float* d = &paper.rgba[(static_cast<size_t>(y) * paper.width + x) * 4];
            d[0] = col.r;
            d[1] = col.g;
            d[2] = col.b;
            d[3] = 1;
        }
    Canvas c = paper.enlarged(2);
    Dice dice(2024);
    for (float gy = symbolCell * 0.5f; gy < h; gy += symbolCell)
        for (float gx = symbolCell * 0.5f; gx < w; gx += symbolCell) {
            P at{gx + dice.range(-0.4f, 0.4f) * symbolCell, gy + dice.range(-0.4f, 0.4f) * symbolCell};
            float pick = dice.unit(), size = dice.range(0.8f, 1.2f), alpha = dice.range(0.14f, 0.24f);
            if (pick < 0.3f)
                tuft(c, at, 7 * size, alpha);
            else if (pick < 0.38f)
                trees(c, at, 5 * size, alpha);
            else if (pick < 0.45f)
                hill(c, at, 15 * size, alpha);
        }
    return c.toImage();
}

}  // namespace crown::art
