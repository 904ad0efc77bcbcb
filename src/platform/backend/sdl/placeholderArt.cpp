#include "platform/backend/sdl/placeholderArt.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math/vec.h"
#include "platform/render/textureLibrary.h"

namespace crown {
namespace {

constexpr int discPixels = 128;
constexpr int sheetTilePixels = 64;
constexpr int sheetTiles = 6;
constexpr int groundPixels = 256;
// Each frame of a heading sheet covers ten degrees; frame k is drawn at its middle, 10k - 5 degrees.
constexpr float degreesPerFrame = 10;

struct Rgb {
    float r, g, b;
};

// Player bases are tinted white when unselected, so their texture carries the side colour; the other sides'
// materials carry it, so their textures are light and only add the shading.
constexpr Rgb playerBlue{0.24f, 0.48f, 0.95f};
constexpr Rgb lightFace{0.97f, 0.97f, 0.97f};

uint8_t byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

Image blank(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    return img;
}

void put(Image& img, int x, int y, Rgb c, float a) {
    uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
    p[0] = byte(c.r);
    p[1] = byte(c.g);
    p[2] = byte(c.b);
    p[3] = byte(a);
}

Rgb shade(Rgb c, float f) {
    return {c.r * f, c.g * f, c.b * f};
}

// Soft coverage of a band |d - edge| < half, one pixel of smoothing.
float band(float d, float centre, float half, float pixel) {
    return std::clamp((half - std::fabs(d - centre)) / pixel + 0.5f, 0.0f, 1.0f);
}

Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A base seen from above: face, a dark rim thickening with the fortification, one inner ring per extra level,
// and a light landing ring for aerial bases. Fully opaque: the disc mesh cuts the circle.
Image baseDisc(Rgb face, bool aerial, int fortification) {
    Image img = blank(discPixels, discPixels);
    const float pixel = 1.0f / discPixels;
    const float rim = 0.035f + 0.02f * static_cast<float>(fortification);
    for (int y = 0; y < discPixels; ++y) {
        for (int x = 0; x < discPixels; ++x) {
            float dx = (static_cast<float>(x) + 0.5f) * pixel - 0.5f,
                  dy = (static_cast<float>(y) + 0.5f) * pixel - 0.5f;
            float d = std::sqrt(dx * dx + dy * dy);
            // A gentle dome: lighter in the middle.
            Rgb c = shade(face, 1.0f - 0.12f * std::min(1.0f, d / 0.5f));
            for (int ring = 1; ring < fortification; ++ring)
                c = mix(c, shade(face, 0.72f), band(d, 0.5f - rim - 0.035f * static_cast<float>(ring), 0.008f, pixel));
            if (aerial) c = mix(c, mix(face, Rgb{1, 1, 1}, 0.55f), band(d, 0.2f, 0.03f, pixel));
            c = mix(c, shade(face, 0.55f), std::clamp((d - (0.5f - rim)) / pixel + 0.5f, 0.0f, 1.0f));
            put(img, x, y, c, 1);
        }
    }
    return img;
}

// A heading sheet of 6 x 6 frames, left to right and top to bottom, each an arrow head pointing along its
// frame's yaw (0 up the screen, turning clockwise). Aerial columns get a slimmer, winged head.
Image headingSheet(bool aerial) {
    const int size = sheetTilePixels * sheetTiles;
    Image img = blank(size, size);
    const float pixel = 1.0f / sheetTilePixels;
    for (int frame = 0; frame < sheetTiles * sheetTiles; ++frame) {
        float yaw = (static_cast<float>(frame) * degreesPerFrame - degreesPerFrame / 2) * degToRad;
        float fx = std::sin(yaw), fy = std::cos(yaw);  // heading with y up
        int tx = frame % sheetTiles, ty = frame / sheetTiles;
        for (int py = 0; py < sheetTilePixels; ++py) {
            for (int px = 0; px < sheetTilePixels; ++px) {
                float x = (static_cast<float>(px) + 0.5f) * pixel - 0.5f;
                float y = 0.5f - (static_cast<float>(py) + 0.5f) * pixel;
                // Into the frame's own axes: a along the heading, b across it.
                float a = x * fx + y * fy, b = x * fy - y * fx;
                // A head from a = -0.36 (back) to a = 0.44 (tip), narrowing towards the tip; aerial heads are
                // wider with a deeper notch at the back, like wings.
                float width = aerial ? 0.3f : 0.21f;
                float t = (0.44f - a) / 0.8f;
                float half = width * t;
                float notch = (aerial ? 0.24f : 0.08f) * std::max(0.0f, 1 - std::fabs(b) / width);
                float inside =
                    std::min({(half - std::fabs(b)) / pixel, (0.44f - a) / pixel, (a + 0.36f - notch) / pixel});
                float fill = std::clamp(inside - 2.0f, 0.0f, 1.0f);
                float outline = std::clamp(inside + 0.5f, 0.0f, 1.0f);
                if (outline <= 0) continue;
                Rgb c = mix(Rgb{0.1f, 0.1f, 0.12f}, Rgb{1, 1, 1}, fill);
                put(img, tx * sheetTilePixels + px, ty * sheetTilePixels + py, c, std::max(fill, outline * 0.9f));
            }
        }
    }
    return img;
}

// A filled circle with a thin dark edge, for the selected-units bubble.
Image bubble() {
    Image img = blank(64, 64);
    const float pixel = 1.0f / 64;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            float dx = (static_cast<float>(x) + 0.5f) * pixel - 0.5f,
                  dy = (static_cast<float>(y) + 0.5f) * pixel - 0.5f;
            float d = std::sqrt(dx * dx + dy * dy);
            Rgb c = mix(Rgb{1, 1, 1}, Rgb{0.2f, 0.2f, 0.25f}, std::clamp((d - 0.44f) / pixel + 0.5f, 0.0f, 1.0f));
            put(img, x, y, c, 1);
        }
    }
    return img;
}

// A ring with a clear middle, tinted by its material.
Image ring() {
    Image img = blank(discPixels, discPixels);
    const float pixel = 1.0f / discPixels;
    for (int y = 0; y < discPixels; ++y) {
        for (int x = 0; x < discPixels; ++x) {
            float dx = (static_cast<float>(x) + 0.5f) * pixel - 0.5f,
                  dy = (static_cast<float>(y) + 0.5f) * pixel - 0.5f;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = band(d, 0.44f, 0.045f, pixel);
            float glow = 0.35f * std::clamp(1 - std::fabs(d - 0.44f) / 0.09f, 0.0f, 1.0f);
            put(img, x, y, Rgb{1, 1, 1}, std::max(a, glow));
        }
    }
    return img;
}

// Light, gently mottled ground that the ground material tints.
Image ground() {
    Image img = blank(groundPixels, groundPixels);
    auto hash = [](int x, int y) {
        uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    };
    // Value noise that wraps at the texture's edge, so the ground tiles without seams.
    auto noise = [&](float x, float y, int cells) {
        float cx = x * static_cast<float>(cells), cy = y * static_cast<float>(cells);
        int x0 = static_cast<int>(std::floor(cx)), y0 = static_cast<int>(std::floor(cy));
        float fx = cx - static_cast<float>(x0), fy = cy - static_cast<float>(y0);
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        auto at = [&](int i, int j) { return hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells); };
        float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
        float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
        return top + (bottom - top) * fy;
    };
    for (int y = 0; y < groundPixels; ++y) {
        for (int x = 0; x < groundPixels; ++x) {
            float u = static_cast<float>(x) / groundPixels, v = static_cast<float>(y) / groundPixels;
            float n = 0.6f * noise(u, v, 8) + 0.4f * noise(u, v, 32);
            float f = 0.9f + 0.1f * n;
            put(img, x, y, Rgb{f, f * 1.01f, f * 0.98f}, 1);
        }
    }
    return img;
}

// Every name this file can stand in for, with its generator.
std::vector<std::pair<std::string, TextureLibrary::Generator>> placeholders() {
    std::vector<std::pair<std::string, TextureLibrary::Generator>> out;
    for (const char* side : {"player", "enemy", "outlander", "neutral"}) {
        const Rgb face = std::string(side) == "player" ? playerBlue : lightFace;
        for (int fortification = 1; fortification <= 3; ++fortification) {
            for (bool aerial : {false, true}) {
                std::string name =
                    std::string("base_") + side + (aerial ? "_aerial_f" : "_ground_f") + std::to_string(fortification);
                out.emplace_back(name, [=] { return baseDisc(face, aerial, fortification); });
            }
        }
    }
    out.emplace_back("troop_ground_sheet", [] { return headingSheet(false); });
    out.emplace_back("troop_aerial_sheet", [] { return headingSheet(true); });
    out.emplace_back("selected_unit_bubble", bubble);
    out.emplace_back("selection_ring", ring);
    out.emplace_back("campaign_ground", ground);
    return out;
}

}  // namespace

void registerPlaceholderArt() {
    TextureLibrary& library = TextureLibrary::instance();
    for (auto& [name, generator] : placeholders())
        if (!library.has(name)) library.add(name, std::move(generator));
}

Image placeholderTexture(std::string_view name) {
    for (auto& [known, generator] : placeholders())
        if (known == name) return generator();
    return {};
}

}  // namespace crown
