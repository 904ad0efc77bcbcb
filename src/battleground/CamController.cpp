#include "battleground/CamController.h"

#include <algorithm>
#include <cmath>

#include "battleground/CharacterManager.h"
#include "battleground/Mobile.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/uiSystem.h"

using crown::Touch;
using crown::TouchPhase;
using crown::Vec2;
using crown::Vec3;

float CamController::movespeed = 0;
float CamController::zoomSpeed = 0;
float CamController::mouseSensitivity = 0;
float CamController::clampAngle = 0;

namespace {

// The height of the field that a dragging finger holds on to.
constexpr float fieldHeight = 0;
// A finger must travel this share of the screen's height before it drags the field, so a tap never jolts it.
constexpr float dragSlopShare = 0.015f;
// Stands for the finger of a gesture that has become a pinch.
constexpr int pinchGesture = -2;
// A pinch as wide as this share of the screen's height is one wheel notch.
constexpr float pinchNotchShare = 0.05f;

bool pointOnField(const crown::Camera& camera, Vec2 screenPoint, Vec3& out) {
    const crown::Ray ray = camera.screenPointToRay(screenPoint);
    if (ray.direction.y > -1e-4f) return false;  // looking at or above the horizon
    const float distance = (fieldHeight - ray.origin.y) / ray.direction.y;
    out = ray.point(distance);
    return true;
}

Vec3 flat(Vec3 v) {
    const Vec3 f{v.x, 0, v.z};
    const float length = f.length();
    return length > 1e-5f ? f * (1 / length) : Vec3{};
}

}  // namespace

void CamController::declare(crown::ClassBuilder<CamController>& b) {
    b.field("lowestHeight", &CamController::lowestHeight).field("highestHeight", &CamController::highestHeight);
}

void CamController::awake() {
    const Vec3 start = entity().localEulerAngles();
    rotationX = start.x;
    rotationY = start.y;
}

void CamController::update() {
    followFingers();
    moveWithKeys();
    zoomWithWheel();
    lookWithMouse();
}

// Gestures belong to the phone scheme, and stand aside while the finger deploys by dragging a unit's button or
// draws a selection rectangle (selection mode also turns camEnabled off).
bool CamController::gesturesAllowed() const {
    if (!Mobile::camEnabled) return false;
    const crown::World& w = world();
    if (!w.find("Mobile") && !w.find("Mobile multiplayer")) return false;
    if (crown::Entity* manager = w.find("Manager"))
        if (const auto* characters = manager->get<CharacterManager>())
            if (characters->dragging() || characters->rectangleShown()) return false;
    return true;
}

void CamController::followFingers() {
    const crown::InputState& input = world().input;
    if (!gesturesAllowed() || input.touches.empty()) {
        fingerId = -1;
        return;
    }
    if (input.touchCount() >= 2) {
        // A second finger turns the drag into a pinch until every finger is up.
        fingerId = pinchGesture;
        pinch(input.touch(0), input.touch(1));
        return;
    }
    if (fingerId == pinchGesture) return;
    const Touch& finger = input.touch(0);
    if (finger.fingerId != fingerId || finger.phase == TouchPhase::Began) {
        fingerId = finger.fingerId;
        fingerStart = finger.position - finger.deltaPosition;
        fingerDragging = false;
        // A finger that lands on a control belongs to the control.
        fingerIgnored = world().ui().isOverInterface(fingerStart);
    }
    if (fingerIgnored) return;
    if (!fingerDragging) {
        const float slop = dragSlopShare * static_cast<float>(world().screen.height);
        if ((finger.position - fingerStart).length() < slop) return;
        // The drag takes up the whole way from where the finger landed, so the field stays under it.
        fingerDragging = true;
        dragField(fingerStart, finger.position);
        return;
    }
    dragField(finger.position - finger.deltaPosition, finger.position);
}

// The point of the field under `from` moves to lie under `to`.
void CamController::dragField(Vec2 from, Vec2 to) {
    const crown::Camera* camera = entity().get<crown::Camera>();
    if (!camera || from == to) return;
    Vec3 was, now;
    if (!pointOnField(*camera, from, was) || !pointOnField(*camera, to, now)) return;
    entity().translate({was.x - now.x, 0, was.z - now.z});
}

void CamController::pinch(const Touch& a, const Touch& b) {
    const float apartNow = (a.position - b.position).length();
    const float apartBefore = ((a.position - a.deltaPosition) - (b.position - b.deltaPosition)).length();
    const float notch = pinchNotchShare * static_cast<float>(world().screen.height);
    if (notch > 0) zoom((apartNow - apartBefore) / notch);
}

void CamController::zoom(float notches) {
    const Vec3 forward = entity().forward();
    float distance = notches * zoomSpeed;
    if (distance == 0) return;
    // Keep the height within its bounds by shortening the step along the view.
    const float height = entity().position().y;
    if (std::fabs(forward.y) > 1e-5f) {
        const float lowest = (lowestHeight - height) / forward.y;
        const float highest = (highestHeight - height) / forward.y;
        distance = std::clamp(distance, std::min(lowest, highest), std::max(lowest, highest));
    }
    entity().translate(forward * distance);
}

void CamController::moveWithKeys() {
    const crown::InputState& input = world().input;
    float ahead = 0, aside = 0;
    if (input.getKey(crown::Key::W)) ahead += 1;
    if (input.getKey(crown::Key::S)) ahead -= 1;
    if (input.getKey(crown::Key::D)) aside += 1;
    if (input.getKey(crown::Key::A)) aside -= 1;
    if (ahead == 0 && aside == 0) return;
    // Over the field, whatever the pitch: W goes towards what the camera looks at, not into the ground.
    const float step = world().time.deltaTime * movespeed;
    entity().translate((flat(entity().forward()) * ahead + flat(entity().right()) * aside) * step);
}

void CamController::zoomWithWheel() {
    const crown::InputState& input = world().input;
    if (input.mouseScrollDelta.y == 0 || input.pointerOverInterface) return;
    zoom(input.mouseScrollDelta.y);
}

void CamController::lookWithMouse() {
    const crown::InputState& input = world().input;
    const bool held = input.getMouseButton(crown::mouseRight) || input.getMouseButton(crown::mouseMiddle);
    if (!held) {
        looking = false;
        return;
    }
    if (!looking) {
        looking = true;
        lookFrom = input.mousePosition;
        return;
    }
    const Vec2 moved = input.mousePosition - lookFrom;
    lookFrom = input.mousePosition;
    if (moved.x == 0 && moved.y == 0) return;
    const float limit = std::fabs(clampAngle);
    // Moving the mouse up lifts the view: a smaller pitch.
    look.x = std::clamp(look.x - moved.y * mouseSensitivity, -limit, limit);
    look.y = std::clamp(look.y + moved.x * mouseSensitivity, -limit, limit);
    entity().setLocalEulerAngles({rotationX + look.x, rotationY + look.y, 0});
}
