#pragma once
// Perspective or orthographic camera; screen points are pixels from the bottom left, y up.
//
// A camera with a `targetTexture` draws into an offscreen render texture of that name instead of the screen
// (a minimap): before the main camera's frame, every `targetInterval` frames, at `targetSize` pixels. The
// interface shows it with a UiRawImage naming the same texture. Such a camera is never the main camera, draws
// the scene's meshes, models and lights but no particles, 3D text or interface, and a disabled camera or one on
// an inactive entity draws nothing. Headless runs keep the fields and draw nothing.
#include <string>

#include "platform/core/component.h"
#include "platform/math/vec.h"
#include "platform/physics/physics.h"

namespace crown {

class Camera : public Component {
    CROWN_COMPONENT(Camera)
public:
    // The largest target texture edge a scene may ask for.
    static constexpr int maxTargetPixels = 2048;

    bool orthographic = false;
    float fieldOfView = 60;      // vertical, degrees
    float orthographicSize = 5;  // half the view's height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Color backgroundColor{0.1f, 0.12f, 0.16f, 1};
    int depth = 0;
    // Empty: the screen.
    std::string targetTexture;
    Vec2 targetSize{256, 256};
    // 1 draws the texture every frame, 2 every other frame, and so on.
    int targetInterval = 1;

    // The ray from the camera through a screen point (x, y in pixels).
    Ray screenPointToRay(Vec2 screenPoint) const;
    // x, y in pixels; z is the distance in front of the camera along its forward axis.
    Vec3 worldToScreenPoint(Vec3 worldPoint) const;
    // The inverse: a screen point at depth z in front of the camera.
    Vec3 screenToWorldPoint(Vec3 screenPoint) const;

    Mat4 viewMatrix() const;
    // Clip space with x, y, z in [-1, 1]; +z into the screen.
    Mat4 projectionMatrix() const;
    // Width over height of what the camera draws: the screen, or its target texture.
    float aspect() const;
};

}  // namespace crown
