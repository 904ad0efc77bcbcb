#pragma once
// The on-screen stick: a circle on the screen that a finger (or the held left mouse button) drags from its
// centre. Its two axis values pass through a sensitivity curve and are reversed while the camera is turned,
// so pushing up still moves the view up on screen.
#include <vector>

#include "platform/core/component.h"
#include "platform/math/vec.h"

class SensitiveJoystick : public crown::Component {
    CROWN_COMPONENT(SensitiveJoystick)
public:
    crown::Vec2 center{150, 150};  // pixels, origin bottom left
    float radius = 100;            // pixels; a drag this far out gives a full axis
    float deadZone = 0;            // share of the radius around the centre that reads as no push
    // (magnitude, value) keys in ascending magnitude, joined by straight lines and flat beyond the ends.
    std::vector<crown::Vec2> SensitivityCurve{{0, 0}, {1, 1}};

    void update() override;

    float Horizontal() const { return horizontal; }
    float Vertical() const { return vertical; }
    bool isDragged() const { return pointer != noPointer; }

    // The curve's value at `magnitude`; a curve without keys passes the magnitude on unchanged.
    static float evaluateCurve(const std::vector<crown::Vec2>& keys, float magnitude);

private:
    static constexpr int noPointer = -2;
    static constexpr int mousePointer = -1;  // touches use their finger id

    int pointer = noPointer;
    crown::Vec2 lastPoint;
    float horizontal = 0;
    float vertical = 0;

    bool inside(crown::Vec2 screenPoint) const;
    void press(int pointerId, crown::Vec2 screenPoint);
    void drag(crown::Vec2 screenPoint);
    void release();
    void applySensitivity();
};
