#pragma once
// The phone control panel, on the entity "Mobile"; a level that holds it uses the phone scheme.
#include "platform/core/component.h"

class Mobile : public crown::Component {
    CROWN_COMPONENT(Mobile)
public:
    // Shared by the whole game and kept from level to level: in selection mode a tap orders the selected
    // soldiers to move instead of starting a selection rectangle.
    static bool selectionModeMove;
};
