/*
 * Turns a frame's input into a screen point, then into a ray and the entity it hits. A lifted
 * first finger wins over the mouse, and a miss at any stage ends in null.
 */
#include "platform/input/tapFinder.h"

#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace crown {

bool findTap(const InputState& input, Vec2& point, MouseTap mouse) {
    // Only touch 0 is examined, so a second finger lifting is no tap.
    if (input.touchCount() > 0 && input.touch(0).phase == TouchPhase::Ended) {
        point = input.touch(0).position;
        return true;
    }
    bool clicked = mouse == MouseTap::press ? input.getMouseButtonDown(mouseLeft) : input.getMouseButtonUp(mouseLeft);
    if (!clicked) return false;
    point = input.mousePosition;
    return true;
}

Entity* entityAtScreenPoint(World& world, Vec2 point, Ray& ray, RaycastHit& hit, float reach) {
    Camera* camera = world.mainCamera();
    if (!camera) return nullptr;
    ray = camera->screenPointToRay(point);
    // `ray` is already written here, even when nothing is hit.
    if (!world.raycast(ray, reach, hit)) return nullptr;
    return hit.entity;
}

Entity* tappedEntity(World& world, Ray& ray, RaycastHit& hit, MouseTap mouse, float reach) {
    Vec2 point;
    if (!findTap(world.input, point, mouse)) return nullptr;
    return entityAtScreenPoint(world, point, ray, hit, reach);
}

}  // namespace crown
