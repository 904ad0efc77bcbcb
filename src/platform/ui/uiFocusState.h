#pragma once
// Which input field has the keyboard and which dropdown has its list open. Pointer routing changes them,
// drawing shows them; both end when their widget goes.
#include "platform/core/ref.h"

namespace crown {

class UiInputField;
class UiDropdown;

struct UiFocusState {
    Ref<UiInputField> focused;
    double focusedAt = 0;  // unscaled time, for the caret's blink
    Ref<UiDropdown> expanded;
    int hoveredRow = -1;  // the row of the open list under the mouse

    // The dropdown whose list is open, or null; a list that can no longer be used is closed here.
    UiDropdown* openDropdown();
};

}  // namespace crown
