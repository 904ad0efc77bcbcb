#pragma once
// Pointer events of the interface. Any component can receive them by also deriving from PointerHandler; the
// interface sends them to the components of the widget under the pointer, or of the nearest parent widget
// that handles the kind of event.
#include <cstdint>

#include "platform/math/vec.h"

namespace crown {

class Entity;

enum PointerEventKind : uint32_t {
    pointerEnter = 1,
    pointerExit = 2,
    pointerDown = 4,
    pointerUp = 8,
    pointerClick = 16,
    pointerDrag = 32,
    allPointerEvents = 63,
};

struct PointerEvent {
    // The mouse is pointer -1; a touch is its finger id.
    int pointerId = -1;
    bool touch = false;
    Vec2 position;          // pixels, origin bottom left, y up
    Vec2 delta;             // movement since the last event of this pointer (a drag's first event: since the press)
    Vec2 pressPosition;     // where the press began
    Entity* hit = nullptr;  // the top-most widget under the pointer now; null over nothing
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;

    // The kinds this component takes. Kinds it leaves out go on to its parents, so a button that only
    // clicks still lets a draggable window around it be dragged.
    virtual uint32_t handledPointerEvents() const { return allPointerEvents; }

    // Enter and exit come with every widget the pointer moves onto or off, parents included; a touch enters
    // when it lands and exits when it lifts.
    virtual void onPointerEnter(const PointerEvent& e) { (void)e; }
    virtual void onPointerExit(const PointerEvent& e) { (void)e; }
    virtual void onPointerDown(const PointerEvent& e) { (void)e; }
    // Goes to the widget that took the press, wherever the pointer is released.
    virtual void onPointerUp(const PointerEvent& e) { (void)e; }
    // A release over the widget that was pressed.
    virtual void onPointerClick(const PointerEvent& e) { (void)e; }
    // Each move of a pressed pointer once it has travelled past the drag threshold.
    virtual void onPointerDrag(const PointerEvent& e) { (void)e; }
};

}  // namespace crown
