#include "platform/ui/uiPointerRouter.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiFocusState.h"
#include "platform/ui/uiLayout.h"
#include "platform/ui/uiSystem.h"

namespace crown {
namespace {

// How far a pressed pointer travels before it drags, in pixels of a 720-line screen.
constexpr float dragThresholdAt720 = 8;
constexpr float referenceScreenHeight = 720;

bool isSelfOrAncestor(const Entity& ancestor, const Entity* e) {
    for (; e; e = e->parent())
        if (e == &ancestor) return true;
    return false;
}

bool handles(const Entity& e, PointerEventKind kind) {
    for (const auto& owned : e.components()) {
        Component* c = owned.get();
        if (c->isDestroyed() || !c->isActiveAndEnabled()) continue;
        auto* h = dynamic_cast<PointerHandler*>(c);
        if (h && (h->handledPointerEvents() & kind)) return true;
    }
    return false;
}

// The widget itself or the nearest parent in its canvas that takes this kind of event.
Entity* handlerFor(Entity* hit, PointerEventKind kind) {
    for (Entity* e = hit; e; e = e->parent()) {
        if (handles(*e, kind)) return e;
        if (isRootCanvas(*e)) break;
    }
    return nullptr;
}

// `live` events go to active, enabled components only; endings (exit, up) reach any component still there,
// so that a control switched off under the pointer does not stay pressed.
void send(Entity* e, PointerEventKind kind, const PointerEvent& ev, bool live) {
    if (!e || e->isDestroyed()) return;
    const auto& list = e->components();
    // By index: a handler may add components.
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i].get();
        if (c->isDestroyed() || (live && !c->isActiveAndEnabled())) continue;
        auto* h = dynamic_cast<PointerHandler*>(c);
        if (!h || !(h->handledPointerEvents() & kind)) continue;
        switch (kind) {
            case pointerEnter:
                h->onPointerEnter(ev);
                break;
            case pointerExit:
                h->onPointerExit(ev);
                break;
            case pointerDown:
                h->onPointerDown(ev);
                break;
            case pointerUp:
                h->onPointerUp(ev);
                break;
            case pointerClick:
                h->onPointerClick(ev);
                break;
            case pointerDrag:
                h->onPointerDrag(ev);
                break;
            default:
                break;
        }
    }
}

bool holds(const std::vector<Ref<Entity>>& list, const Ref<Entity>& e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

}  // namespace

UiPointerRouter::Pointer& UiPointerRouter::pointerFor(int id, bool touch, Vec2 position) {
    for (Pointer& p : pointers)
        if (p.id == id && p.touch == touch && !p.ended) return p;
    Pointer& p = pointers.emplace_back();
    p.id = id;
    p.touch = touch;
    p.position = p.previous = position;
    return p;
}

float UiPointerRouter::dragThreshold() const {
    return dragThresholdAt720 * std::max(1.0f, static_cast<float>(world.screen.height) / referenceScreenHeight);
}

void UiPointerRouter::updateHover(Pointer& p, Entity* hit, const PointerEvent& ev) {
    chain.clear();
    for (Entity* e = hit; e; e = e->parent()) {
        chain.emplace_back(e);
        if (isRootCanvas(*e)) break;
    }
    for (const Ref<Entity>& old : p.hovered)
        if (old && !holds(chain, old)) send(old.get(), pointerExit, ev, false);
    for (size_t i = chain.size(); i-- > 0;)
        if (!holds(p.hovered, chain[i])) send(chain[i].get(), pointerEnter, ev, true);
    std::swap(p.hovered, chain);
}

void UiPointerRouter::process(Pointer& p, bool down, bool up, bool cancel) {
    Entity* hit = layout.hitAt(p.position);
    UiDropdown* open = focus.openDropdown();
    UiListGeometry g;
    int row = -1;
    if (open) {
        g = layout.listGeometry(*open);
        row = g.rowAt(p.position);
        if (row >= 0) hit = nullptr;
    }
    p.over = hit || open;
    if (!p.touch) focus.hoveredRow = row;

    PointerEvent ev;
    ev.pointerId = p.id;
    ev.touch = p.touch;
    ev.position = p.position;
    ev.delta = p.position - p.previous;
    ev.pressPosition = p.pressed ? p.pressPosition : p.position;
    ev.hit = hit;

    // A touch is over something only while the finger is down.
    updateHover(p, (!p.touch || down || p.pressed) ? hit : nullptr, ev);
    if (down)
        press(p, hit, open, g, row, ev);
    else if (p.pressed)
        move(p, ev);
    if (up || cancel) release(p, hit, g, row, ev, cancel);
    if (p.touch && (up || cancel)) {
        updateHover(p, nullptr, ev);
        p.ended = true;
    }
    p.previous = p.position;
}

void UiPointerRouter::press(Pointer& p, Entity* hit, UiDropdown* open, const UiListGeometry& g, int row,
                            PointerEvent& ev) {
    p.pressed = true;
    p.pressPosition = ev.pressPosition = p.position;
    p.dragging = false;
    p.eligibleForClick = true;
    p.onList = false;
    p.listRow = -1;
    if (open) {
        if (row >= 0) {
            p.onList = true;
            p.listRow = row;
            return;
        }
        // A press beside the open list only closes it, like a tap on a phone's dimmed background.
        if (!g.box.contains(p.position)) {
            ui.setExpandedDropdown(nullptr);
            p.onList = true;
            return;
        }
    }
    if (UiInputField* f = focus.focused.get(); f && !(hit && isSelfOrAncestor(f->entity(), hit))) ui.focus(nullptr);
    Entity* downTarget = handlerFor(hit, pointerDown);
    p.clickTarget = handlerFor(hit, pointerClick);
    p.pressTarget = downTarget ? downTarget : p.clickTarget.get();
    p.dragTarget = handlerFor(hit, pointerDrag);
    send(downTarget, pointerDown, ev, true);
}

void UiPointerRouter::move(Pointer& p, PointerEvent& ev) {
    if (p.onList || p.position == p.previous) return;
    if (!p.dragging) {
        Vec2 travelled = p.position - p.pressPosition;
        if (travelled.length() < dragThreshold()) return;
        p.dragging = true;
        // Dragging a parent (a window, a list) takes the press away from the control it began on.
        Entity* pressed = p.pressTarget.get();
        if (p.dragTarget && p.dragTarget.get() != pressed) {
            send(pressed, pointerUp, ev, false);
            p.pressTarget.reset();
            p.eligibleForClick = false;
        }
        ev.delta = travelled;
    }
    send(p.dragTarget.get(), pointerDrag, ev, true);
}

void UiPointerRouter::release(Pointer& p, Entity* hit, const UiListGeometry& g, int row, const PointerEvent& ev,
                              bool cancel) {
    if (!p.pressed) return;
    p.pressed = false;
    if (p.onList) {
        UiDropdown* open = focus.openDropdown();
        if (!cancel && open && g.valid && p.listRow >= 0 && row == p.listRow) {
            ui.setExpandedDropdown(nullptr);
            open->setValue(row);
        }
        p.onList = false;
        p.listRow = -1;
        return;
    }
    send(p.pressTarget.get(), pointerUp, ev, false);
    if (!cancel && p.eligibleForClick && p.clickTarget) {
        Entity* now = handlerFor(hit, pointerClick);
        if (now && now == p.clickTarget.get()) send(now, pointerClick, ev, true);
    }
    p.pressTarget.reset();
    p.clickTarget.reset();
    p.dragTarget.reset();
    p.dragging = false;
}

void UiPointerRouter::processPointers() {
    InputState& input = world.input;
    std::erase_if(pointers, [](const Pointer& p) { return p.ended; });

    if (!mouseSeen && (input.mousePosition != Vec2{} || input.mouseHeld[mouseLeft] || input.mouseDown[mouseLeft]))
        mouseSeen = true;
    // On a touch screen the mouse is a copy of the first finger: the interface follows the fingers alone, or
    // every tap would press and click twice.
    if (mouseSeen && !input.touchScreen) {
        Pointer& m = pointerFor(UiSystem::mousePointerId, false, input.mousePosition);
        m.position = input.mousePosition;
        bool down = input.mouseDown[mouseLeft];
        bool up = input.mouseUp[mouseLeft];
        // A release the window never reported (focus lost mid-press) ends the press without a click.
        bool lost = m.pressed && !down && !up && !input.mouseHeld[mouseLeft];
        process(m, down, up, lost);
    }

    for (Pointer& p : pointers)
        if (p.touch) p.over = false;
    seenFingers.clear();
    for (size_t i = 0; i < input.touches.size(); ++i) {
        const Touch t = input.touches[i];
        Pointer& p = pointerFor(t.fingerId, true, t.position);
        p.position = t.position;
        seenFingers.push_back(t.fingerId);
        process(p, t.phase == TouchPhase::Began, t.phase == TouchPhase::Ended, t.phase == TouchPhase::Canceled);
    }
    // A finger that vanished from the snapshot without ending (input taken by an overlay) is cancelled.
    for (Pointer& p : pointers) {
        if (!p.touch || p.ended || std::find(seenFingers.begin(), seenFingers.end(), p.id) != seenFingers.end())
            continue;
        PointerEvent ev;
        ev.pointerId = p.id;
        ev.touch = true;
        ev.position = ev.pressPosition = p.position;
        release(p, nullptr, {}, -1, ev, true);
        updateHover(p, nullptr, ev);
        p.ended = true;
        p.over = false;
    }
}

bool UiPointerRouter::overInterface() const {
    bool anyTouch = !world.input.touches.empty();
    for (const Pointer& p : pointers)
        if (p.touch == anyTouch && p.over) return true;
    return false;
}

bool UiPointerRouter::isPointerOverInterface(int pointerId) const {
    for (const Pointer& p : pointers)
        if (p.id == pointerId && p.touch == (pointerId != UiSystem::mousePointerId)) return p.over;
    return false;
}

}  // namespace crown
