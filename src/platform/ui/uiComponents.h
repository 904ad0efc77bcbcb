#pragma once
// The interface widgets. A Canvas is the root of a tree of entities laid out by their UiRect; texts, images
// and the controls below draw themselves into the frame's draw list (uiDrawList.h) and take pointer events
// through the interface system (uiSystem.h). Entities outside a canvas are not part of the interface.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/values.h"
#include "platform/ui/pointerEvents.h"
#include "platform/ui/uiDrawList.h"
#include "platform/ui/uiTypes.h"

namespace crown {

// Declares the widgets to the registry; safe to call twice.
void registerUiComponents();

enum class CanvasRenderMode : int32_t { screenSpace, worldSpace };
enum class CanvasScaleMode : int32_t { constantPixelSize, scaleWithScreenSize };

// The root of an interface. A screen canvas covers the window; its children are laid out in canvas units of
// screenScale() pixels each, so one layout fits a 1280x720 window and a 2340x1080 phone.
// A world canvas is a panel in the 3D scene: its own UiRect gives its size in its entity's local units.
// A canvas inside another canvas is laid out as a plain child of the outer one.
class Canvas : public Component {
    CROWN_COMPONENT(Canvas)
public:
    CanvasRenderMode renderMode = CanvasRenderMode::screenSpace;
    // Higher orders draw on top and take the pointer first.
    int32_t sortOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::scaleWithScreenSize;
    // The screen the layout was made for.
    Vec2 referenceResolution{1280, 720};
    // 0 scales with the width, 1 with the height, between them a blend of the two.
    float matchWidthOrHeight = 0.5f;
    // Pixels per unit with a constant pixel size.
    float scaleFactor = 1;

    // Screen pixels per canvas unit at the current screen size.
    float screenScale() const;

    void awake() override;
    void onDestroy() override;
};

// Where a widget sits within its parent, in the parent's units: the anchors are fractions of the parent's
// rect, the pivot a fraction of this rect, and the anchored position puts the pivot relative to the anchors.
// The entity's local scale (x, y) scales the widget and its children about the pivot. An entity of the tree
// without a UiRect fills its parent.
class UiRect : public Component {
    CROWN_COMPONENT(UiRect)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    // The size beyond the distance between the anchors.
    Vec2 sizeDelta{100, 100};
    // Children are drawn and hit only inside this rect.
    bool clipChildren = false;

    struct Placement {
        ScreenRect rect;       // in the parent's units
        Vec2 pivotPoint;       // the pivot, in the parent's units
        Vec2 anchorReference;  // what the anchored position is measured from
    };
    // Where this rect lies inside a parent rect (both in the parent's units), before any scale.
    Placement placeIn(const ScreenRect& parentRect) const;

    // Where the widget is on the screen now, in pixels; empty outside a screen canvas.
    ScreenRect screenRect() const;
    // Moves the widget so that its pivot lies on a screen point.
    void setScreenPosition(Vec2 screenPoint);
    void moveByScreenPixels(Vec2 delta);
    // Sets the size so that the widget covers this many pixels.
    void setScreenSize(Vec2 pixels);
};

class UiText : public Component {
    CROWN_COMPONENT(UiText)
public:
    std::string text;
    // In canvas units.
    int32_t fontSize = 14;
    Color color = Color::white();
    UiTextAlign alignment = UiTextAlign::middleCenter;
    bool bold = false;
    bool wrap = true;
    // Labels let the pointer through by default, so a text over the field never blocks a tap.
    bool raycastTarget = false;
};

enum class UiFillMethod : int32_t { none, horizontal, vertical, radial };

class UiImage : public Component {
    CROWN_COMPONENT(UiImage)
public:
    Color color = Color::white();
    // A texture name; empty draws flat colour.
    std::string sprite;
    UiFillMethod fillMethod = UiFillMethod::none;
    float fillAmount = 1;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int32_t fillOrigin = 0;
    bool fillClockwise = true;
    // Keeps the sprite's proportions inside the rect, placed by the pivot.
    bool preserveAspect = false;
    bool raycastTarget = true;
};

// Shows a render texture, what a camera whose `targetTexture` has this name draws (a minimap), stretched over
// the rect. Until that camera has drawn, and in headless runs, the rect shows flat colour.
class UiRawImage : public Component {
    CROWN_COMPONENT(UiRawImage)
public:
    Color color = Color::white();
    std::string texture;
    bool raycastTarget = true;
};

// A coloured edge around the text or image on the same entity.
class UiOutline : public Component {
    CROWN_COMPONENT(UiOutline)
public:
    Color effectColor{0, 0, 0, 0.5f};
    // In canvas units.
    Vec2 effectDistance{1, -1};
    // The edge fades with the graphic it outlines.
    bool useGraphicAlpha = true;
};

// Fades and locks a whole subtree: its alpha multiplies into everything below it, and its flags switch off
// the controls below it or let the pointer through them.
class UiCanvasGroup : public Component {
    CROWN_COMPONENT(UiCanvasGroup)
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// What every control shares: whether it takes input and how it tints its graphic as the pointer moves over it
// and presses it.
class UiSelectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    Color normalColor = Color::white();
    Color highlightedColor{0.92f, 0.92f, 0.92f, 1};
    Color pressedColor{0.7f, 0.7f, 0.7f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
    // The entity whose image (or text) is tinted; empty for this entity.
    Ref<Entity> targetGraphic;

    // Its own flag, the component enabled, and no canvas group above it locking it.
    bool isInteractable() const;
    bool isHovered() const { return hoverCount > 0; }
    // Held down by a pointer that is still over it.
    bool isPressed() const { return pressCount > 0 && hoverCount > 0; }
    Color tint() const;
    Entity* tintTarget() const;

    uint32_t handledPointerEvents() const override {
        return pointerEnter | pointerExit | pointerDown | pointerUp | pointerClick;
    }
    void onPointerEnter(const PointerEvent& e) override;
    void onPointerExit(const PointerEvent& e) override;
    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;

protected:
    template <class T>
    static void declareSelectable(ClassBuilder<T>& b);

private:
    int hoverCount = 0;
    int pressCount = 0;
};

class UiButton : public UiSelectable {
    CROWN_COMPONENT(UiButton)
public:
    std::vector<MethodBinding> onClick;
    // A held button shrinks to this size about its centre: the press shows under the finger.
    float pressedScale = 0.94f;

    void addClickListener(std::function<void()> listener) { clickListeners.push_back(std::move(listener)); }
    void clearClickListeners() { clickListeners.clear(); }
    // Runs the click bindings and listeners as a tap would (nothing when not interactable).
    void click();

    void onPointerClick(const PointerEvent& e) override;

private:
    std::vector<std::function<void()>> clickListeners;
};

enum class UiSliderDirection : int32_t { leftToRight, rightToLeft, bottomToTop, topToBottom };

// A value between two ends, shown as a filled track with a handle; pressing or dragging along the track sets
// it. Value bindings with no argument of their own get the new value.
class UiSlider : public UiSelectable {
    CROWN_COMPONENT(UiSlider)
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool wholeNumbers = false;
    UiSliderDirection direction = UiSliderDirection::leftToRight;
    std::vector<MethodBinding> onValueChanged;
    Color backgroundColor{0.2f, 0.2f, 0.22f, 1};
    Color fillColor{0.35f, 0.65f, 0.95f, 1};
    Color handleColor = Color::white();
    bool showHandle = true;
    std::string backgroundSprite;
    std::string fillSprite;
    std::string handleSprite;

    // Clamped to the ends (and rounded with whole numbers); bindings and listeners hear of a change.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    // Where the value lies between the ends, 0 to 1.
    float normalizedValue() const;
    void addValueListener(std::function<void(float)> listener) { valueListeners.push_back(std::move(listener)); }

    uint32_t handledPointerEvents() const override {
        return pointerEnter | pointerExit | pointerDown | pointerUp | pointerDrag;
    }
    void onPointerDown(const PointerEvent& e) override;
    void onPointerDrag(const PointerEvent& e) override;

private:
    float conform(float v) const;
    void setFromPointer(Vec2 screenPoint);
    std::vector<std::function<void(float)>> valueListeners;
};

// A choice among texts. A tap opens the list of options over everything else; a tap on an option chooses it
// and a tap anywhere else closes the list. Value bindings with no argument of their own get the new index.
class UiDropdown : public UiSelectable {
    CROWN_COMPONENT(UiDropdown)
public:
    std::vector<std::string> options;
    int32_t value = 0;
    std::vector<MethodBinding> onValueChanged;
    // A text that shows the chosen option; when empty the dropdown writes the option itself.
    Ref<Entity> captionText;
    int32_t fontSize = 14;
    Color textColor{0.1f, 0.1f, 0.12f, 1};
    Color listColor{0.97f, 0.97f, 0.97f, 1};
    Color itemHighlightColor{0.75f, 0.85f, 1.0f, 1};

    void setValue(int32_t index);
    void setValueWithoutNotify(int32_t index);
    // The text of the chosen option; empty when the value names none.
    const std::string& chosenText() const;
    bool isExpanded() const;
    void show();
    void hide();
    void addValueListener(std::function<void(int32_t)> listener) { valueListeners.push_back(std::move(listener)); }

    void update() override;
    void onPointerClick(const PointerEvent& e) override;

private:
    std::vector<std::function<void(int32_t)>> valueListeners;
};

// A line of text the player types. A tap focuses it; while focused it takes the typed text and Backspace;
// Return, Escape or a press anywhere else ends the edit and calls the end-edit bindings (those with no argument
// of their own get the text).
class UiInputField : public UiSelectable {
    CROWN_COMPONENT(UiInputField)
public:
    std::string text;
    std::string placeholder;
    // Characters (not bytes); 0 for no limit.
    int32_t characterLimit = 0;
    int32_t fontSize = 14;
    Color textColor{0.1f, 0.1f, 0.12f, 1};
    Color placeholderColor{0.45f, 0.45f, 0.5f, 0.8f};
    std::vector<MethodBinding> onEndEdit;

    bool isFocused() const;
    void focus();
    void addEndEditListener(std::function<void(const std::string&)> listener) {
        endEditListeners.push_back(std::move(listener));
    }

    // Used by the interface system while the field is focused.
    void type(std::string_view typed);
    void deleteLastCharacter();
    // Ends the edit if this field has the focus.
    void endEdit();
    // Calls the end-edit bindings and listeners; the interface system does when the focus leaves the field.
    void reportEndEdit();

    void onPointerClick(const PointerEvent& e) override;
    void onDestroy() override;

private:
    std::vector<std::function<void(const std::string&)>> endEditListeners;
};

// True when no canvas group on the entity or above it switches the controls off.
bool groupsAllowInteraction(const Entity& entity);

}  // namespace crown
