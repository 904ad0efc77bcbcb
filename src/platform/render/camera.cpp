/*
 * Registers the camera's fields and turns its pose and lens settings into matrices, rays and
 * conversions between pixels and world space. Nothing is cached: each call reads the entity's pose
 * and the current fields, so a change shows in the next call. The point conversions use no matrix
 * but work out the same half height and half width as the projection by hand, so a change to one
 * formula must be made in all of them.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/scene/checker.h"

namespace crown {

void Camera::declare(ClassBuilder<Camera>& b) {
    b.field("orthographic", &Camera::orthographic)
        .field("fieldOfView", &Camera::fieldOfView)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("depth", &Camera::depth)
        .field("targetTexture", &Camera::targetTexture)
        .field("targetSize", &Camera::targetSize)
        .field("targetInterval", &Camera::targetInterval)
        .check([](Camera& c, CheckContext& ctx) {
            if (c.targetTexture.empty()) return;
            if (c.targetSize.x < 1 || c.targetSize.y < 1 || c.targetSize.x > maxTargetPixels ||
                c.targetSize.y > maxTargetPixels)
                ctx.fail("targetSize", "must be 1 to " + std::to_string(maxTargetPixels) + " pixels each way");
            if (c.targetInterval < 1) ctx.fail("targetInterval", "must be at least 1");
        });
}

float Camera::aspect() const {
    // A 256 by 128 target gives 2. Raising the width to 1 keeps this ratio above zero, as the
    // projection divides by it.
    if (!targetTexture.empty()) return targetSize.y >= 1 ? std::max(targetSize.x, 1.0f) / targetSize.y : 1.0f;
    const Screen& s = world().screen;
    return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

Mat4 Camera::viewMatrix() const {
    // Built with unit scale, so scaling the entity does not distort the view.
    return Mat4::trs(entity().position(), entity().rotation(), Vec3::one()).inverse();
}

Mat4 Camera::projectionMatrix() const {
    Mat4 p;
    float n = nearClipPlane, f = farClipPlane;
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        p.m[0][0] = 1 / w;
        p.m[1][1] = 1 / h;
        p.m[2][2] = 2 / (f - n);
        p.m[3][2] = -(f + n) / (f - n);
        return p;
    }
    float t = std::tan(fieldOfView * degToRad * 0.5f);
    p.m[0][0] = 1 / (t * aspect());
    p.m[1][1] = 1 / t;
    p.m[2][2] = (f + n) / (f - n);
    // Puts view depth into w, so the divide by w shrinks distant things. At depth n the z row
    // gives -n, hence -1 after the divide; at depth f it gives 1.
    p.m[2][3] = 1;
    p.m[3][2] = -2 * f * n / (f - n);
    p.m[3][3] = 0;
    return p;
}

Ray Camera::screenPointToRay(Vec2 sp) const {
    const Screen& s = world().screen;
    float nx = s.width > 0 ? sp.x / static_cast<float>(s.width) * 2 - 1 : 0;
    float ny = s.height > 0 ? sp.y / static_cast<float>(s.height) * 2 - 1 : 0;
    Vec3 pos = entity().position();
    Quat rot = entity().rotation();
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        Vec3 origin = pos + rot * Vec3{nx * w, ny * h, nearClipPlane};
        return {origin, (rot * Vec3::forward()).normalized()};
    }
    float t = std::tan(fieldOfView * degToRad * 0.5f);
    Vec3 local{nx * t * aspect(), ny * t, 1};
    Vec3 dir = (rot * local).normalized();
    // Dividing the near distance by the cosine between ray and forward starts the ray on the near
    // plane, not on a sphere around the camera.
    return {pos + dir * (nearClipPlane / dot(dir, rot * Vec3::forward())), dir};
}

Vec3 Camera::worldToScreenPoint(Vec3 wp) const {
    const Screen& s = world().screen;
    Vec3 local = entity().rotation().inverse() * (wp - entity().position());
    float nx, ny;
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        nx = local.x / w;
        ny = local.y / h;
    } else {
        float t = std::tan(fieldOfView * degToRad * 0.5f);
        // Keeps the division finite for points level with the camera. Points behind it come out
        // mirrored in x and y; the returned z is the unadjusted depth, so its negative sign tells
        // them apart.
        float z = std::fabs(local.z) > 1e-6f ? local.z : 1e-6f;
        nx = local.x / (z * t * aspect());
        ny = local.y / (z * t);
    }
    return {(nx + 1) * 0.5f * static_cast<float>(s.width), (ny + 1) * 0.5f * static_cast<float>(s.height), local.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 sp) const {
    const Screen& s = world().screen;
    float nx = s.width > 0 ? sp.x / static_cast<float>(s.width) * 2 - 1 : 0;
    float ny = s.height > 0 ? sp.y / static_cast<float>(s.height) * 2 - 1 : 0;
    Vec3 local;
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        local = {nx * w, ny * h, sp.z};
    } else {
        float t = std::tan(fieldOfView * degToRad * 0.5f);
        // The view widens with depth, so the offsets scale by z; at z 0 every pixel lands on the
        // camera's own position.
        local = {nx * t * aspect() * sp.z, ny * t * sp.z, sp.z};
    }
    return entity().position() + entity().rotation() * local;
}

}  // namespace crown
