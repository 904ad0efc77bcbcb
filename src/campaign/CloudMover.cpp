/*
 * Moves a cloud at a speed and direction picked in awake() and destroys it beyond the map's edge.
 */
#include "campaign/CloudMover.h"

#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace {

// Whole numbers; the upper end is excluded.
constexpr int slowest = 2;
constexpr int fastest = 12;
constexpr crown::Vec3 driftPerSpeed{0.1f, 0, 0.035f};
constexpr float edgeX = 25;

}  // namespace

void CloudMover::declare(crown::ClassBuilder<CloudMover>&) {}

void CloudMover::awake() {
    speed = static_cast<float>(world().random.range(slowest, fastest));
    // Read once, so the entity must already stand at its entry point: x = 15 gives -1, x = -15
    // gives 1, and 0 counts as right.
    dir = entity().position().x >= 0 ? -1.0f : 1.0f;
}

void CloudMover::update() {
    crown::Vec3 step{dir * driftPerSpeed.x, driftPerSpeed.y, driftPerSpeed.z};
    entity().translate(step * (world().time.deltaTime * speed));
    float x = entity().position().x;
    if (x > edgeX || x < -edgeX) world().destroy(&entity());
}
