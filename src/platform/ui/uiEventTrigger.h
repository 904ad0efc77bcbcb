#pragma once
// Operations bound to a widget's press and release, for controls that act while they are held (a direction
// button moves the camera from its press to its release).
#include <vector>

#include "platform/core/component.h"
#include "platform/core/values.h"
#include "platform/ui/pointerEvents.h"

namespace crown {

class UiEventTrigger : public Component, public PointerHandler {
    CROWN_COMPONENT(UiEventTrigger)
public:
    // Called when a pointer comes down on the widget.
    std::vector<MethodBinding> onPress;
    // Called when that pointer is released, wherever it is then.
    std::vector<MethodBinding> onRelease;

    uint32_t handledPointerEvents() const override { return pointerDown | pointerUp; }
    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
};

}  // namespace crown
