#include "battleground/WalkArea.h"

#include <algorithm>

#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace {

// Areas join when they wake and leave when destroyed, so a scene's unload takes its areas with it.
struct AwakeWalkAreas : crown::World::SystemState {
    std::vector<WalkArea*> areas;
};

}  // namespace

void WalkArea::declare(crown::ClassBuilder<WalkArea>& b) {
    b.field("center", &WalkArea::center).field("area", &WalkArea::area);
}

void WalkArea::awake() {
    world().systemState<AwakeWalkAreas>().areas.push_back(this);
}

void WalkArea::onDestroy() {
    std::erase(world().systemState<AwakeWalkAreas>().areas, this);
}

WalkArea* WalkArea::firstActive(crown::World& world) {
    for (WalkArea* a : world.systemState<AwakeWalkAreas>().areas)
        if (!a->isDestroyed() && a->entity().activeInHierarchy()) return a;
    return nullptr;
}
