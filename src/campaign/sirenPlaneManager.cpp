/*
 * Starts the siren and the countdown to its own removal together, then sets the alpha from the
 * world clock, so planes that appear at different moments still pulse in step.
 */
#include "campaign/sirenPlaneManager.h"

#include <cmath>

#include "campaign/FxSoundPlayer.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/render/renderers.h"

namespace {

constexpr float lifetimeSeconds = 7.5f;
constexpr double timeDivisor = 1.3;
constexpr double pulseStep = 0.8;

}  // namespace

void sirenPlaneManager::declare(crown::ClassBuilder<sirenPlaneManager>& b) {
    b.field("sirenSfx", &sirenPlaneManager::sirenSfx);
}

void sirenPlaneManager::start() {
    FxSoundPlayer::playAtSourceVolume(entity(), sirenSfx, false);
    world().destroy(&entity(), lifetimeSeconds);
}

void sirenPlaneManager::update() {
    if (crown::MeshRenderer* r = entity().getInChildren<crown::MeshRenderer>())
        r->material.color.a = pulseAlpha(world().time.time);
}

float sirenPlaneManager::pulseAlpha(double gameTime) {
    // The alpha is the distance from x to the nearest multiple of pulseStep: at 0.78 seconds x is
    // 0.6, the nearest multiple 0.8 and the alpha 0.2.
    double x = gameTime / timeDivisor;
    return static_cast<float>(std::abs(x - pulseStep * std::round(x / pulseStep)));
}
