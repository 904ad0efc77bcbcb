#include "game/art/baseArt.h"

#include <array>
#include <memory>
#include <mutex>

namespace crown::art {
namespace {

// Radii in units of half the texture.
constexpr float discRadius = 0.90f;
constexpr float rimWidth = 0.035f;
constexpr float outerWallRadius = 0.73f;
constexpr float wallSpacing = 0.14f;
constexpr float wallHalfWidth = 0.034f;
constexpr float merlonDepth = 0.045f;
constexpr float merlonPitch = 0.125f;  // arc length from one merlon to the next
constexpr float bevelStart = 0.7f;
constexpr float turretRadius = 0.06f;
constexpr P emblemCentre{0, -0.6f};
constexpr float emblemRadius = 0.3f;

const Rgba stone = rgb(0.95f, 0.93f, 0.88f);

// One crenellated wall: a band with merlons on its outer side and round turrets.
struct Wall {
    float radius;
    float merlonStep;  // radians
    float turretStep;
};

Wall wallAt(int index) {
    float radius = outerWallRadius - wallSpacing * static_cast<float>(index);
    float merlons = std::floor(2 * pi * radius / merlonPitch + 0.5f);
    return {radius, 2 * pi / merlons, 2 * pi / static_cast<float>(8 - 2 * index)};
}

// In polar terms: "along" is the arc length from the nearest merlon or turret, close enough to straight
// for pieces this small.
float wallDistance(float r, float angle, const Wall& w) {
    float band = std::fabs(r - w.radius) - wallHalfWidth;
    if (band > merlonDepth + 0.03f) return band;
    float off = angle - roundf(angle / w.merlonStep) * w.merlonStep;
    P merlon{r - (w.radius + wallHalfWidth + merlonDepth * 0.5f), r * off};
    float d = opUnion(band, sdBox(merlon, {0, 0}, {merlonDepth * 0.5f + 0.012f, merlonPitch * 0.28f}, 0.006f));
    // Turrets start half a step from the gate at the top.
    float fromGate = angle + pi / 2 - w.turretStep * 0.5f;
    float toTurret = fromGate - roundf(fromGate / w.turretStep) * w.turretStep;
    return opUnion(d, len(P{r - w.radius, r * toTurret}) - turretRadius);
}

float wallsDistance(P p, const Wall* walls, int count) {
    float r = len(p);
    // Well inside or outside every wall the plain distance to the bands will do.
    float inside = walls[count - 1].radius - wallHalfWidth - turretRadius - r;
    float outside = r - (walls[0].radius + wallHalfWidth + merlonDepth + 0.01f);
    if (inside > 0.03f) return inside;
    if (outside > 0.03f) return outside;
    float angle = fastAtan2(p.y, p.x);
    float d = 1e9f;
    for (int i = 0; i < count; ++i) d = opUnion(d, wallDistance(r, angle, walls[i]));
    return d;
}

// A keep: a tower with three merlons, an arched door and a window slit. Emblem units: radius 1.
float keepDistance(P p) {
    float body = sdBox(p, {0, 0.16f}, {0.36f, 0.46f}, 0.02f);
    float parapet = sdBox(p, {0, -0.38f}, {0.5f, 0.16f}, 0.02f);
    float tower = opUnion(body, parapet);
    for (float gx : {-0.2f, 0.2f}) tower = opCut(tower, sdBox(p, {gx, -0.52f}, {0.085f, 0.1f}));
    float door = opUnion(sdBox(p, {0, 0.47f}, {0.13f, 0.17f}), sdCircle(p, {0, 0.3f}, 0.13f));
    float slit = sdBox(p, {0, -0.05f}, {0.045f, 0.12f}, 0.03f);
    return opCut(opCut(tower, door), slit);
}

// A pair of wings spread from a small round body.
float wingsDistance(P p) {
    P q{std::fabs(p.x), p.y};
    struct Feather {
        P from, to;
        float width;
    };
    constexpr std::array<Feather, 4> feathers{{
        {{0.12f, -0.02f}, {0.82f, -0.55f}, 0.12f},
        {{0.12f, 0.04f}, {0.86f, -0.22f}, 0.11f},
        {{0.12f, 0.1f}, {0.8f, 0.1f}, 0.1f},
        {{0.12f, 0.16f}, {0.62f, 0.38f}, 0.09f},
    }};
    float d = sdCircle(p, {0, 0.05f}, 0.2f);
    for (const Feather& f : feathers) d = opUnion(d, sdSegment(q, f.from, f.to, f.width));
    return d;
}

}  // namespace

Rgba sideColour(Side side) {
    switch (side) {
        case Side::player:
            return rgb(0.2f, 0.5f, 1.0f);
        case Side::enemy:
            return rgb(0.86f, 0.16f, 0.14f);
        case Side::outlander:
            return rgb(0.98f, 0.56f, 0.12f);
        case Side::neutral:
            break;
    }
    return rgb(0.62f, 0.62f, 0.62f);
}

const char* sideWord(Side side) {
    switch (side) {
        case Side::player:
            return "player";
        case Side::enemy:
            return "enemy";
        case Side::outlander:
            return "outlander";
        case Side::neutral:
            break;
    }
    return "neutral";
}

const char* kindWord(BaseKind kind) {
    return kind == BaseKind::aerial ? "aerial" : "ground";
}

namespace {

// The layers of a disc, bottom first; each gets its colour from the side when the disc is coloured.
enum Layer {
    discShadow,
    rim,
    body,
    wallShadow,
    wallStone,
    wallOutline,
    gateShadow,
    gateRim,
    gateFill,
    gateSymbol,
    layerCount
};

const Space discSpace{baseDiscSize / 2.0f, baseDiscSize / 2.0f, baseDiscSize / 2.0f};

LayerStack drawLayers(BaseKind kind, int walls) {
    const Space& s = discSpace;
    const Box all{-1, -1, 1, 1};
    LayerStack stack(baseDiscSize, baseDiscSize, layerCount);
    stack.add(
        discShadow, s, all,
        [](P p) {
            return sdCircle(p, {0, 0.03f}, discRadius);
        },
        9);
    stack.add(rim, s, all, [](P p) { return sdCircle(p, {0, 0}, discRadius); });
    stack.add(body, s, all, [](P p) { return sdCircle(p, {0, 0}, discRadius - rimWidth); });

    const std::array<Wall, 3> rings{wallAt(0), wallAt(1), wallAt(2)};
    const float reach = outerWallRadius + wallHalfWidth + merlonDepth + 0.02f;
    const Field wall(baseDiscSize, baseDiscSize, s, {-reach, -reach, reach, reach},
                     [&rings, walls](P p) { return wallsDistance(p, rings.data(), walls); });
    stack.add(wallShadow, wall, 4, 0, 0.025f * s.unit);
    stack.add(wallStone, wall);
    stack.addOutline(wallOutline, wall, 0.009f * s.unit);

    const float er = emblemRadius;
    const Box gate{emblemCentre.x - er - 0.05f, emblemCentre.y - er - 0.05f, emblemCentre.x + er + 0.05f,
                   emblemCentre.y + er + 0.08f};
    stack.add(
        gateShadow, s, gate,
        [er](P p) {
            return sdCircle(p, emblemCentre + P{0, 0.02f}, er + 0.02f);
        },
        4);
    stack.add(gateRim, s, gate, [er](P p) { return sdCircle(p, emblemCentre, er + 0.025f); });
    stack.add(gateFill, s, gate, [er](P p) { return sdCircle(p, emblemCentre, er - 0.01f); });
    const float inner = er * 0.8f;
    stack.add(gateSymbol, s, gate, [kind, inner](P p) {
        P q = (p - emblemCentre) / inner;
        return (kind == BaseKind::aerial ? wingsDistance(q) : keepDistance(q)) * inner;
    });
    return stack;
}

// The six shapes, each worked out the first time a disc needs it and let go once all four sides have
// been coloured from it.
class LayerCache {
public:
    Image colour(Side side, BaseKind kind, int walls) {
        std::lock_guard<std::mutex> lock(guard);
        Entry& e = entries[kind == BaseKind::aerial ? 1 : 0][walls - 1];
        if (!e.stack) e.stack = std::make_unique<LayerStack>(drawLayers(kind, walls));
        Image img = paint(*e.stack, side);
        e.made |= 1u << static_cast<unsigned>(side);
        if (e.made == 0xfu) e = Entry{};
        return img;
    }

private:
    struct Entry {
        std::unique_ptr<LayerStack> stack;
        unsigned made = 0;
    };
    std::mutex guard;
    std::array<std::array<Entry, 3>, 2> entries;

    static Image paint(const LayerStack& stack, Side side) {
        const Rgba colour = sideColour(side);
        const Rgba edge = shade(colour, 0.42f);
        const Rgba wall = mix(colour, stone, 0.62f);
        const Rgba gateRing = mix(stone, colour, 0.25f);
        const Rgba outline = shade(edge, 0.9f);
        const Rgba symbol = rgb(0.98f, 0.97f, 0.94f);
        Canvas c = stack.compose(discSpace, [&](int l, P p) {
            switch (l) {
                case discShadow:
                    return rgb(0, 0, 0, 0.45f);
                case rim:
                    return edge;
                case body: {
                    // Lit from above at the edge; the middle stays the plain side colour.
                    float r2 = dot(p, p);
                    if (r2 < bevelStart * bevelStart) return colour;
                    float r = std::sqrt(r2);
                    float bevel = smoothstep(bevelStart, discRadius - rimWidth, r);
                    return shade(colour, 1 - bevel * 0.22f * (p.y / std::max(r, 1e-3f)) - bevel * 0.06f);
                }
                case wallShadow:
                    return rgb(0, 0, 0, 0.28f);
                case wallStone:
                    return shade(wall, 1.0f - 0.1f * p.y);
                case wallOutline:
                    return outline;
                case gateShadow:
                    return rgb(0, 0, 0, 0.35f);
                case gateRim:
                    return gateRing;
                case gateFill:
                    return shade(edge, 1.25f - 0.6f * (p.y - emblemCentre.y));
                default:
                    return symbol;
            }
        });
        // Around the disc there is only its black shadow, so clear pixels are already the right colour.
        return c.toImage();
    }
};

}  // namespace

Image makeBaseDisc(Side side, BaseKind kind, int fortification) {
    static LayerCache cache;
    return cache.colour(side, kind, std::clamp(fortification, 1, 3));
}

}  // namespace crown::art
