/*
 * Turns its entity a little each frame, in proportion to the frame's time.
 */
#include "campaign/SimpleRotation.h"

#include "platform/core/entity.h"
#include "platform/core/world.h"

void SimpleRotation::declare(crown::ClassBuilder<SimpleRotation>& b) {
    b.field("speed", &SimpleRotation::speed);
}

void SimpleRotation::update() {
    const float degrees = -speed * world().time.deltaTime;
    // The new turn goes on the left, so a tilted entity still spins about the upright axis.
    entity().setRotation(crown::Quat::axisAngle(crown::Vec3::up(), degrees) * entity().rotation());
}
