#include "game/art/columnArt.h"

#include <array>

namespace crown::art {
namespace {

// The sprite is drawn once, upright (heading "up"), at twice the frame's resolution, then turned into
// each frame with one filtered sample a pixel: frames are shown far smaller than drawn, so that is plenty.
constexpr int oversample = 2;
constexpr float cellPixels = static_cast<float>(headingSheetSize) / headingSheetColumns;
constexpr float spriteUnitPixels = 70;  // frame pixels a unit; the sprite stays within radius 1
constexpr float frameMargin = 3;        // clear pixels kept round every frame, so frames never bleed together
constexpr int masterSize = 312;
const Space masterSpace{masterSize / 2.0f, masterSize / 2.0f, spriteUnitPixels* oversample};

struct Look {
    P shadowOffset;    // frame pixels, fixed on the map whatever the heading
    float shadowBlur;  // frame pixels
    float shadowAlpha;
};

Box around(P c, P half) {
    return {c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y};
}

const Rgba outlineColour = rgb(0.16f, 0.15f, 0.14f);
constexpr float outlineUnits = 0.035f;

// ---- The siege ram: a roofed ram on six wheels, pushed by two soldiers ---------------------------------

constexpr float ramShift = 0.08f;  // centres the ram's length on the frame

float ramSilhouette(P p) {
    p.y -= ramShift;
    P q{std::fabs(p.x), p.y};
    float d = sdBox(p, {0, 0.07f}, {0.29f, 0.53f}, 0.04f);
    for (float wy : {-0.3f, 0.05f, 0.4f}) d = opUnion(d, sdBox(q, {0.33f, wy}, {0.075f, 0.11f}, 0.035f));
    d = opUnion(d, sdSegment(p, {0, -0.45f}, {0, -0.8f}, 0.06f));
    d = opUnion(d, sdPolygon(p, std::array<P, 3>{P{-0.11f, -0.76f}, P{0.11f, -0.76f}, P{0, -0.98f}}));
    d = opUnion(d, sdEllipse(q, {0.15f, 0.76f}, {0.12f, 0.06f}));
    d = opUnion(d, sdCircle(q, {0.15f, 0.74f}, 0.075f));
    return d;
}

void drawRam(Canvas& c) {
    const Space& s = masterSpace;
    const P up{0, ramShift};
    const Field outline(masterSize, masterSize, s, {-0.47f, -0.95f, 0.47f, 0.97f}, ramSilhouette);
    c.fill(outline, outlineColour, 1, 0, 0, outlineUnits * s.unit);

    const Rgba wheel = rgb(0.34f, 0.32f, 0.3f), wood = rgb(0.9f, 0.86f, 0.8f), iron = rgb(0.7f, 0.71f, 0.74f);
    for (float sx : {-1.0f, 1.0f})
        for (float wy : {-0.3f, 0.05f, 0.4f}) {
            P at = P{0.33f * sx, wy} + up;
            c.fill(
                s, around(at, {0.1f, 0.14f}),
                [at](P p) {
                    return sdBox(p, at, {0.075f, 0.11f}, 0.035f);
                },
                [at, wheel](P p) { return shade(wheel, 1.0f + 0.3f * std::max(0.0f, std::cos((p.y - at.y) * 60))); });
        }
    // The ram's log and its iron head lead the way.
    c.fill(
        s, around(up + P{0, -0.62f}, {0.08f, 0.2f}),
        [up](P p) {
            return sdSegment(p, up + P{0, -0.45f}, up + P{0, -0.8f}, 0.06f);
        },
        [up, wood](P p) { return shade(wood, 0.95f - 2.5f * (p.x - up.x)); });
    const std::array<P, 3> head{up + P{-0.11f, -0.76f}, up + P{0.11f, -0.76f}, up + P{0, -0.98f}};
    c.fill(
        s, around(up + P{0, -0.87f}, {0.13f, 0.13f}), [head](P p) { return sdPolygon(p, head); },
        [up, iron](P p) { return shade(iron, p.x < up.x ? 1.25f : 0.9f); });
    // Soldiers push from behind: shoulders, then helmets.
    for (float sx : {-1.0f, 1.0f}) {
        P man = P{0.15f * sx, 0.74f} + up;
        c.fill(
            s, around(man, {0.14f, 0.09f}),
            [man](P p) {
                return sdEllipse(p, man + P{0, 0.02f}, {0.12f, 0.06f});
            },
            shade(wood, 0.85f));
        c.fill(
            s, around(man, {0.09f, 0.09f}), [man](P p) { return sdCircle(p, man, 0.075f); },
            [man, iron](P p) {
                return shade(iron, 1.3f - 2.5f * len(p - man - P{-0.025f, -0.025f}));
            });
    }
    // The pitched roof: the left slope in the light, the right one in shade, planks across, a ridge beam.
    const P roof = P{0, 0.07f} + up;
    c.fill(
        s, around(roof, {0.3f, 0.54f}),
        [roof](P p) {
            return sdBox(p, roof, {0.29f, 0.53f}, 0.04f);
        },
        [roof, wood](P p) {
            float x = p.x - roof.x;
            float plank = std::fabs(std::fmod(p.y - roof.y + 2.0f, 0.15f) - 0.075f);
            float k = x < 0 ? 1.08f + 0.1f * x : 0.8f - 0.15f * x;
            if (plank < 0.007f) k *= 0.86f;
            if (std::fabs(x) < 0.022f) k = 1.12f;
            return shade(wood, k);
        });
    // Iron bands hold the roof down at both ends.
    for (float by : {-0.38f, 0.52f}) {
        P band = roof + P{0, by - 0.07f};
        c.fill(
            s, around(band, {0.3f, 0.04f}),
            [band](P p) {
                return sdBox(p, band, {0.29f, 0.022f}, 0.01f);
            },
            [band, iron](P p) { return shade(iron, p.x < band.x ? 1.1f : 0.85f); });
    }
}

// ---- The airship: a long gas bag with tail fins and two propellers on short wings ---------------------

const P bagRadii{0.27f, 0.78f};

float airshipSilhouette(P p) {
    P q{std::fabs(p.x), p.y};
    float d = sdEllipse(p, {0, 0}, bagRadii);
    d = opUnion(d, sdPolygon(q, std::array<P, 4>{P{0.08f, 0.46f}, P{0.42f, 0.74f}, P{0.42f, 0.88f}, P{0.04f, 0.8f}}));
    d = opUnion(d, sdBox(q, {0.4f, 0.04f}, {0.16f, 0.045f}, 0.03f));
    d = opUnion(d, sdSegment(p, {0, 0.5f}, {0, 0.93f}, 0.035f));
    return d;
}

void drawAirship(Canvas& c) {
    const Space& s = masterSpace;
    const Field outline(masterSize, masterSize, s, {-0.5f, -0.84f, 0.5f, 0.98f}, airshipSilhouette);
    c.fill(outline, outlineColour, 1, 0, 0, outlineUnits * s.unit);

    const Rgba canvasWhite = rgb(0.99f, 0.98f, 0.96f), fin = rgb(0.84f, 0.83f, 0.8f), metal = rgb(0.62f, 0.62f, 0.64f);
    for (float sx : {-1.0f, 1.0f}) {
        std::array<P, 4> finShape{P{0.08f * sx, 0.46f}, P{0.42f * sx, 0.74f}, P{0.42f * sx, 0.88f},
                                  P{0.04f * sx, 0.8f}};
        c.fill(
            s, around({0.23f * sx, 0.67f}, {0.22f, 0.24f}), [finShape](P p) { return sdPolygon(p, finShape); },
            [fin](P p) { return shade(fin, 1.0f - 0.25f * (p.y - 0.46f)); });
        P wing{0.4f * sx, 0.04f};
        c.fill(
            s, around(wing, {0.18f, 0.07f}),
            [wing](P p) {
                return sdBox(p, wing, {0.16f, 0.045f}, 0.03f);
            },
            metal);
        P hub{0.58f * sx, 0.06f};
        c.fill(
            s, around(hub, {0.17f, 0.17f}), [hub](P p) { return sdCircle(p, hub, 0.15f); },
            [hub](P p) {
                // A spinning propeller: a pale disc, darker along two blurred blades.
                P d = p - hub;
                float blade = std::fabs(std::sin(2 * fastAtan2(d.y, d.x)));
                return rgb(0.88f, 0.88f, 0.9f, 0.22f + 0.3f * blade * blade * blade * blade);
            },
            2.5f);
        c.fill(
            s, around(hub, {0.06f, 0.06f}), [hub](P p) { return sdCircle(p, hub, 0.035f); }, shade(metal, 0.7f));
    }
    c.fill(
        s, around({0, 0.71f}, {0.05f, 0.25f}),
        [](P p) {
            return sdSegment(p, {0, 0.5f}, {0, 0.93f}, 0.035f);
        },
        shade(fin, 0.85f));
    // The gas bag, rounded by light from the upper left, with seams along and bands across.
    c.fill(
        s, around({0, 0}, bagRadii + P{0.02f, 0.02f}),
        [](P p) {
            return sdEllipse(p, {0, 0}, bagRadii);
        },
        [canvasWhite](P p) {
            float across = p.x / bagRadii.x;
            float along = p.y / bagRadii.y;
            float k = 1.04f - 0.34f * across * across - 0.1f * along - 0.1f * across;
            float seamX = std::fabs(std::fabs(p.x) - 0.135f * std::sqrt(std::max(0.0f, 1 - along * along)));
            float band = std::min(std::fabs(p.y - 0.36f), std::fabs(p.y + 0.36f));
            if (seamX < 0.008f || band < 0.01f) k *= 0.8f;
            return shade(canvasWhite, k);
        });
    c.fill(
        s, around({0, -0.74f}, {0.08f, 0.08f}),
        [](P p) {
            return sdCircle(p, {0, -0.74f}, 0.05f);
        },
        shade(metal, 1.1f));
}

// A box blur, three times over, of the sprite's alpha: its soft shadow.
std::vector<float> blurredAlpha(const Canvas& master, int radius) {
    const int w = master.width, h = master.height;
    std::vector<float> a(static_cast<size_t>(w) * h), t(a.size());
    for (size_t i = 0; i < a.size(); ++i) a[i] = master.rgba[i * 4 + 3];
    const float inv = 1.0f / static_cast<float>(2 * radius + 1);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            float sum = 0;
            for (int x = -radius; x <= radius; ++x) sum += x >= 0 && x < w ? a[static_cast<size_t>(y) * w + x] : 0;
            for (int x = 0; x < w; ++x) {
                t[static_cast<size_t>(y) * w + x] = sum * inv;
                int add = x + radius + 1, drop = x - radius;
                if (add < w) sum += a[static_cast<size_t>(y) * w + add];
                if (drop >= 0) sum -= a[static_cast<size_t>(y) * w + drop];
            }
        }
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int y = -radius; y <= radius; ++y) sum += y >= 0 && y < h ? t[static_cast<size_t>(y) * w + x] : 0;
            for (int y = 0; y < h; ++y) {
                a[static_cast<size_t>(y) * w + x] = sum * inv;
                int add = y + radius + 1, drop = y - radius;
                if (add < h) sum += t[static_cast<size_t>(add) * w + x];
                if (drop >= 0) sum -= t[static_cast<size_t>(drop) * w + x];
            }
        }
    }
    return a;
}

[[gnu::always_inline]] inline float sampleAlpha(const std::vector<float>& a, int w, int h, float px, float py) {
    float fx = px - 0.5f, fy = py - 0.5f;
    int x0 = floorInt(fx), y0 = floorInt(fy);
    float x0f = static_cast<float>(x0), y0f = static_cast<float>(y0);
    float tx = fx - x0f, ty = fy - y0f;
    auto get = [&](int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : a[static_cast<size_t>(y) * w + x];
    };
    return mixf(mixf(get(x0, y0), get(x0 + 1, y0), tx), mixf(get(x0, y0 + 1), get(x0 + 1, y0 + 1), tx), ty);
}

// Where the master has any paint, in master pixels, widened by `pad`.
struct Bounds {
    float x0, y0, x1, y1;
    bool holds(P p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

Bounds paintedBounds(const Canvas& master, float pad) {
    Bounds b{1e9f, 1e9f, -1e9f, -1e9f};
    for (int y = 0; y < master.height; ++y)
        for (int x = 0; x < master.width; ++x)
            if (master.rgba[(static_cast<size_t>(y) * master.width + x) * 4 + 3] > 0) {
                b.x0 = std::min(b.x0, static_cast<float>(x));
                b.y0 = std::min(b.y0, static_cast<float>(y));
                b.x1 = std::max(b.x1, static_cast<float>(x + 1));
                b.y1 = std::max(b.y1, static_cast<float>(y + 1));
            }
    return {b.x0 - pad, b.y0 - pad, b.x1 + pad, b.y1 + pad};
}

uint8_t byteOf(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Writes every frame straight into the sheet: the sprite turned to the frame's heading over its shadow,
// which keeps its place on the map.
void turnIntoFrames(const Canvas& master, const Look& look, Image& sheet) {
    const int blur = std::max(1, static_cast<int>(look.shadowBlur * oversample / 2));
    const std::vector<float> shadow = blurredAlpha(master, blur);
    const Bounds sprite = paintedBounds(master, 2), shadowArea = paintedBounds(master, 3.0f * blur + 2);
    const float mc = masterSize / 2.0f;
    const float reach = cellPixels / 2 - frameMargin;
    for (int k = 0; k < headingFrames; ++k) {
        const float heading = headingOfFrame(k) * degToRad;
        const float cs = std::cos(heading), sn = std::sin(heading);
        const float cx = (static_cast<float>(k % headingSheetColumns) + 0.5f) * cellPixels;
        const float cy = (static_cast<float>(k / headingSheetColumns) + 0.5f) * cellPixels;
        // Frame point d comes from the upright sprite at d turned back by the heading.
        auto toMaster = [&](float dx, float dy) {
            return P{mc + (dx * cs + dy * sn) * oversample, mc + (-dx * sn + dy * cs) * oversample};
        };
        // Only the turned outlines of the sprite and of its shadow can hold paint: each row is walked
        // across where it crosses them, no further.
        auto turned = [&](const Bounds& b, P shift) {
            std::array<P, 4> q;
            const std::array<P, 4> corners{P{b.x0, b.y0}, P{b.x1, b.y0}, P{b.x1, b.y1}, P{b.x0, b.y1}};
            for (size_t i = 0; i < 4; ++i) {
                float ux = (corners[i].x - mc) / oversample, uy = (corners[i].y - mc) / oversample;
                q[i] = P{ux * cs - uy * sn, ux * sn + uy * cs} + shift;
            }
            return q;
        };
        const std::array<std::array<P, 4>, 2> outlines{turned(sprite, {0, 0}), turned(shadowArea, look.shadowOffset)};
        const int y0 = static_cast<int>(std::ceil(cy - reach)), y1 = static_cast<int>(std::floor(cy + reach));
        for (int y = y0; y < y1; ++y) {
            const float rowY = static_cast<float>(y) + 0.5f - cy;
            float from = 1e9f, to = -1e9f;
            for (const auto& q : outlines)
                for (size_t i = 0; i < 4; ++i) {
                    const P a = q[i], b = q[(i + 1) % 4];
                    if ((rowY < a.y) == (rowY < b.y)) continue;
                    const float x = a.x + (b.x - a.x) * (rowY - a.y) / (b.y - a.y);
                    from = std::min(from, x);
                    to = std::max(to, x);
                }
            if (from > to) continue;
            const int x0 = static_cast<int>(std::floor(cx + std::max(-reach, from))) - 1;
            const int x1 = static_cast<int>(std::ceil(cx + std::min(reach, to))) + 1;
            for (int x = x0; x < x1; ++x) {
                float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
                if (dx * dx + dy * dy > reach * reach) continue;
                P mid = toMaster(dx, dy);
                Rgba sum = sprite.holds(mid) ? master.sample(mid.x, mid.y) : Rgba{};
                float alpha = sum.a;
                // The shadow only shows where the sprite lets it through.
                if (alpha < 0.998f) {
                    P sm = toMaster(dx - look.shadowOffset.x, dy - look.shadowOffset.y);
                    if (shadowArea.holds(sm))
                        alpha +=
                            sampleAlpha(shadow, masterSize, masterSize, sm.x, sm.y) * look.shadowAlpha * (1 - alpha);
                }
                if (alpha < 0.5f / 255.0f) continue;
                uint8_t* d = &sheet.rgba[(static_cast<size_t>(y) * sheet.width + x) * 4];
                float inv = 1 / alpha;
                d[0] = byteOf(sum.r * inv);
                d[1] = byteOf(sum.g * inv);
                d[2] = byteOf(sum.b * inv);
                d[3] = byteOf(alpha);
            }
        }
    }
}

}  // namespace

float headingOfFrame(int frame) {
    float h = 10.0f * static_cast<float>(frame) - 5.0f;
    return h < 0 ? h + 360.0f : h;
}

Image makeHeadingSheet(ColumnKind kind) {
    Canvas master(masterSize, masterSize);
    Look look;
    if (kind == ColumnKind::aerial) {
        drawAirship(master);
        look = {{5, 7.5f}, 3, 0.3f};
    } else {
        drawRam(master);
        look = {{2.5f, 3.5f}, 2, 0.4f};
    }
    // Every sprite ends in its dark outline or black shadow, so clear pixels are already the right colour.
    Image sheet;
    sheet.width = sheet.height = headingSheetSize;
    sheet.rgba.assign(static_cast<size_t>(headingSheetSize) * headingSheetSize * 4, 0);
    turnIntoFrames(master, look, sheet);
    return sheet;
}

}  // namespace crown::art
