#pragma once
// Pixel tests of the match screen's boards: the colours of its art, and the share of a box's pixels that look
// like one of them. The screen is laid out for a 720 high screen and scales with the height, so boxes are
// given in those units about the screen's middle.
#include <algorithm>
#include <cstdint>

#include "screenshotSupport.h"

namespace crown::test {

// The board's light parchment, the button's brown wood, the dark brown ink and the gold of trims and badges.
inline bool isParchment(const uint8_t* p) {
    return p[0] > 170 && p[1] > 140 && p[2] > 90 && p[0] >= p[1] && p[1] >= p[2] && p[0] - p[2] < 110;
}
inline bool isWood(const uint8_t* p) {
    return p[0] > 60 && p[0] < 190 && p[1] > 25 && p[1] < 120 && p[2] < 80 && p[0] > p[1] + 20 && p[1] > p[2];
}
inline bool isInk(const uint8_t* p) {
    return std::max({p[0], p[1], p[2]}) < 110 && p[0] > p[2] + 10;
}
inline bool isGold(const uint8_t* p) {
    return p[0] > 170 && p[1] > 120 && p[2] < 120 && p[0] - p[2] > 90 && p[1] - p[2] > 40;
}

struct Box {
    int x0, y0, x1, y1;  // pixels from the bottom left, the far ends excluded
};

// A box in the match screen's units about the middle of a screen of that size.
inline Box boxAboutMiddle(int width, int height, double x0, double y0, double x1, double y1) {
    const double unit = height / 720.0;
    const int cx = width / 2, cy = height / 2;
    return Box{static_cast<int>(cx + x0 * unit), static_cast<int>(cy + y0 * unit), static_cast<int>(cx + x1 * unit),
               static_cast<int>(cy + y1 * unit)};
}

// The share of a box's pixels that pass a test.
template <class Test>
double share(const Picture& shot, Box b, Test test) {
    int hits = 0, all = 0;
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, shot.height); ++y)
        for (int x = std::max(b.x0, 0); x < std::min(b.x1, shot.width); ++x, ++all) hits += test(shot.at(x, y));
    return all ? static_cast<double>(hits) / all : 0;
}

}  // namespace crown::test
