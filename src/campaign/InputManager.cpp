#include "campaign/InputManager.h"

#include <limits>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"

crown::RaycastHit InputManager::masterHitInfo;
crown::Ray InputManager::masterRay;
crown::Ref<crown::Entity> InputManager::masterObjectTapped;

namespace {

bool findTap(const crown::InputState& input, crown::Vec2& point) {
    if (input.touchCount() > 0 && input.touch(0).phase == crown::TouchPhase::Ended) {
        point = input.touch(0).position;
        return true;
    }
    if (input.getMouseButtonUp(crown::mouseLeft)) {
        point = input.mousePosition;
        return true;
    }
    return false;
}

}  // namespace

void InputManager::declare(crown::ClassBuilder<InputManager>&) {}

bool InputManager::GetInput(crown::World& world, std::string_view _targetName) {
    crown::Vec2 point;
    if (!findTap(world.input, point)) return false;
    crown::Camera* camera = world.mainCamera();
    if (!camera) return false;
    masterRay = camera->screenPointToRay(point);
    crown::RaycastHit hit;
    if (!world.raycast(masterRay, std::numeric_limits<float>::infinity(), hit) || !hit.entity) return false;
    masterHitInfo = hit;
    masterObjectTapped = hit.entity;
    return hit.entity->name() == _targetName;
}
