/*
 * Destroys its own entity once `target` is gone, but `start` sets a three-second wait running
 * first, so the ring outlasts a wave that ends at once.
 */
#include "campaign/waveCircleManager.h"

#include "platform/core/world.h"

namespace {

constexpr double shortestShowSeconds = 3;

}  // namespace

void waveCircleManager::declare(crown::ClassBuilder<waveCircleManager>& b) {
    b.field("target", &waveCircleManager::target);
}

void waveCircleManager::start() {
    runUpdate = false;
    startRoutine(allowRemoval());
}

void waveCircleManager::update() {
    if (runUpdate && !target) world().destroy(&entity());
}

crown::Routine waveCircleManager::allowRemoval() {
    co_await crown::waitSeconds(shortestShowSeconds);
    runUpdate = true;
}
