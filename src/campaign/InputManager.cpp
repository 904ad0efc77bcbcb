/*
 * Finds the entity under a tap, records it in shared statics and compares its name.
 */
#include "campaign/InputManager.h"

#include "platform/core/world.h"
#include "platform/input/tapFinder.h"

crown::RaycastHit InputManager::masterHitInfo;
crown::Ray InputManager::masterRay;
crown::Ref<crown::Entity> InputManager::masterObjectTapped;

void InputManager::declare(crown::ClassBuilder<InputManager>&) {}

bool InputManager::GetInput(crown::World& world, std::string_view _targetName) {
    crown::RaycastHit hit;
    crown::Entity* tapped = crown::tappedEntity(world, masterRay, hit);
    if (!tapped) return false;
    // Stored before the name test, so a tap on another entity is recorded too.
    masterHitInfo = hit;
    masterObjectTapped = tapped;
    return tapped->name() == _targetName;
}
