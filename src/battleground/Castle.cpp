#include "battleground/Castle.h"

#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace {

// The gate and the part named "1" are built upright in their own frame: their broken pieces are too.
bool fallsUnrotated(const crown::Entity& part) {
    return part.name() == "Castle gate" || part.name() == "1";
}

}  // namespace

void Castle::declare(crown::ClassBuilder<Castle>& b) {
    b.field("lives", &Castle::lives).field("size", &Castle::size).field("fracture", &Castle::fracture);
}

void Castle::update() {
    if (lives > 0) return;
    lives = 0;
    crown::Entity& part = entity();
    if (!fracture.empty()) {
        const crown::Quat rotation =
            fallsUnrotated(part) ? crown::Quat::identity() : crown::Quat::euler(0, part.eulerAngles().y, 0);
        world().spawn(fracture, part.position(), rotation);
    }
    // The ground the part stood on opens to the soldiers at once.
    world().navigation().removeObstacle(part);
    world().destroy(&part);
}
