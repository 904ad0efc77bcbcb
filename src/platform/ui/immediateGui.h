#pragma once
// The immediate-mode interface pass: components that override onGUI() draw into it once per frame, before the
// frame is rendered (headless runs make the pass too, so what it decides runs in tests and bots). Its rects are
// in screen pixels with the origin at the top left and y down, as a screen is read; they become screen items of
// the frame's draw list, in a layer over every canvas.
#include <cstdint>
#include <vector>

#include "platform/core/componentClass.h"
#include "platform/core/world.h"
#include "platform/math/vec.h"
#include "platform/ui/uiDrawList.h"
#include "platform/ui/uiTypes.h"

namespace crown {

class Component;

// How an immediate-mode box is drawn: its edge colour and width in pixels, and a fill (clear for an empty box).
struct GuiStyle {
    Color color{1, 1, 1, 1};
    float borderWidth = 2;
    Color fill = Color::clear();

    static void declare(RecordBuilder<GuiStyle>& b);
};

namespace gui {

// This frame's pass as the draw list takes it: rect items in screen pixels (bottom left, y up), back to front.
struct Frame : World::SystemState {
    std::vector<UiDrawItem> items;
    uint64_t revision = 0;  // changes whenever the items do
};

// The world calls this before the components' onGUI(); what the last pass drew goes.
void beginPass(World& world);

// A box with its top-left corner at (x, y) pixels from the screen's top left, y down: its edges (inside the
// rect, `borderWidth` wide) and, when the style has one, its fill. `from` is the component drawing it.
void box(Component& from, const ScreenRect& topLeftRect, const GuiStyle& style);

// A rect from the screen's top left (y down) to the draw list's screen pixels (bottom left, y up), and back.
ScreenRect toScreenPixels(const Screen& screen, const ScreenRect& topLeftRect);

}  // namespace gui

}  // namespace crown
