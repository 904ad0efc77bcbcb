/*
 * Moves a line along negative z and returns it to the far end past the limit.
 */
#include "campaign/ScanLineMover.h"

#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace {

constexpr float unitsPerSecond = 0.95f;
constexpr float wrapZ = 7.5f;

}  // namespace

void ScanLineMover::declare(crown::ClassBuilder<ScanLineMover>&) {}

void ScanLineMover::update() {
    entity().translate({0, 0, -unitsPerSecond * world().time.deltaTime});
    crown::Vec3 at = entity().position();
    // Placed exactly at the top, so overshoot does not accumulate.
    if (at.z < -wrapZ) entity().setPosition({at.x, at.y, wrapZ});
}
