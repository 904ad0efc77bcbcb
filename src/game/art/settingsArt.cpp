#include "game/art/settingsArt.h"

#include <cmath>

namespace crown::art {
namespace {

constexpr int teeth = 8;
constexpr float wheelRadius = 0.6f;
constexpr float toothLength = 0.2f;
constexpr float toothHalfWidth = 0.13f;
constexpr float holeRadius = 0.24f;

// The cog's outline: the wheel with its teeth, the axle hole cut out.
float cog(P p) {
    const float angle = fastAtan2(p.y, p.x);
    const float step = 2 * pi / teeth;
    // Fold every tooth onto the one along +x.
    const float nearest = std::round(angle / step) * step;
    const float c = std::cos(-nearest), s = std::sin(-nearest);
    const P folded{p.x * c - p.y * s, p.x * s + p.y * c};
    const float tooth =
        sdBox(folded, {wheelRadius + toothLength / 2, 0}, {toothLength / 2 + 0.04f, toothHalfWidth}, 0.04f);
    const float wheel = sdCircle(p, {0, 0}, wheelRadius);
    return opCut(opUnion(wheel, tooth), sdCircle(p, {0, 0}, holeRadius));
}

}  // namespace

Image makeGearIcon() {
    Canvas c(gearIconSize, gearIconSize);
    const Space s{gearIconSize / 2.0f, gearIconSize / 2.0f, gearIconSize / 2.0f};
    const Box whole{-1, -1, 1, 1};
    // A soft shadow below and to the right, then a dark rim, then the iron lit from the upper left.
    c.fill(
        s, whole,
        [](P p) {
            return cog(p - P{0.05f, 0.07f});
        },
        rgb(0, 0, 0, 0.5f), 6);
    c.fill(
        s, whole, [](P p) { return cog(p) - 0.035f; }, rgb(0.1f, 0.07f, 0.05f));
    c.fill(s, whole, cog, [](P p) {
        const float light = std::clamp(0.62f - 0.42f * (p.x + p.y), 0.15f, 1.0f);
        return mix(rgb(0.42f, 0.44f, 0.48f), rgb(0.93f, 0.94f, 0.96f), light);
    });
    // A raised ring round the hub.
    c.fill(
        s, whole,
        [](P p) {
            return opStroke(sdCircle(p, {0, 0}, 0.38f), 0.035f);
        },
        [](P p) { return rgb(1, 0.86f, 0.45f, 0.55f + 0.35f * std::clamp(-(p.x + p.y), 0.0f, 1.0f)); });
    return c.toImage();
}

}  // namespace crown::art
