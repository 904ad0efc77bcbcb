#pragma once
// The interface's pointers, the mouse and each finger: what each hovers, presses, drags and clicks, sent to the
// widgets as pointer events; presses on an open dropdown list pick a row or close it.
#include <vector>

#include "platform/core/ref.h"
#include "platform/math/vec.h"
#include "platform/ui/pointerEvents.h"

namespace crown {

class World;
class Entity;
class UiDropdown;
class UiLayout;
class UiSystem;
struct UiFocusState;
struct UiListGeometry;

class UiPointerRouter {
public:
    UiPointerRouter(UiSystem& ui, World& world, UiLayout& layout, UiFocusState& focus)
        : ui(ui), world(world), layout(layout), focus(focus) {}

    // Reads this frame's mouse and touches from the input snapshot and sends the events; lays nothing out.
    void processPointers();
    // Whether a pointer of the kind in use (the fingers while any is down, else the mouse) is over the interface.
    bool overInterface() const;
    // Whether the mouse (UiSystem::mousePointerId) or the touch with this finger id was over the interface.
    bool isPointerOverInterface(int pointerId) const;

private:
    struct Pointer {
        int id = -1;  // the mouse, else a finger id
        bool touch = false;
        bool ended = false;  // a touch that lifted last frame; dropped at the next update
        Vec2 position, previous;
        bool over = false;
        std::vector<Ref<Entity>> hovered;  // the widget under it and its parents, innermost first
        bool pressed = false;
        bool eligibleForClick = false;
        bool dragging = false;
        bool onList = false;  // the press landed on the open dropdown list or closed it
        int listRow = -1;
        Vec2 pressPosition;
        Ref<Entity> pressTarget, clickTarget, dragTarget;
    };

    UiSystem& ui;
    World& world;
    UiLayout& layout;
    UiFocusState& focus;
    std::vector<Pointer> pointers;
    std::vector<int> seenFingers;
    std::vector<Ref<Entity>> chain;
    bool mouseSeen = false;

    Pointer& pointerFor(int id, bool touch, Vec2 position);
    float dragThreshold() const;
    void updateHover(Pointer& p, Entity* hit, const PointerEvent& ev);
    void process(Pointer& p, bool down, bool up, bool cancel);
    void press(Pointer& p, Entity* hit, UiDropdown* open, const UiListGeometry& g, int row, PointerEvent& ev);
    void move(Pointer& p, PointerEvent& ev);
    void release(Pointer& p, Entity* hit, const UiListGeometry& g, int row, const PointerEvent& ev, bool cancel);
};

}  // namespace crown
