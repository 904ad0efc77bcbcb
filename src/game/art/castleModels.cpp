// The castle parts: boxes, many-sided towers and cones of stone, their faces split into courses of blocks a
// shade apart so the masonry reads from the battle camera without a texture. Every face is flat-shaded (its own
// vertices), which keeps the blocks' edges crisp.
#include "game/art/castleModels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/math/vec.h"

namespace crown::art {
namespace {

struct Rgb {
    uint8_t r, g, b;
};
// Stone and wood keep their colour; cloth (roofs, banners, flags) is white or grey and fully tinted by the side.
constexpr Rgb stone{150, 145, 134}, darkStone{108, 104, 97}, lightStone{170, 164, 150}, wood{116, 78, 44},
    darkWood{70, 46, 28}, iron{62, 62, 66}, slit{34, 30, 30}, cloth{240, 240, 240}, roofCloth{200, 200, 200},
    gold{222, 182, 70};

uint32_t mix(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}
// A number in [0, 1) fixed by its seeds: the same model comes out every run.
float noise(uint32_t a, uint32_t b, uint32_t c = 0) {
    return static_cast<float>(mix(mix(a, b), c) & 0xFFFFu) / 65536.0f;
}

Rgb shade(Rgb c, float f) {
    auto ch = [f](uint8_t v) { return static_cast<uint8_t>(std::clamp(static_cast<float>(v) * f, 0.0f, 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

Vec3 yawed(float degrees, Vec3 v) {
    return Quat::euler(0, degrees, 0) * v;
}

class Maker {
public:
    Maker() { model.boneCount = 1; }
    SkinnedModel model;

    // A flat four-cornered face; the renderer lights either side, so the winding does not matter.
    void quad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Rgb c, bool tinted) {
        const Vec3 n = cross(p1 - p0, p3 - p0).normalized();
        const uint16_t a = vertex(p0, n, c, tinted), b = vertex(p1, n, c, tinted), d = vertex(p2, n, c, tinted),
                       e = vertex(p3, n, c, tinted);
        triangle(a, b, d);
        triangle(a, d, e);
    }
    void triangle(Vec3 p0, Vec3 p1, Vec3 p2, Rgb c, bool tinted) {
        const Vec3 n = cross(p1 - p0, p2 - p0).normalized();
        triangle(vertex(p0, n, c, tinted), vertex(p1, n, c, tinted), vertex(p2, n, c, tinted));
    }

    // The face origin + s u + t v (s, t in [0, 1]) laid in courses of blocks about `blockWidth` by `course`,
    // every other course shifted by half a block, each block a shade lighter or darker than the next.
    void stones(Vec3 origin, Vec3 u, Vec3 v, Rgb c, float blockWidth = 0.95f, float course = 0.48f) {
        const int rows = std::max(1, static_cast<int>(std::lround(v.length() / course)));
        const int cols = std::max(1, static_cast<int>(std::lround(u.length() / blockWidth)));
        const uint32_t seed = ++faces;
        for (int row = 0; row < rows; ++row) {
            const float t0 = static_cast<float>(row) / static_cast<float>(rows);
            const float t1 = static_cast<float>(row + 1) / static_cast<float>(rows);
            const float shift = (row % 2) && cols > 1 ? 0.5f : 0.0f;
            for (int col = 0; col <= cols; ++col) {
                const float s0 = std::max(0.0f, (static_cast<float>(col) - shift) / static_cast<float>(cols));
                const float s1 = std::min(1.0f, (static_cast<float>(col) + 1 - shift) / static_cast<float>(cols));
                if (s1 <= s0) continue;
                const float f = 0.86f + 0.26f * noise(seed, static_cast<uint32_t>(row), static_cast<uint32_t>(col));
                quad(origin + u * s0 + v * t0, origin + u * s1 + v * t0, origin + u * s1 + v * t1,
                     origin + u * s0 + v * t1, shade(c, f), false);
            }
        }
    }

    // A box with half extents along its own axes, turned by `turn`. Stone boxes are laid in
    // blocks on every face; others are plain.
    void box(Vec3 centre, Vec3 half, Rgb c, bool tinted, bool masonry = false, Quat turn = Quat::identity()) {
        const Vec3 axes[3] = {turn * Vec3::right(), turn * Vec3::up(), turn * Vec3::forward()};
        const float size[3] = {half.x, half.y, half.z};
        for (int a = 0; a < 3; ++a)
            for (float sign : {-1.0f, 1.0f}) {
                const Vec3 n = axes[a] * sign;
                // Side faces run their first edge level, so the courses lie flat.
                const int ia = a == 1 ? (a + 1) % 3 : (a == 0 ? 2 : 0);
                const int ib = 3 - a - ia;
                const Vec3 u = axes[ia] * size[ia], v = axes[ib] * size[ib];
                const Vec3 corner = centre + n * size[a] - u - v;
                if (masonry)
                    stones(corner, u * 2, v * 2, c);
                else
                    quad(corner, corner + u * 2, corner + u * 2 + v * 2, corner + v * 2, c, tinted);
            }
    }

    // An upright many-sided drum from y0 to y1 around `base` (its y ignored), capped on top.
    void drum(Vec3 base, float radius, float y0, float y1, int sides, Rgb c, bool masonry, float course = 0.48f) {
        for (int i = 0; i < sides; ++i) {
            const Vec3 a = ring(base, radius, i, sides, y0), b = ring(base, radius, i + 1, sides, y0);
            const Vec3 up{0, y1 - y0, 0};
            if (masonry)
                stones(a, b - a, up, c, 0.95f, course);
            else
                quad(a, b, b + up, a + up, c, false);
        }
        const Vec3 top{base.x, y1, base.z};
        for (int i = 0; i < sides; ++i)
            triangle(top, ring(base, radius, i, sides, y1), ring(base, radius, i + 1, sides, y1), shade(c, 0.9f),
                     false);
    }

    // A pointed roof: a cone of `sides` flat facets from the ring at y0 to the tip above it.
    void cone(Vec3 base, float radius, float y0, float height, int sides, Rgb c, bool tinted, float turn = 0) {
        const Vec3 tip{base.x, y0 + height, base.z};
        for (int i = 0; i < sides; ++i)
            triangle(ring(base, radius, i, sides, y0, turn), ring(base, radius, i + 1, sides, y0, turn), tip,
                     i % 2 ? c : shade(c, 0.93f), tinted);
    }

    // Merlons around a round top: `count` blocks standing on the ring at y.
    void roundBattlements(Vec3 base, float radius, float y, int count, float height, Rgb c) {
        const float width = 2 * pi * radius / static_cast<float>(count) * 0.55f;
        for (int i = 0; i < count; ++i) {
            const float angle = 360.0f * static_cast<float>(i) / static_cast<float>(count);
            const Vec3 out = yawed(angle, Vec3::forward());
            box({base.x + out.x * radius, y + height / 2, base.z + out.z * radius}, {width / 2, height / 2, 0.2f}, c,
                false, true, Quat::euler(0, angle, 0));
        }
    }

    // A parapet along the straight edge from `a` to `b` (both at the wall's top): a low rim and merlons on it.
    void battlements(Vec3 a, Vec3 b, float depth, Rgb c) {
        const Vec3 along = b - a;
        const float length = along.length();
        const float yaw = std::atan2(along.x, along.z) / degToRad - 90;
        const Quat turn = Quat::euler(0, yaw, 0);
        const Vec3 mid = (a + b) * 0.5f;
        box(mid + Vec3{0, 0.2f, 0}, {length / 2, 0.2f, depth / 2}, c, false, true, turn);
        const int count = std::max(2, static_cast<int>(length / 1.15f));
        const float pitch = length / static_cast<float>(count);
        for (int i = 0; i < count; ++i) {
            const Vec3 at = a + along.normalized() * (pitch * (static_cast<float>(i) + 0.5f));
            box(at + Vec3{0, 0.4f + 0.3f, 0}, {pitch * 0.3f, 0.3f, depth / 2}, c, false, true, turn);
        }
    }

    // A banner hung flat against a face at `top` (its upper middle), `normal` pointing out of the face: a rod,
    // the cloth in the side's colour with a swallowtail, and a gold stripe.
    void banner(Vec3 top, Vec3 normal, float width, float length) {
        const Vec3 across = cross(Vec3::up(), normal).normalized() * (width / 2);
        const Vec3 front = top + normal * 0.06f;
        box(top + normal * 0.1f, {width * 0.6f, 0.05f, 0.05f}, darkWood, false, false, Quat::lookRotation(normal));
        const Vec3 body{0, -length * 0.8f, 0}, tail{0, -length, 0};
        quad(front - across, front + across, front + across + body, front - across + body, cloth, true);
        for (float side : {-1.0f, 1.0f})
            triangle(front + across * side + body, front + across * side + tail, front + body, cloth, true);
        const Vec3 stripe = front + normal * 0.01f + Vec3{0, -length * 0.25f, 0};
        quad(stripe - across * 0.8f, stripe + across * 0.8f, stripe + across * 0.8f + Vec3{0, -0.12f, 0},
             stripe - across * 0.8f + Vec3{0, -0.12f, 0}, gold, false);
    }

    // A pole standing at `foot` with a flag in the side's colour flying towards +x.
    void flag(Vec3 foot, float pole, Vec2 size) {
        box(foot + Vec3{0, pole / 2, 0}, {0.05f, pole / 2, 0.05f}, darkWood, false);
        const Vec3 top = foot + Vec3{0.05f, pole - 0.05f, 0};
        const Vec3 x{size.x, 0, 0}, y{0, -size.y, 0};
        quad(top, top + x + Vec3{0, -0.08f, 0}, top + x + y + Vec3{0, 0.08f, 0}, top + y, cloth, true);
        box(foot + Vec3{0, pole + 0.06f, 0}, {0.08f, 0.08f, 0.08f}, gold, false);
    }

    // A dark arrow slit on a face: `at` its middle, `normal` out of the face.
    void window(Vec3 at, Vec3 normal, float width, float height) {
        const Vec3 across = cross(Vec3::up(), normal).normalized() * (width / 2);
        const Vec3 p = at + normal * 0.02f, up{0, height / 2, 0};
        quad(p - across - up, p + across - up, p + across + up, p - across + up, slit, false);
    }

private:
    uint32_t faces = 0;

    static Vec3 ring(Vec3 base, float radius, int i, int sides, float y, float turn = 0) {
        const float t = 2 * pi * static_cast<float>(i % sides) / static_cast<float>(sides) + turn;
        return {base.x + std::cos(t) * radius, y, base.z + std::sin(t) * radius};
    }
    uint16_t vertex(Vec3 p, Vec3 n, Rgb c, bool tinted) {
        SkinnedVertex v{};
        v.position = {p.x, p.y, p.z};
        v.normal = {n.x, n.y, n.z};
        v.color = {c.r, c.g, c.b, static_cast<uint8_t>(tinted ? 255 : 0)};
        v.bones = {0, 0, 0, 0};
        v.weights = {255, 0, 0, 0};
        model.vertices.push_back(v);
        return static_cast<uint16_t>(model.vertices.size() - 1);
    }
    void triangle(uint16_t a, uint16_t b, uint16_t c) { model.indices.insert(model.indices.end(), {a, b, c}); }
};

void wall(Maker& m) {
    constexpr float half = 4, height = 4.5f, thick = 0.8f;
    m.box({0, 0.35f, 0}, {half, 0.35f, thick + 0.15f}, darkStone, false, true);
    m.box({0, height / 2 + 0.35f, 0}, {half, height / 2 - 0.35f, thick}, stone, false, true);
    for (float side : {-1.0f, 1.0f})
        m.battlements({-half, height, side * (thick - 0.2f)}, {half, height, side * (thick - 0.2f)}, 0.4f, lightStone);
    // Both faces wear the side's banner: the own castle is mostly seen from behind, the enemy's from the front.
    for (float out : {-1.0f, 1.0f}) {
        m.banner({0, height - 0.3f, out * thick}, Vec3::forward() * out, 1.4f, 2.4f);
        for (float x : {-2.6f, 2.6f}) m.window({x, 2.8f, out * thick}, Vec3::forward() * out, 0.18f, 0.8f);
    }
}

void tower(Maker& m) {
    constexpr float radius = 2, height = 7;
    const Vec3 at{0, 0, 0};
    m.drum(at, radius + 0.2f, 0, 0.7f, 16, darkStone, true, 0.35f);
    m.drum(at, radius, 0.7f, height - 0.4f, 16, stone, true);
    m.drum(at, radius + 0.3f, height - 0.4f, height + 0.1f, 16, lightStone, true, 0.5f);
    m.roundBattlements(at, radius + 0.15f, height + 0.1f, 12, 0.6f, lightStone);
    m.cone(at, radius + 0.1f, height + 0.3f, 3.4f, 16, roofCloth, true);
    m.flag({0, height + 3.5f, 0}, 1.6f, {1.1f, 0.65f});
    for (float out : {-1.0f, 1.0f})
        for (float y : {2.6f, 4.8f}) m.window({0, y, out * (radius - 0.02f)}, Vec3::forward() * out, 0.2f, 0.9f);
}

// The door in the face at z = `face` looking along `out` (+1 or -1 in z): planks under a round arch, iron bands,
// and a ring of arch stones.
void archedDoor(Maker& m, float face, float out, float width, float spring) {
    const float r = width / 2;
    const float z = face + 0.03f * out;
    constexpr int arcSteps = 10;
    // The opening is convex (a rectangle under a half circle), so a fan from inside it covers it.
    const Vec3 centre{0, spring * 0.7f, z};
    auto edge = [&](int k) {
        if (k == 0) return Vec3{-r, 0, z};
        if (k == 1) return Vec3{r, 0, z};
        const float a = pi * static_cast<float>(k - 2) / arcSteps;
        return Vec3{std::cos(a) * r, spring + std::sin(a) * r, z};
    };
    const int points = arcSteps + 3;
    for (int k = 0; k < points; ++k) {
        const Vec3 a = edge(k), b = edge((k + 1) % points);
        m.triangle(centre, a, b, wood, false);
    }
    // Plank seams and the iron bands, just in front of the wood.
    for (int i = -2; i <= 2; ++i) {
        const float x = static_cast<float>(i) * r / 3;
        const float top = spring + std::sqrt(std::max(0.0f, r * r - x * x)) - 0.05f;
        m.box({x, top / 2, z + 0.01f * out}, {0.025f, top / 2, 0.01f}, darkWood, false);
    }
    for (float y : {0.6f, spring - 0.3f}) m.box({0, y, z + 0.03f * out}, {r - 0.05f, 0.07f, 0.02f}, iron, false);
    m.box({r * 0.55f, spring * 0.55f, z + 0.06f * out}, {0.08f, 0.08f, 0.04f}, iron, false);
    for (int k = 0; k <= 8; ++k) {
        const float a = 180.0f * static_cast<float>(k) / 8;
        const float rad = a * degToRad;
        const float ring = r + 0.22f;
        m.box({std::cos(rad) * ring, spring + std::sin(rad) * ring, face + 0.08f * out}, {0.24f, 0.15f, 0.12f},
              lightStone, false, true, Quat::euler(0, 0, a - 90));
    }
    for (float side : {-1.0f, 1.0f})
        m.box({side * (r + 0.22f), spring / 2, face + 0.08f * out}, {0.2f, spring / 2, 0.12f}, lightStone, false, true);
}

void gate(Maker& m) {
    constexpr float half = 3.5f, height = 6, depth = 1.5f;
    m.box({0, 0.35f, 0}, {half + 0.1f, 0.35f, depth + 0.1f}, darkStone, false, true);
    m.box({0, height / 2 + 0.35f, 0}, {half, height / 2 - 0.35f, depth}, stone, false, true);
    m.battlements({-half, height, depth - 0.2f}, {half, height, depth - 0.2f}, 0.4f, lightStone);
    m.battlements({-half, height, -depth + 0.2f}, {half, height, -depth + 0.2f}, 0.4f, lightStone);
    for (float out : {-1.0f, 1.0f}) {
        archedDoor(m, out * depth, out, 2.6f, 2.4f);
        m.banner({0, height - 0.25f, out * depth}, Vec3::forward() * out, 1.5f, 1.6f);
    }
    // Two round turrets flank the front, each under its own roof.
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 at{side * half, 0, depth - 0.3f};
        m.drum(at, 1.15f, 0, 7.6f, 12, stone, true);
        m.drum(at, 1.35f, 7.6f, 8.0f, 12, lightStone, true, 0.4f);
        m.cone(at, 1.3f, 8.0f, 2.6f, 12, roofCloth, true);
        m.window({at.x, 4.5f, at.z + 1.14f}, Vec3::forward(), 0.18f, 0.8f);
    }
    m.flag({-half, 10.55f, depth - 0.3f}, 1.2f, {0.9f, 0.5f});
}

void keep(Maker& m) {
    constexpr float half = 3.5f, height = 9;
    m.box({0, 0.45f, 0}, {half + 0.3f, 0.45f, half + 0.3f}, darkStone, false, true);
    m.box({0, height / 2 + 0.45f, 0}, {half, height / 2 - 0.45f, half}, stone, false, true);
    const Vec3 corners[4] = {
        {-half, height, -half}, {half, height, -half}, {half, height, half}, {-half, height, half}};
    for (int i = 0; i < 4; ++i) {
        Vec3 a = corners[i], b = corners[(i + 1) % 4];
        const Vec3 in = Vec3{-(a.x + b.x), 0, -(a.z + b.z)}.normalized() * 0.2f;
        m.battlements(a + in, b + in, 0.4f, lightStone);
    }
    // A pyramid roof inside the battlements and a turret on each corner.
    m.cone({0, 0, 0}, half * 1.2f, height + 0.2f, 3.4f, 4, roofCloth, true, pi / 4);
    m.flag({0, height + 3.5f, 0}, 1.8f, {1.3f, 0.75f});
    for (const Vec3& c : corners) {
        const Vec3 at{c.x, 0, c.z};
        m.drum(at, 1.05f, 0.9f, height + 1.6f, 10, stone, true);
        m.drum(at, 1.25f, height + 1.6f, height + 2.0f, 10, lightStone, true, 0.4f);
        m.cone(at, 1.2f, height + 2.0f, 2.4f, 10, roofCloth, true);
    }
    for (float out : {-1.0f, 1.0f}) {
        for (float x : {-1.4f, 1.4f})
            for (float y : {3.2f, 6.2f}) m.window({x, y, out * half}, Vec3::forward() * out, 0.26f, 1.0f);
        m.banner({0, height - 0.6f, out * half}, Vec3::forward() * out, 1.7f, 3.0f);
    }
    // The keep's door, with steps to it.
    m.box({0, 1.35f, half + 0.02f}, {0.7f, 0.9f, 0.03f}, wood, false);
    m.box({0, 0.2f, half + 0.5f}, {1.0f, 0.2f, 0.5f}, darkStone, false, true);
}

void rubble(Maker& m) {
    m.cone({0, 0, 0}, 2.2f, 0, 0.5f, 9, darkStone, false);
    // Broken blocks tumbled on the heap, larger near the middle.
    for (uint32_t i = 0; i < 26; ++i) {
        const float angle = 360 * noise(i, 1), dist = 2.0f * std::sqrt(noise(i, 2));
        const float size = 0.22f + 0.28f * noise(i, 3) * (1 - dist / 2.6f);
        const Vec3 at = yawed(angle, {0, 0, dist});
        const float lift = 0.5f * (1 - dist / 2.2f);
        const Quat turn = Quat::euler(40 * noise(i, 4) - 20, 360 * noise(i, 5), 40 * noise(i, 6) - 20);
        const Rgb c = noise(i, 7) < 0.3f ? lightStone : noise(i, 7) < 0.8f ? stone : darkStone;
        m.box({at.x, lift + size * 0.5f, at.z}, {size * 1.3f, size * 0.7f, size}, c, false, false, turn);
    }
}

}  // namespace

std::string_view castleModelName(CastlePart part) {
    switch (part) {
        case CastlePart::wall:
            return "castle_wall";
        case CastlePart::tower:
            return "castle_tower";
        case CastlePart::gate:
            return "castle_gate";
        case CastlePart::keep:
            return "castle_keep";
        case CastlePart::rubble:
            return "castle_rubble";
    }
    return "castle_wall";
}

std::shared_ptr<const SkinnedModel> makeCastleModel(CastlePart part) {
    Maker m;
    switch (part) {
        case CastlePart::wall:
            wall(m);
            break;
        case CastlePart::tower:
            tower(m);
            break;
        case CastlePart::gate:
            gate(m);
            break;
        case CastlePart::keep:
            keep(m);
            break;
        case CastlePart::rubble:
            rubble(m);
            break;
    }
    return std::make_shared<SkinnedModel>(std::move(m.model));
}

void registerCastleModels() {
    for (CastlePart part : castleParts)
        ModelLibrary::instance().add(std::string(castleModelName(part)), makeCastleModel(part));
}

}  // namespace crown::art
