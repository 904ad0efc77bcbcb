#pragma once
// The interface system: lays out the canvases, sends pointer events to the widgets, keeps the focused input
// field and the open dropdown list, tells the game whether the pointer is over the interface, and flattens the
// interface into the draw list the window renders. Each of those is a part of its own (UiLayout,
// UiPointerRouter, UiFocusState, UiDrawListBuilder); this is the one face the engine and the widgets use.
#include <functional>
#include <memory>
#include <string_view>

#include "platform/math/vec.h"
#include "platform/ui/uiDrawList.h"
#include "platform/ui/uiTypes.h"

namespace crown {

class World;
class Entity;
class Canvas;
class UiRect;
class UiDropdown;
class UiInputField;

class UiSystem {
public:
    static constexpr int mousePointerId = -1;
    // Width in pixels of a line of text at an em height in pixels.
    using TextMeasure = std::function<float(std::string_view text, float pixelSize, bool bold)>;

    explicit UiSystem(World& world);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // Once a frame, right after the input snapshot: pointer events, focus and typing, and
    // world.input.pointerOverInterface.
    void update();

    // This frame's interface, built on the first call of the frame.
    const UiDrawList& drawList();

    // The top-most widget under a screen point that takes the pointer (screen canvases only), or null.
    Entity* hitTest(Vec2 screenPoint);
    // A widget lies under the point, or an open dropdown list covers the screen.
    bool isOverInterface(Vec2 screenPoint);
    // Whether the mouse (mousePointerId) or the touch with this finger id was over the interface this frame.
    bool isPointerOverInterface(int pointerId) const;

    // Where an entity of a screen canvas is on the screen now; empty when it is in none.
    ScreenRect screenRectOf(const Entity& entity);
    // The frame and rect of an entity's parent within its canvas; false when the entity is in no canvas.
    bool parentPlacementOf(const Entity& entity, UiFrame& frame, ScreenRect& parentRect);

    UiInputField* focusedField() const;
    // Focuses a field (null ends the current edit).
    void focus(UiInputField* field);
    // True while a field is focused: the window then asks for text input (and a phone shows its keyboard).
    bool wantsTextInput() const { return focusedField() != nullptr; }

    UiDropdown* expandedDropdown() const;
    void setExpandedDropdown(UiDropdown* dropdown);

    // The window sets this to its font's measure; until then an average glyph width is assumed.
    void setTextMeasure(TextMeasure measure);
    float textWidth(std::string_view text, float pixelSize, bool bold) const;

    // Used by Canvas.
    void addCanvas(Canvas* canvas);
    void removeCanvas(Canvas* canvas);
    // Drops the focused field or the open list if it is this one (a widget going away).
    void forget(const UiInputField* field);

    struct State;

private:
    World& world;
    std::unique_ptr<State> state;

    void applyTyping();
};

}  // namespace crown
