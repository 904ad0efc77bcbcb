/*
 * Schedules the entity's destruction once, so no countdown is kept here.
 */
#include "campaign/DestroyDelayed.h"

#include "platform/core/world.h"

void DestroyDelayed::declare(crown::ClassBuilder<DestroyDelayed>&) {}

void DestroyDelayed::start() {
    world().destroy(&entity(), destroyTime);
}
