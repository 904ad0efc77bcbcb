#pragma once
// Perspective or orthographic camera; screen points are pixels from the bottom left, y up.
#include "platform/core/component.h"
#include "platform/math/vec.h"
#include "platform/physics/physics.h"

namespace crown {

class Camera : public Component {
    CROWN_COMPONENT(Camera)
public:
    bool orthographic = false;
    float fieldOfView = 60;      // vertical, degrees
    float orthographicSize = 5;  // half the view's height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Color backgroundColor{0.1f, 0.12f, 0.16f, 1};
    int depth = 0;

    // The ray from the camera through a screen point (x, y in pixels).
    Ray screenPointToRay(Vec2 screenPoint) const;
    // x, y in pixels; z is the distance in front of the camera along its forward axis.
    Vec3 worldToScreenPoint(Vec3 worldPoint) const;
    // The inverse: a screen point at depth z in front of the camera.
    Vec3 screenToWorldPoint(Vec3 screenPoint) const;

    Mat4 viewMatrix() const;
    // Clip space with x, y, z in [-1, 1]; +z into the screen.
    Mat4 projectionMatrix() const;
    float aspect() const;
};

}  // namespace crown
