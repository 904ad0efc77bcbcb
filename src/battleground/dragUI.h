#pragma once
// A window of the interface that the player drags around: dragging this element moves it, its parent, its first
// child or the root of its hierarchy.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/pointerEvents.h"
#include "platform/ui/uiComponents.h"

enum class DragObject : int32_t { thisObject = 0, parentObject = 1, childObject = 2, rootObject = 3 };

class dragUI : public crown::Component, public crown::PointerHandler {
    CROWN_COMPONENT(dragUI)
public:
    // Which element moves. Set in the scene.
    DragObject dragObject = DragObject::thisObject;

    void awake() override;

    // Only drags: presses and clicks go on to the controls around it.
    uint32_t handledPointerEvents() const override { return crown::pointerDrag; }
    void onPointerDrag(const crown::PointerEvent& e) override;

    // The element that moves; empty when it has no place on a screen canvas.
    crown::UiRect* dragged() const { return dragRect.get(); }

private:
    crown::Ref<crown::UiRect> dragRect;
};
