/*
 * Invokes the bindings of a press or a release in list order, by index, so the list's size is read
 * again after each call.
 */
#include "platform/ui/uiEventTrigger.h"

namespace crown {

void UiEventTrigger::declare(ClassBuilder<UiEventTrigger>& b) {
    b.field("onPress", &UiEventTrigger::onPress).field("onRelease", &UiEventTrigger::onRelease);
}

void UiEventTrigger::onPointerDown(const PointerEvent&) {
    for (size_t i = 0; i < onPress.size(); ++i) onPress[i].invoke();
}

void UiEventTrigger::onPointerUp(const PointerEvent&) {
    for (size_t i = 0; i < onRelease.size(); ++i) onRelease[i].invoke();
}

}  // namespace crown
