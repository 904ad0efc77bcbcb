/*
 * Schedules its own entity's destruction on waking, so `lifetime` must be set before then.
 */
#include "battleground/DeleteParticles.h"

#include "platform/core/world.h"

void DeleteParticles::declare(crown::ClassBuilder<DeleteParticles>& b) {
    b.field("lifetime", &DeleteParticles::lifetime);
}

void DeleteParticles::awake() {
    world().destroy(&entity(), lifetime);
}
