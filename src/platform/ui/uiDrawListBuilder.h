#pragma once
// Flattens the laid-out interface into the draw list the window renders: images with their fills and outlines,
// texts, sliders, input fields with their caret, dropdown captions, and an open dropdown's list on top.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math/vec.h"
#include "platform/ui/uiDrawList.h"
#include "platform/ui/uiLayout.h"
#include "platform/ui/uiTypes.h"

namespace crown {

class World;
class UiSystem;
struct UiFocusState;

class UiDrawListBuilder {
public:
    UiDrawListBuilder(const UiSystem& ui, World& world, UiLayout& layout, UiFocusState& focus)
        : ui(ui), world(world), layout(layout), focus(focus) {}

    // This frame's interface, laid out and built on the first call of the frame.
    const UiDrawList& drawList();

private:
    // Where a text or texture name of an item lies in the list's strings, until the strings are complete.
    struct StringFix {
        size_t item;
        bool texture;
        size_t offset, length;
    };

    const UiSystem& ui;
    World& world;
    UiLayout& layout;
    UiFocusState& focus;
    UiDrawList list;
    bool listBuilt = false;
    uint64_t immediateRevision = 0;  // of the immediate-mode pass the list holds
    std::vector<StringFix> fixes;
    std::vector<Color> tints;  // by node: the colour a selectable's state gives the graphic it tints

    void build();
    void computeTints();
    static UiDrawItem makeItem(const UiNode& n, UiDrawKind kind, const ScreenRect& rect, Color color);
    size_t addItem(const UiNode& n, UiDrawKind kind, const ScreenRect& rect, Color color);
    StringFix keep(std::string_view text);
    void attach(size_t item, StringFix where, bool texture);
    size_t addText(const UiNode& n, const ScreenRect& rect, Color color, std::string_view text, float fontSize,
                   UiTextAlign alignment);
    void pushGraphic(const UiNode& n, const UiDrawItem& graphic, bool hasString, StringFix string, float graphicAlpha);
    void emitImage(const UiNode& n, Color tint);
    void emitRawImage(const UiNode& n);
    void emitText(const UiNode& n, Color tint);
    void emitSlider(const UiNode& n);
    void emitField(const UiNode& n);
    void emitCaption(const UiNode& n);
    void emitImmediate();
    void emitOpenList();
};

}  // namespace crown
