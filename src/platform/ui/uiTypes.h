#pragma once
// Rectangles and placement frames of the interface. Screen rectangles are pixels with the origin at the bottom
// left and y up, like pointer positions.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/math/vec.h"

namespace crown {

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool empty() const { return width <= 0 || height <= 0; }
    // Edges count as inside, so a tap on the border of two touching buttons hits one of them.
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const ScreenRect&) const = default;

    // The overlap of two rectangles; zero-sized when they do not meet.
    ScreenRect intersect(const ScreenRect& o) const {
        float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    static ScreenRect fromCorners(Vec2 a, Vec2 b) {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    }
};

// How a widget's own units map to screen pixels: screen = offset + scale * local, per axis. Widgets do not
// rotate, so this is all the transform they need.
struct UiFrame {
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};

    Vec2 toScreen(Vec2 p) const { return {offset.x + scale.x * p.x, offset.y + scale.y * p.y}; }
    // A flattened axis (scale 0) maps every screen point to the offset.
    Vec2 toLocal(Vec2 s) const {
        return {scale.x != 0 ? (s.x - offset.x) / scale.x : 0, scale.y != 0 ? (s.y - offset.y) / scale.y : 0};
    }
    ScreenRect toScreen(const ScreenRect& r) const {
        return ScreenRect::fromCorners(toScreen(r.min()), toScreen(r.max()));
    }
};

// Where a text sits in its rectangle.
enum class UiTextAlign : int32_t {
    upperLeft,
    upperCenter,
    upperRight,
    middleLeft,
    middleCenter,
    middleRight,
    lowerLeft,
    lowerCenter,
    lowerRight,
};

}  // namespace crown
