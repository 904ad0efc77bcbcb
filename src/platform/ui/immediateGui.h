#pragma once
// The immediate-mode interface pass: components that override onGUI() draw into it once per drawn frame
// (once per frame in headless runs too, so their logic runs in tests and bots). Its rects are in screen pixels
// with the origin at the top left and y down, as a screen is read; they end up in the frame's draw list as
// screen items over every canvas.
#include "platform/core/componentClass.h"
#include "platform/math/vec.h"
#include "platform/ui/uiTypes.h"

namespace crown {

class World;

// How an immediate-mode box is drawn: its edge colour and width in pixels, and a fill (clear for an empty box).
struct GuiStyle {
    Color color{1, 1, 1, 1};
    float borderWidth = 2;
    Color fill = Color::clear();

    static void declare(RecordBuilder<GuiStyle>& b);
};

namespace gui {

// A box with its top-left corner at (x, y) pixels from the screen's top left, y down. Only its edges are
// drawn unless the style has a fill. Valid inside onGUI().
void box(World& world, const ScreenRect& topLeftRect, const GuiStyle& style);

}  // namespace gui

}  // namespace crown
