/*
 * Finds the open dropdown and drops the reference once it is not interactable or has no options.
 */
#include "platform/ui/uiFocusState.h"

#include "platform/ui/uiComponents.h"

namespace crown {

UiDropdown* UiFocusState::openDropdown() {
    UiDropdown* d = expanded.get();
    if (d && (!d->isInteractable() || d->options.empty())) {
        expanded.reset();
        d = nullptr;
    }
    return d;
}

}  // namespace crown
