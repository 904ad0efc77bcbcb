#pragma once
// The interface of one frame, flattened for the window renderer: `world.ui().drawList()`. Headless runs build
// it only when something asks.
//
// How to draw it:
// - `items` are in back-to-front order: draw them in sequence with alpha blending and no depth writes. Each
//   item names a `layer`. Screen layers (worldSpace false) hold rects in screen pixels, origin at the bottom
//   left, y up, like pointer positions: draw them over the 3D scene with an orthographic projection of the
//   window. World layers come first in the list: their rects are in the layer's own units on its x-y plane,
//   and `toWorld` places that plane in the world (x right, y up, z 0), so they are drawn as quads of the 3D
//   scene with the main camera and the depth test on (a soldier's health bar).
// - Colours are straight (not premultiplied) RGBA; the canvas groups' alpha is already in them.
// - `clipped`: draw only inside `clip` (a scissor box in the same units as the rect).
// - Rect items: `texture` empty draws flat colour; otherwise a TextureLibrary name whose image is stretched
//   over the rect. `uvMin`/`uvMax` give the part of the image to use, as fractions of its width and height
//   with (0, 0) at the image's bottom left (TextureLibrary images list rows from the top, so v = 1 is row 0).
//   Horizontal and vertical fills are already cut into the rect and uv. `radialFill` below 1 draws only a
//   pie of the rect: starting at `radialOrigin` (the middle of that edge seen from the centre) and sweeping
//   radialFill x 360 degrees clockwise or anticlockwise.
// - Text items: `text` is UTF-8 and may hold '\n' line breaks. `fontSize` is the em height in pixels (world
//   layers: in layer units). The block of lines is placed in `rect` by `alignment`, with the font's own line
//   spacing; `wrap` breaks words at the rect's width; text that overflows the rect is still drawn unless the
//   item is clipped. `bold` asks for the bold face.
// - `source` is the entity that produced the item, for debugging and tests; it may be gone after the frame.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vec.h"
#include "platform/ui/uiTypes.h"

namespace crown {

class Entity;

enum class UiDrawKind : uint8_t { rect, text };

// The edge a radial fill starts from.
enum class UiRadialOrigin : int32_t { bottom, right, top, left };

struct UiDrawLayer {
    bool worldSpace = false;
    Mat4 toWorld;  // world layers only
    int sortOrder = 0;
};

struct UiDrawItem {
    UiDrawKind kind = UiDrawKind::rect;
    uint16_t layer = 0;
    ScreenRect rect;
    Color color;
    bool clipped = false;
    ScreenRect clip;
    const Entity* source = nullptr;

    // Rects.
    std::string_view texture;
    Vec2 uvMin{0, 0};
    Vec2 uvMax{1, 1};
    float radialFill = 1;
    UiRadialOrigin radialOrigin = UiRadialOrigin::bottom;
    bool radialClockwise = true;

    // Texts.
    std::string_view text;
    float fontSize = 0;
    UiTextAlign alignment = UiTextAlign::middleCenter;
    bool bold = false;
    bool wrap = false;
};

struct UiDrawList {
    std::vector<UiDrawLayer> layers;
    std::vector<UiDrawItem> items;
    uint64_t frame = 0;  // the frame it was built in

    // The texts and texture names the items point into; kept with the list so they outlive the widgets.
    std::string strings;

    static constexpr int overlaySortOrder = std::numeric_limits<int>::max();
};

}  // namespace crown
