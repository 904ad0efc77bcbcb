#pragma once
// The battle ground's camera. The speeds are shared by the whole game and written by the settings menu.
#include "platform/core/component.h"
#include "platform/math/vec.h"

class CamController : public crown::Component {
    CROWN_COMPONENT(CamController)
public:
    // Shared by the whole game and kept from level to level; 0 until the settings menu loads them.
    // World units per second for the keys and the direction buttons.
    static float movespeed;
    // World units per wheel notch.
    static float zoomSpeed;
    // Degrees of look per pixel the mouse moves.
    static float mouseSensitivity;
    // How far, in degrees, the look may turn either way from where the camera started.
    static float clampAngle;

    // The camera's pitch and yaw when it was created, in degrees: the look turns around them.
    float rotationX = 0;
    float rotationY = 0;

    void awake() override;
};
