#pragma once
// A small software painter for the game's generated art. Shapes are signed distances (negative inside)
// in "units" of a Space; filling one gives it an anti-aliased edge. Painting happens in premultiplied
// float RGBA and ends as a straight RGBA8 Image.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/math/vec.h"
#include "platform/render/textureLibrary.h"

namespace crown::art {

using P = Vec2;

inline float dot(P a, P b) {
    return a.x * b.x + a.y * b.y;
}
inline float len(P a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}
inline P absP(P a) {
    return {std::fabs(a.x), std::fabs(a.y)};
}
inline P maxP(P a, float m) {
    return {std::max(a.x, m), std::max(a.y, m)};
}
inline float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
inline float mixf(float a, float b, float t) {
    return a + (b - a) * t;
}
// sin(x) to within 0.001, for textures that need many waves a pixel.
inline float fastSin(float x) {
    constexpr float invTwoPi = 0.159154943f;
    float t = x * invTwoPi;
    t -= static_cast<float>(static_cast<int>(t + (t < 0 ? -0.5f : 0.5f)));  // now in [-0.5, 0.5]
    // A parabola through the sine's zeros and peaks, then a correction that bends it onto the sine.
    float y = 8 * t - 16 * t * std::fabs(t);
    return 0.225f * (y * std::fabs(y) - y) + y;
}

// Floor without a library call (plain x86-64 has no rounding instruction); for the art's small ranges.
inline int floorInt(float x) {
    int i = static_cast<int>(x);
    return x < static_cast<float>(i) ? i - 1 : i;
}
inline float floorf(float x) {
    return static_cast<float>(floorInt(x));
}
inline float roundf(float x) {
    return floorf(x + 0.5f);
}
// atan2 to within 1e-4 radians, several times quicker than the library's; art uses it per pixel.
inline float fastAtan2(float y, float x) {
    float ax = std::fabs(x), ay = std::fabs(y);
    float mn = std::min(ax, ay), mx = std::max(ax, ay);
    if (mx <= 0) return 0;
    float a = mn / mx, s = a * a;
    float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
    if (ay > ax) r = 1.57079637f - r;
    if (x < 0) r = 3.14159274f - r;
    return y < 0 ? -r : r;
}

// ---- Colours (straight alpha, 0..1) ---------------------------------------------------------------------

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};
constexpr Rgba rgb(float r, float g, float b, float a = 1) {
    return {r, g, b, a};
}
inline Rgba mix(Rgba x, Rgba y, float t) {
    return {mixf(x.r, y.r, t), mixf(x.g, y.g, t), mixf(x.b, y.b, t), mixf(x.a, y.a, t)};
}
// Brighter above 1, darker below; alpha kept.
inline Rgba shade(Rgba c, float k) {
    return {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a};
}
inline Rgba withAlpha(Rgba c, float a) {
    return {c.r, c.g, c.b, a};
}
constexpr Rgba white = rgb(1, 1, 1);

// ---- Signed distances, in units ----------------------------------------------------------------------

inline float sdCircle(P p, P c, float r) {
    return len(p - c) - r;
}
// Axis-aligned box with rounded corners.
inline float sdBox(P p, P c, P half, float round = 0) {
    P q = absP(p - c) - half + P{round, round};
    return len(maxP(q, 0)) + std::min(std::max(q.x, q.y), 0.0f) - round;
}
// A stroke of half width `w` along the segment a-b, with round ends.
inline float sdSegment(P p, P a, P b, float w) {
    P pa = p - a, ba = b - a;
    float h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
    return len(pa - ba * h) - w;
}
// Close to the true distance for gentle ellipses, which is all the art needs.
inline float sdEllipse(P p, P c, P radii) {
    P q = p - c;
    float k = len({q.x / radii.x, q.y / radii.y});
    return (k - 1) * std::min(radii.x, radii.y);
}
inline float sdRing(P p, P c, float r, float halfWidth) {
    return std::fabs(len(p - c) - r) - halfWidth;
}
float sdPolygon(P p, const P* v, int n);
template <class Points>
float sdPolygon(P p, const Points& v) {
    return sdPolygon(p, v.data(), static_cast<int>(v.size()));
}
inline float opUnion(float a, float b) {
    return std::min(a, b);
}
inline float opCut(float a, float b) {
    return std::max(a, -b);
}
inline float opBoth(float a, float b) {
    return std::max(a, b);
}
// A distance turned into the outline of its shape, `halfWidth` either side of the edge.
inline float opStroke(float d, float halfWidth) {
    return std::fabs(d) - halfWidth;
}

// ---- Noise (deterministic) -----------------------------------------------------------------------------

uint32_t hash32(uint32_t x);
// A float in [0, 1) from integer lattice coordinates and a seed.
float hashUnit(int x, int y, uint32_t seed);
// Smooth value noise in [0, 1); with period > 0 it repeats every `period` lattice cells.
float valueNoise(float x, float y, uint32_t seed, int period = 0);
// Octaves of value noise, about [0, 1).
float fractalNoise(float x, float y, uint32_t seed, int octaves, int period = 0);

// Fractal noise worked out once on a small repeating grid and then looked up bilinearly: far cheaper per
// pixel than fractalNoise, for large or many images.
class NoiseTile {
public:
    NoiseTile(int size, uint32_t seed, int octaves, int cells);
    // Repeats every 1 unit in x and y; about [0, 1).
    [[gnu::always_inline]] float at(float u, float v) const {
        float fx = u * static_cast<float>(size), fy = v * static_cast<float>(size);
        int x0 = floorInt(fx), y0 = floorInt(fy);
        float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
        x0 &= mask;
        y0 &= mask;
        int x1 = (x0 + 1) & mask, y1 = (y0 + 1) & mask;
        const float* r0 = &value[static_cast<size_t>(y0) * size];
        const float* r1 = &value[static_cast<size_t>(y1) * size];
        return mixf(mixf(r0[x0], r0[x1], tx), mixf(r1[x0], r1[x1], tx), ty);
    }

private:
    int size, mask;  // size is a power of two
    std::vector<float> value;
};

// A seedable sequence for placing things (xorshift).
class Dice {
public:
    explicit Dice(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float unit() { return static_cast<float>(next() >> 8) / 16777216.0f; }
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }

private:
    uint32_t state;
};

// ---- Surfaces ------------------------------------------------------------------------------------------

// Unit point (0, 0) sits at pixel (cx, cy); one unit is `unit` pixels.
struct Space {
    float cx = 0, cy = 0, unit = 1;
    P toUnits(int x, int y) const {
        return {(static_cast<float>(x) + 0.5f - cx) / unit, (static_cast<float>(y) + 0.5f - cy) / unit};
    }
};
// A rectangle in units: the part of a Space a shape can touch.
struct Box {
    float x0, y0, x1, y1;
};

// Coverage of a pixel whose centre lies `dPx` pixels from an edge: a one-pixel ramp, or a smooth one `soft`
// pixels wide for blurred edges.
inline float edgeCoverage(float dPx, float soft) {
    if (soft <= 1.0f) return std::clamp(0.5f - dPx, 0.0f, 1.0f);
    float t = std::clamp(0.5f - dPx / soft, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

struct PixelRange {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 excluded
};
PixelRange pixelRange(const Space& s, Box b, float soft, int width, int height);

// The distance to one shape at every pixel, in pixels, for shapes drawn more than once (a shadow, a fill,
// an outline) without working the distance out each time. Only pixels near the box are worked out.
class Field {
public:
    template <class Sdf>
    Field(int w, int h, const Space& s, Box b, Sdf&& sdf)
        : width(w), height(h), range(pixelRange(s, b, 2, w, h)), value(static_cast<size_t>(w) * h, far) {
        for (int y = range.y0; y < range.y1; ++y)
            for (int x = range.x0; x < range.x1; ++x)
                value[static_cast<size_t>(y) * w + x] = sdf(s.toUnits(x, y)) * s.unit;
    }
    int width, height;
    PixelRange range;
    std::vector<float> value;
    static constexpr float far = 1e6f;

    float at(int x, int y) const { return value[static_cast<size_t>(y) * width + x]; }

    // Calls sink(x, y, coverage) for every pixel the shape covers, moved by (dx, dy) whole pixels (the
    // moves are shadows, where a fraction of a pixel shows nowhere) and `grow` pixels fatter, with an edge
    // `soft` pixels wide.
    template <class Sink>
    void cover(float soft, float dx, float dy, float grow, Sink&& sink) const {
        const int mx = static_cast<int>(std::lround(dx)), my = static_cast<int>(std::lround(dy));
        const int pad = static_cast<int>(std::ceil(std::max(soft, 1.0f) + std::max(grow, 0.0f))) + 1;
        const int x0 = std::max(0, range.x0 + mx - pad), y0 = std::max(0, range.y0 + my - pad);
        const int x1 = std::min(width, range.x1 + mx + pad), y1 = std::min(height, range.y1 + my + pad);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const int sx = x - mx, sy = y - my;
                float d = sx < 0 || sy < 0 || sx >= width || sy >= height ? far : at(sx, sy);
                float c = edgeCoverage(d - grow, soft);
                if (c > 0) sink(x, y, c);
            }
    }
    // Calls sink(x, y, coverage) along the outline, `halfWidth` pixels either side of the edge.
    template <class Sink>
    void coverOutline(float halfWidth, Sink&& sink) const {
        for (int y = range.y0; y < range.y1; ++y)
            for (int x = range.x0; x < range.x1; ++x) {
                float c = edgeCoverage(std::fabs(at(x, y)) - halfWidth, 1);
                if (c > 0) sink(x, y, c);
            }
    }
};

class Canvas {
public:
    Canvas(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0.0f) {}
    int width, height;
    std::vector<float> rgba;  // premultiplied

    // Lays colour `c` over the pixel with the given coverage.
    void over(int x, int y, Rgba c, float coverage) {
        float a = c.a * coverage;
        if (a <= 0) return;
        float* d = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        float keep = 1 - a;
        d[0] = c.r * a + d[0] * keep;
        d[1] = c.g * a + d[1] * keep;
        d[2] = c.b * a + d[2] * keep;
        d[3] = a + d[3] * keep;
    }

    // Fills a shape with a colour computed per unit point.
    template <class Sdf, class Paint>
    void fill(const Space& s, Box b, Sdf&& sdf, Paint&& paint, float soft = 1) {
        PixelRange r = pixelRange(s, b, soft, width, height);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                P p = s.toUnits(x, y);
                float c = edgeCoverage(sdf(p) * s.unit, soft);
                if (c > 0) over(x, y, paint(p), c);
            }
    }
    template <class Sdf>
    void fill(const Space& s, Box b, Sdf&& sdf, Rgba colour, float soft = 1) {
        fill(
            s, b, sdf, [colour](P) { return colour; }, soft);
    }
    // As fill, with `paint(p, depth)` also told how far inside the shape the pixel lies, in pixels.
    template <class Sdf, class Paint>
    void fillWithDepth(const Space& s, Box b, Sdf&& sdf, Paint&& paint) {
        PixelRange r = pixelRange(s, b, 1, width, height);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                P p = s.toUnits(x, y);
                float d = sdf(p) * s.unit;
                float c = edgeCoverage(d, 1);
                if (c > 0) over(x, y, paint(p, -d), c);
            }
    }
    // As fill, for a shape that only shows round an edge: pixels inside `hole` are not looked at.
    template <class Sdf, class Paint>
    void fillAround(const Space& s, Box b, Box hole, Sdf&& sdf, Paint&& paint, float soft = 1) {
        PixelRange r = pixelRange(s, b, soft, width, height);
        const int hx0 = static_cast<int>(std::ceil(s.cx + hole.x0 * s.unit)),
                  hx1 = static_cast<int>(s.cx + hole.x1 * s.unit);
        const int hy0 = static_cast<int>(std::ceil(s.cy + hole.y0 * s.unit)),
                  hy1 = static_cast<int>(s.cy + hole.y1 * s.unit);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                if (y >= hy0 && y < hy1 && x >= hx0 && x < hx1) x = hx1;
                if (x >= r.x1) break;
                P p = s.toUnits(x, y);
                float c = edgeCoverage(sdf(p) * s.unit, soft);
                if (c > 0) over(x, y, paint(p), c);
            }
    }
    template <class Sdf>
    void fillAround(const Space& s, Box b, Box hole, Sdf&& sdf, Rgba colour, float soft = 1) {
        fillAround(
            s, b, hole, sdf, [colour](P) { return colour; }, soft);
    }
    void fill(const Field& f, Rgba colour, float soft = 1, float dx = 0, float dy = 0, float grow = 0) {
        f.cover(soft, dx, dy, grow, [&](int x, int y, float c) { over(x, y, colour, c); });
    }
    template <class Paint>
    void fill(const Field& f, const Space& s, Paint&& paint) {
        f.cover(1, 0, 0, 0, [&](int x, int y, float c) { over(x, y, paint(s.toUnits(x, y)), c); });
    }
    void stroke(const Field& f, Rgba colour, float halfWidth) {
        f.coverOutline(halfWidth, [&](int x, int y, float c) { over(x, y, colour, c); });
    }

    // Bilinear sample, premultiplied; outside the canvas reads transparent.
    [[gnu::always_inline]] Rgba sample(float px, float py) const {
        float fx = px - 0.5f, fy = py - 0.5f;
        int x0 = floorInt(fx), y0 = floorInt(fy);
        float x0f = static_cast<float>(x0), y0f = static_cast<float>(y0);
        if (x0 < 0 || y0 < 0 || x0 + 1 >= width || y0 + 1 >= height) return sampleAtEdge(x0, y0, fx - x0f, fy - y0f);
        float tx = fx - x0f, ty = fy - y0f;
        const float* a = &rgba[(static_cast<size_t>(y0) * width + x0) * 4];
        const float* b = a + static_cast<size_t>(width) * 4;
        float w00 = (1 - tx) * (1 - ty), w10 = tx * (1 - ty), w01 = (1 - tx) * ty, w11 = tx * ty;
        return {a[0] * w00 + a[4] * w10 + b[0] * w01 + b[4] * w11, a[1] * w00 + a[5] * w10 + b[1] * w01 + b[5] * w11,
                a[2] * w00 + a[6] * w10 + b[2] * w01 + b[6] * w11, a[3] * w00 + a[7] * w10 + b[3] * w01 + b[7] * w11};
    }

    // The canvas `factor` times larger, filtered: for art whose detail is soft enough to draw small.
    Canvas enlarged(int factor) const;

    // Straight RGBA8; fully transparent pixels are black, which suits art whose edge is a dark outline
    // or a shadow.
    Image toImage() const;
    // As toImage, but clear pixels take the colour of painted pixels nearby, so that filtering and mip
    // maps do not pull dark fringes into light, many-coloured edges.
    Image toImageBleeding() const;
    // As toImage, with clear pixels carrying `clear`: right for soft art of a single colour.
    Image toImage(Rgba clear) const;

private:
    Rgba sampleAtEdge(int x0, int y0, float tx, float ty) const;
};

// Coverage layers worked out once and coloured many times: the base discs share their shapes across sides.
class LayerStack {
public:
    LayerStack(int w, int h, int layers)
        : width(w), height(h), count(layers), coverage(static_cast<size_t>(w) * h * layers, 0) {}
    int width, height, count;
    std::vector<uint8_t> coverage;  // interleaved: all layers of a pixel together

    void unite(int layer, int x, int y, float c) {
        uint8_t& v = coverage[(static_cast<size_t>(y) * width + x) * count + layer];
        float u = static_cast<float>(v) * (1 / 255.0f);
        v = static_cast<uint8_t>((u + c - u * c) * 255.0f + 0.5f);
    }

    // Draw shapes into one layer, as onto a canvas but keeping only how much of each pixel they cover.
    template <class Sdf>
    void add(int layer, const Space& s, Box b, Sdf&& sdf, float soft = 1) {
        PixelRange r = pixelRange(s, b, soft, width, height);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                float c = edgeCoverage(sdf(s.toUnits(x, y)) * s.unit, soft);
                if (c > 0) unite(layer, x, y, c);
            }
    }
    void add(int layer, const Field& f, float soft = 1, float dx = 0, float dy = 0, float grow = 0) {
        f.cover(soft, dx, dy, grow, [&](int x, int y, float c) { unite(layer, x, y, c); });
    }
    void addOutline(int layer, const Field& f, float halfWidth) {
        f.coverOutline(halfWidth, [&](int x, int y, float c) { unite(layer, x, y, c); });
    }

    // Lays the layers in order; colourOf(layer, unitPoint) gives each its colour.
    template <class Colour>
    Canvas compose(const Space& s, Colour&& colourOf) const {
        Canvas c(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * width + x;
                const uint8_t* cov = &coverage[i * count];
                float* out = &c.rgba[i * 4];
                // Top layer first, each one under the last, stopping once nothing shows through.
                float r = 0, g = 0, b = 0, a = 0;
                bool any = false;
                P p = s.toUnits(x, y);
                for (int l = count - 1; l >= 0 && a < 0.998f; --l) {
                    if (!cov[l]) continue;
                    any = true;
                    Rgba col = colourOf(l, p);
                    float k = col.a * static_cast<float>(cov[l]) * (1 / 255.0f) * (1 - a);
                    r += col.r * k;
                    g += col.g * k;
                    b += col.b * k;
                    a += k;
                }
                if (!any) continue;
                out[0] = r;
                out[1] = g;
                out[2] = b;
                out[3] = a;
            }
        return c;
    }
};

// A plain image of one colour.
Image solidImage(int width, int height, Rgba colour);

}  // namespace crown::art
