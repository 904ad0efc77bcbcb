#include "battleground/CamController.h"

#include "platform/core/entity.h"

float CamController::movespeed = 0;
float CamController::zoomSpeed = 0;
float CamController::mouseSensitivity = 0;
float CamController::clampAngle = 0;

void CamController::declare(crown::ClassBuilder<CamController>&) {}

void CamController::awake() {
    const crown::Vec3 start = entity().localEulerAngles();
    rotationX = start.x;
    rotationY = start.y;
}
