/*
 * Turns distances, noise and painted float pixels into finished art. The noise functions build on
 * each other: hashUnit gives lattice values, valueNoise blends them, fractalNoise sums octaves,
 * and NoiseTile stores that sum in a repeating grid. Canvas colours stay premultiplied while they
 * are sampled and averaged, and are divided by alpha on the way into an Image. The two toImage
 * variants that colour clear pixels run the plain one first, then change only pixels whose alpha
 * byte is 0.
 */
#include "game/art/raster.h"

namespace crown::art {

// Keeps the smallest squared distance to any edge and takes one root at the end. Needs at least
// one vertex, since v[0] is read before the loop.
float sdPolygon(P p, const P* v, int n) {
    float d = dot(p - v[0], p - v[0]);
    float sign = 1;
    for (int i = 0, j = n - 1; i < n; j = i, ++i) {
        P e = v[j] - v[i];
        P w = p - v[i];
        // The vector from the nearest point of the edge to p. The clamp stops at the ends: for an
        // edge from (0, 0) to (4, 0) and p = (6, 3), 24 / 16 = 1.5 becomes 1, so b is (2, 3).
        P b = w - e * std::clamp(dot(w, e) / dot(e, e), 0.0f, 1.0f);
        d = std::min(d, dot(b, b));
        // Crossing count of a ray to the right tells inside from outside, for any simple polygon.
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        // One end of the edge is tested with >= and the other with <, so a ray through a shared
        // vertex is not counted twice and level edges never flip the sign.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

// Each step can be undone (shifts folded in by xor, odd multipliers), so different inputs never
// collide; 0 stays 0.
uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float hashUnit(int x, int y, uint32_t seed) {
    // y is hashed with the seed before x joins in, so (x, y) and (y, x) are not treated alike.
    // Negative coordinates simply wrap to unsigned.
    uint32_t h = hash32(static_cast<uint32_t>(x) * 0x8da6b343u ^ hash32(static_cast<uint32_t>(y) + seed * 0x9e3779b9u));
    // Only the top 24 bits are kept: a float holds them exactly, so the result cannot round up to
    // 1.
    return static_cast<float>(h >> 8) / 16777216.0f;
}

float valueNoise(float x, float y, uint32_t seed, int period) {
    int ix = floorInt(x), iy = floorInt(y);
    float fx = static_cast<float>(ix), fy = static_cast<float>(iy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // The remainder of a negative number is negative, hence the second step: with period 4, -1
    // gives -1, then 3.
    auto wrap = [period](int i) { return period > 0 ? ((i % period) + period) % period : i; };
    int x0 = wrap(ix), x1 = wrap(ix + 1), y0 = wrap(iy), y1 = wrap(iy + 1);
    float a = hashUnit(x0, y0, seed), b = hashUnit(x1, y0, seed);
    float c = hashUnit(x0, y1, seed), d = hashUnit(x1, y1, seed);
    return mixf(mixf(a, b, tx), mixf(c, d, tx), ty);
}

// Each octave doubles the frequency and halves the weight. The period doubles with the
// coordinates, so every octave still repeats over the same stretch. Dividing by the total restores
// the range (three octaves weigh 0.875); octaves must be at least 1, or this is 0 / 0.
float fractalNoise(float x, float y, uint32_t seed, int octaves, int period) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += valueNoise(x, y, seed + static_cast<uint32_t>(o) * 101u, period) * weight;
        total += weight;
        x *= 2;
        y *= 2;
        if (period > 0) period *= 2;
        weight *= 0.5f;
    }
    return sum / total;
}

NoiseTile::NoiseTile(int size_, uint32_t seed, int octaves, int cells) : size(size_), mask(size_ - 1) {
    value.resize(static_cast<size_t>(size) * size);
    // Column `size` would land on lattice cell `cells`, which is the period, so the tile's last
    // column runs on into its first. With size 256 and cells 8, the step is 1/32.
    const float step = static_cast<float>(cells) / static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            value[static_cast<size_t>(y) * size + x] =
                fractalNoise(static_cast<float>(x) * step, static_cast<float>(y) * step, seed, octaves, cells);
}

PixelRange pixelRange(const Space& s, Box b, float soft, int width, int height) {
    // Room for the blurred edge plus a pixel for rounding. A box wholly off the canvas ends with
    // x1 <= x0 or y1 <= y0, so callers' loops do nothing.
    float pad = std::max(soft, 1.0f) + 1;
    PixelRange r;
    r.x0 = std::max(0, static_cast<int>(std::floor(s.cx + b.x0 * s.unit - pad)));
    r.y0 = std::max(0, static_cast<int>(std::floor(s.cy + b.y0 * s.unit - pad)));
    r.x1 = std::min(width, static_cast<int>(std::ceil(s.cx + b.x1 * s.unit + pad)));
    r.y1 = std::min(height, static_cast<int>(std::ceil(s.cy + b.y1 * s.unit + pad)));
    return r;
}

Canvas Canvas::enlarged(int factor) const {
    Canvas big(width * factor, height * factor);
    const float inv = 1.0f / static_cast<float>(factor);
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x) {
            // Edge pixels reach past the canvas; clamping keeps an opaque image opaque to its border.
            float sx = std::clamp((static_cast<float>(x) + 0.5f) * inv, 0.5f, static_cast<float>(width) - 0.5f);
            float sy = std::clamp((static_cast<float>(y) + 0.5f) * inv, 0.5f, static_cast<float>(height) - 0.5f);
            Rgba v = sample(sx, sy);
            float* d = &big.rgba[(static_cast<size_t>(y) * big.width + x) * 4];
            d[0] = v.r;
            d[1] = v.g;
            d[2] = v.b;
            d[3] = v.a;
        }
    return big;
}

// Neighbours off the canvas add nothing and the weights are not scaled up to make good, so the
// result fades to transparent across the border.
Rgba Canvas::sampleAtEdge(int x0, int y0, float tx, float ty) const {
    Rgba out;
    auto add = [&](int x, int y, float w) {
        if (x < 0 || y < 0 || x >= width || y >= height || w <= 0) return;
        const float* s = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        out.r += s[0] * w;
        out.g += s[1] * w;
        out.b += s[2] * w;
        out.a += s[3] * w;
    };
    add(x0, y0, (1 - tx) * (1 - ty));
    add(x0 + 1, y0, tx * (1 - ty));
    add(x0, y0 + 1, (1 - tx) * ty);
    add(x0 + 1, y0 + 1, tx * ty);
    return out;
}

namespace {

uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Clear pixels take the colour of the nearest coarser level of a pyramid of averages that has any paint
// there: cheap, and the borrowed colour only ever shows through filtering at the edges.
void bleedColourIntoClearPixels(const Canvas& c, Image& img) {
    struct Level {
        int w, h;
        std::vector<float> rgba;  // premultiplied sums scaled to averages
    };
    std::vector<Level> levels;
    const std::vector<float>* below = &c.rgba;
    int bw = c.width, bh = c.height;
    while (bw > 1 || bh > 1) {
        // Halving rounds up so that an odd last column or row still has a parent: 5 becomes 3,
        // then 2, then 1.
        Level l{std::max(1, (bw + 1) / 2), std::max(1, (bh + 1) / 2), {}};
        l.rgba.assign(static_cast<size_t>(l.w) * l.h * 4, 0.0f);
        for (int y = 0; y < l.h; ++y)
            for (int x = 0; x < l.w; ++x) {
                float* d = &l.rgba[(static_cast<size_t>(y) * l.w + x) * 4];
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        // On an odd size the last column or row is read twice instead of running
                        // past the end.
                        int sx = std::min(2 * x + dx, bw - 1), sy = std::min(2 * y + dy, bh - 1);
                        const float* s = &(*below)[(static_cast<size_t>(sy) * bw + sx) * 4];
                        for (int k = 0; k < 4; ++k) d[k] += s[k] * 0.25f;
                    }
            }
        levels.push_back(std::move(l));
        // push_back may move the levels, so the pointer is taken afresh after each one.
        below = &levels.back().rgba;
        bw = levels.back().w;
        bh = levels.back().h;
    }
    // From the top down, a level's clear pixels copy their parent, which is already filled.
    for (int k = static_cast<int>(levels.size()) - 2; k >= 0; --k) {
        Level& l = levels[static_cast<size_t>(k)];
        const Level& up = levels[static_cast<size_t>(k) + 1];
        for (int y = 0; y < l.h; ++y)
            for (int x = 0; x < l.w; ++x) {
                float* d = &l.rgba[(static_cast<size_t>(y) * l.w + x) * 4];
                if (d[3] > 0) continue;
                const float* s = &up.rgba[(static_cast<size_t>(y / 2) * up.w + x / 2) * 4];
                for (int i = 0; i < 4; ++i) d[i] = s[i];
            }
    }
    if (levels.empty()) return;
    const Level& first = levels.front();
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t* d = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            if (d[3] != 0) continue;
            const float* s = &first.rgba[(static_cast<size_t>(y / 2) * first.w + x / 2) * 4];
            // Still no alpha here means the whole canvas was clear; the pixel stays black, and the
            // division below is avoided.
            if (s[3] <= 0) continue;
            float inv = 1 / s[3];
            d[0] = toByte(s[0] * inv);
            d[1] = toByte(s[1] * inv);
            d[2] = toByte(s[2] * inv);
        }
}

}  // namespace

Image Canvas::toImage() const {
    Image img;
    img.width = width;
    img.height = height;
    img.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < static_cast<size_t>(height) * width; ++i) {
        const float* s = &rgba[i * 4];
        uint8_t* d = &img.rgba[i * 4];
        // Alpha this small would round to 0 anyway, and leaving early avoids dividing by zero.
        if (s[3] < 0.5f / 255.0f) {
            d[0] = d[1] = d[2] = d[3] = 0;
            continue;
        }
        // At full alpha, premultiplied and straight colour are the same, so no division is needed.
        if (s[3] >= 1.0f) {
            d[0] = toByte(s[0]);
            d[1] = toByte(s[1]);
            d[2] = toByte(s[2]);
            d[3] = 255;
            continue;
        }
        float a = s[3];
        d[3] = toByte(a);
        float inv = 1 / a;
        d[0] = toByte(s[0] * inv);
        d[1] = toByte(s[1] * inv);
        d[2] = toByte(s[2] * inv);
    }
    return img;
}

Image Canvas::toImageBleeding() const {
    Image img = toImage();
    bleedColourIntoClearPixels(*this, img);
    return img;
}

Image Canvas::toImage(Rgba clear) const {
    Image img = toImage();
    const uint8_t r = toByte(clear.r), g = toByte(clear.g), b = toByte(clear.b);
    for (size_t i = 0; i < img.rgba.size(); i += 4)
        if (img.rgba[i + 3] == 0) {
            img.rgba[i] = r;
            img.rgba[i + 1] = g;
            img.rgba[i + 2] = b;
        }
    return img;
}

Image solidImage(int width, int height, Rgba colour) {
    Image img;
    img.width = width;
    img.height = height;
    img.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        img.rgba[i * 4 + 0] = toByte(colour.r);
        img.rgba[i * 4 + 1] = toByte(colour.g);
        img.rgba[i * 4 + 2] = toByte(colour.b);
        img.rgba[i * 4 + 3] = toByte(colour.a);
    }
    return img;
}

}  // namespace crown::art
