#include "campaign/globalTouchManager.h"

#include "platform/core/world.h"

using crown::Entity;

std::vector<crown::Ref<Entity>> globalTouchManager::baseObjects;
crown::Ref<Entity> globalTouchManager::selectedBase;
int32_t globalTouchManager::selectionLevel = 0;
crown::Ref<Entity> globalTouchManager::objectTapped;
bool globalTouchManager::tapEnabled = false;

void globalTouchManager::declare(crown::ClassBuilder<globalTouchManager>& b) {
    b.field("selectionCircle", &globalTouchManager::selectionCircle);
}

void globalTouchManager::awake() {
    std::vector<Entity*> bases = world().findAllWithTag("Base");
    baseObjects.assign(bases.begin(), bases.end());
    selectedBase = nullptr;
    selectionLevel = 0;
    // Before the first tap the background counts as tapped, so nothing reads as a destination.
    objectTapped = world().findWithTag("Deactivator");
    tapEnabled = true;
}
