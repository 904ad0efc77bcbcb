/*
 * Turns one finger or the left mouse button into two axis values. update() waits for a press
 * inside the circle, then follows that pointer alone until it lifts, is cancelled or disappears.
 * Each press or movement goes through drag(), which clamps the push and hands it to
 * applySensitivity(); release() zeroes both axes.
 */
#include "campaign/SensitiveJoystick.h"

#include <string>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/scene/checker.h"

namespace {

// Zero counts as positive, so a centred axis stays at curve(0) rather than flipping sign.
float signOf(float value) {
    return value >= 0 ? 1.0f : -1.0f;
}

void checkJoystick(SensitiveJoystick& j, crown::CheckContext& ctx) {
    if (j.radius <= 0) ctx.fail("radius", "is " + std::to_string(j.radius) + "; the stick needs a positive radius");
    if (j.deadZone < 0 || j.deadZone >= 1)
        ctx.fail("deadZone", "is " + std::to_string(j.deadZone) + "; it must lie in [0, 1)");
    if (j.SensitivityCurve.empty()) ctx.fail("SensitivityCurve", "has no keys");
    // Reports the first misplaced key and stops.
    for (size_t i = 1; i < j.SensitivityCurve.size(); ++i)
        if (j.SensitivityCurve[i].x <= j.SensitivityCurve[i - 1].x) {
            ctx.fail("SensitivityCurve", "key " + std::to_string(i) + " does not lie right of key " +
                                             std::to_string(i - 1) + "; keys go in ascending magnitude");
            break;
        }
}

}  // namespace

void SensitiveJoystick::declare(crown::ClassBuilder<SensitiveJoystick>& b) {
    b.field("center", &SensitiveJoystick::center)
        .field("radius", &SensitiveJoystick::radius)
        .field("deadZone", &SensitiveJoystick::deadZone)
        .field("SensitivityCurve", &SensitiveJoystick::SensitivityCurve)
        .check(checkJoystick);
}

// Finds the first key at or beyond the magnitude and interpolates from the one before it. With
// keys (0, 0), (0.5, 0.2), (1, 1), a magnitude of 0.75 gives 0.2 + 0.8 * 0.25 / 0.5 = 0.6.
float SensitiveJoystick::evaluateCurve(const std::vector<crown::Vec2>& keys, float magnitude) {
    if (keys.empty()) return magnitude;
    if (magnitude <= keys.front().x) return keys.front().y;
    for (size_t i = 1; i < keys.size(); ++i) {
        const crown::Vec2 a = keys[i - 1];
        const crown::Vec2 b = keys[i];
        if (magnitude > b.x) continue;
        const float span = b.x - a.x;
        if (span <= 0) return b.y;
        return a.y + (b.y - a.y) * (magnitude - a.x) / span;
    }
    return keys.back().y;
}

void SensitiveJoystick::update() {
    const crown::InputState& in = world().input;
    // Touches are tried before the mouse, and the first one that begins inside the circle takes
    // the stick.
    if (pointer == noPointer) {
        for (const crown::Touch& t : in.touches)
            if (t.phase == crown::TouchPhase::Began && inside(t.position)) return press(t.fingerId, t.position);
        if (in.getMouseButtonDown(crown::mouseLeft) && inside(in.mousePosition)) press(mousePointer, in.mousePosition);
        return;
    }
    if (pointer == mousePointer) {
        if (!in.getMouseButton(crown::mouseLeft)) return release();
        // A pointer at rest keeps the axis values of its last movement. Leaving the circle does
        // not end the drag.
        if (!(in.mousePosition == lastPoint)) drag(in.mousePosition);
        return;
    }
    for (const crown::Touch& t : in.touches) {
        if (t.fingerId != pointer) continue;
        if (t.phase == crown::TouchPhase::Ended || t.phase == crown::TouchPhase::Canceled) return release();
        if (!(t.position == lastPoint)) drag(t.position);
        return;
    }
    release();  // the finger vanished without an end
}

bool SensitiveJoystick::inside(crown::Vec2 screenPoint) const {
    return radius > 0 && (screenPoint - center).length() <= radius;
}

void SensitiveJoystick::press(int pointerId, crown::Vec2 screenPoint) {
    pointer = pointerId;
    drag(screenPoint);
}

void SensitiveJoystick::drag(crown::Vec2 screenPoint) {
    lastPoint = screenPoint;
    crown::Vec2 push = radius > 0 ? (screenPoint - center) / radius : crown::Vec2{};
    const float magnitude = push.length();
    // The dead zone cuts off without rescaling: with 0.2, a push of 0.21 still counts as 0.21.
    // Pushes past the rim keep their direction at length 1, so (1.5, 0) becomes (1, 0).
    if (magnitude <= deadZone)
        push = {};
    else if (magnitude > 1)
        push = push / magnitude;
    horizontal = push.x;
    vertical = push.y;
    applySensitivity();
}

void SensitiveJoystick::release() {
    pointer = noPointer;
    horizontal = 0;
    vertical = 0;
}

void SensitiveJoystick::applySensitivity() {
    // Each axis is curved by its absolute value and gets its sign back, so one curve serves both
    // directions. With the curve example above, -0.75 becomes -0.6, then 0.6 if reversed below.
    horizontal = signOf(horizontal) * evaluateCurve(SensitivityCurve, signOf(horizontal) * horizontal);
    vertical = signOf(vertical) * evaluateCurve(SensitivityCurve, signOf(vertical) * vertical);
    if (world().prefs().getInt("camera") != 1) {
        horizontal = -horizontal;
        vertical = -vertical;
    }
}
