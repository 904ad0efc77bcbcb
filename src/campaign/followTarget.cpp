/*
 * Each tick moves its entity to the target's position plus offset; without a target it stays put.
 */
#include "campaign/followTarget.h"

void followTarget::declare(crown::ClassBuilder<followTarget>& b) {
    b.field("targetToFollow", &followTarget::targetToFollow).field("offset", &followTarget::offset);
}

void followTarget::update() {
    if (targetToFollow) entity().setPosition(targetToFollow->position() + offset);
}
