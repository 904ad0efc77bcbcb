#pragma once
// The battle ground's camera: on a phone one finger drags the field under it and two fingers pinch to zoom; at a
// desk the keys W A S D move it, the wheel zooms and a right- or middle-drag looks around. The speeds are shared
// by the whole game and written by the settings menu.
#include "platform/core/component.h"
#include "platform/input/input.h"
#include "platform/math/vec.h"

class CamController : public crown::Component {
    CROWN_COMPONENT(CamController)
public:
    // Shared by the whole game and kept from level to level; 0 until the settings menu loads them.
    // World units per second for the keys and the direction buttons.
    static float movespeed;
    // World units per wheel notch; a pinch as wide as a twentieth of the screen's height counts as one notch.
    static float zoomSpeed;
    // Degrees of look per pixel the mouse moves.
    static float mouseSensitivity;
    // How far, in degrees, the look may turn either way from where the camera started.
    static float clampAngle;

    // Zooming stops at these heights over the field. Set in the scene.
    float lowestHeight = 18;
    float highestHeight = 95;

    // The camera's pitch and yaw when it was created, in degrees: the look turns around them.
    float rotationX = 0;
    float rotationY = 0;

    void awake() override;
    void update() override;

    // Moves along the view by this many wheel notches (positive: nearer), within the heights.
    void zoom(float notches);
    // The look's turn away from where the camera started (pitch, yaw), in degrees.
    crown::Vec2 lookOffset() const { return look; }

private:
    bool gesturesAllowed() const;
    void followFingers();
    void dragField(crown::Vec2 from, crown::Vec2 to);
    void pinch(const crown::Touch& a, const crown::Touch& b);
    void moveWithKeys();
    void zoomWithWheel();
    void lookWithMouse();

    crown::Vec2 look;
    // The finger on the field: where it came down and whether it has moved far enough to drag.
    int fingerId = -1;
    crown::Vec2 fingerStart;
    bool fingerDragging = false;
    bool fingerIgnored = false;
    bool looking = false;
    crown::Vec2 lookFrom;
};
