/*
 * Schedules its entity's delayed destruction at start and needs no update.
 */
#include "campaign/stone.h"

#include "platform/core/world.h"

namespace {

constexpr float lifetimeSeconds = 0.8f;

}  // namespace

void stone::declare(crown::ClassBuilder<stone>&) {}

void stone::start() {
    world().destroy(&entity(), lifetimeSeconds);
}
