#pragma once
// The phone control panel, on the entity "Mobile"; a level that holds it uses the phone scheme.
#include "platform/core/component.h"

class Mobile : public crown::Component {
    CROWN_COMPONENT(Mobile)
public:
    // Shared by the whole game and kept from level to level.
    // Camera gestures are allowed.
    static bool camEnabled;
    // A tap on the ground deploys a unit.
    static bool deployMode;
    // In selection mode a tap orders the selected soldiers to move instead of starting a selection rectangle.
    static bool selectionModeMove;

    // Flips deploy mode; turning it on ends selection mode, turning it off gives the camera back its gestures.
    void toggleDeployMode();
};
