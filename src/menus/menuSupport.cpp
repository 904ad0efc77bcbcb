#include "menus/menuSupport.h"

#include <limits>

#include "platform/audio/audio.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace menuSupport {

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

crown::Entity* castTapRay(crown::World& world, crown::Vec2 point, crown::Ray& ray, crown::RaycastHit& hit) {
    crown::Camera* camera = world.mainCamera();
    if (!camera) return nullptr;
    ray = camera->screenPointToRay(point);
    if (!world.raycast(ray, std::numeric_limits<float>::infinity(), hit)) return nullptr;
    return hit.entity;
}

crown::Entity* tappedEntity(crown::World& world, crown::Ray& ray, crown::RaycastHit& hit) {
    crown::Vec2 point;
    if (!findTap(world.input, point)) return nullptr;
    return castTapRay(world, point, ray, hit);
}

void playSfx(crown::Entity& on, const std::string& clip) {
    crown::AudioSource* source = on.get<crown::AudioSource>();
    if (!source) return;
    source->clip = clip;
    if (!source->isPlaying()) source->play();
}

}  // namespace menuSupport
