#include "battleground/Arrow.h"

#include "platform/core/world.h"
#include "platform/physics/physics.h"

void Arrow::declare(crown::ClassBuilder<Arrow>& b) {
    b.field("arrowOwner", &Arrow::arrowOwner).field("archerTag", &Arrow::archerTag);
}

void Arrow::awake() {
    rb = entity().get<crown::Rigidbody>();
    world().destroy(&entity(), lifetimeSeconds);
}

// The archer names itself right after the spawn, so the side is read on the first tick, not inside the spawn.
void Arrow::start() {
    takeOwnerTag();
}

void Arrow::takeOwnerTag() {
    if (arrowOwner) archerTag = arrowOwner->tag();
}

void Arrow::update() {
    const crown::Rigidbody* body = rb.get();
    if (!body || body->velocity.sqrLength() <= 0) return;
    entity().lookAt(entity().position() + body->velocity);
}

void Arrow::onTriggerEnter(crown::Collider& other) {
    // A hit before the first tick (spawned inside a soldier) still knows its side.
    if (archerTag.empty()) takeOwnerTag();
    crown::Entity& hit = other.entity();
    const bool soldier = hit.compareTag("Enemy") || hit.compareTag("Knight");
    if (soldier && hit.tag() != archerTag) {
        if (crown::Rigidbody* body = rb.get()) {
            body->velocity = crown::Vec3::zero();
            body->isKinematic = true;
        }
        entity().setParent(&hit);
    } else if (hit.compareTag("Battle ground")) {
        world().destroy(&entity());
    }
}
