/*
 * Turns boxes given in top-left coordinates into flat rectangles in a draw list kept in the
 * world's state. A pass begins by emptying the list, and each box then appends its fill and edges;
 * the revision number tells readers that the list may have changed.
 */
#include "platform/ui/immediateGui.h"

#include <algorithm>

#include "platform/core/component.h"
#include "platform/core/entity.h"

namespace crown {

void GuiStyle::declare(RecordBuilder<GuiStyle>& b) {
    b.field("color", &GuiStyle::color).field("borderWidth", &GuiStyle::borderWidth).field("fill", &GuiStyle::fill);
}

namespace gui {

void beginPass(World& world) {
    Frame& frame = world.systemState<Frame>();
    // An already empty list keeps its revision, so passes that draw nothing do not look like
    // changes.
    if (frame.items.empty()) return;
    frame.items.clear();
    ++frame.revision;
}

ScreenRect toScreenPixels(const Screen& screen, const ScreenRect& r) {
    // On a screen 600 high, y 10 with height 50 becomes 540, the distance from the bottom to the
    // box's lower edge.
    return {r.x, static_cast<float>(screen.height) - r.y - r.height, r.width, r.height};
}

void box(Component& from, const ScreenRect& topLeftRect, const GuiStyle& style) {
    World& world = from.world();
    Frame& frame = world.systemState<Frame>();
    const ScreenRect r = toScreenPixels(world.screen, topLeftRect);
    if (r.width <= 0 || r.height <= 0) return;
    auto add = [&](const ScreenRect& rect, Color color) {
        if (color.a <= 0 || rect.empty()) return;
        UiDrawItem item;
        item.kind = UiDrawKind::rect;
        item.rect = rect;
        item.color = color;
        item.source = &from.entity();
        frame.items.push_back(item);
    };
    add(r, style.fill);
    // The edges lie inside the rect and do not overlap, so a see-through colour stays even all round.
    const float w = std::min({std::max(style.borderWidth, 0.0f), r.width * 0.5f, r.height * 0.5f});
    // A 10 by 4 box with border 3 gets w = 2: top and bottom fill it, and the sides have height 0.
    if (w > 0) {
        add({r.x, r.y, r.width, w}, style.color);                        // bottom
        add({r.x, r.yMax() - w, r.width, w}, style.color);               // top
        add({r.x, r.y + w, w, r.height - 2 * w}, style.color);           // left
        add({r.xMax() - w, r.y + w, w, r.height - 2 * w}, style.color);  // right
    }
    ++frame.revision;
}

}  // namespace gui

}  // namespace crown
