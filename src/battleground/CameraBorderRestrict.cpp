#include "battleground/CameraBorderRestrict.h"

void CameraBorderRestrict::declare(crown::ClassBuilder<CameraBorderRestrict>& b) {
    b.field("X1", &CameraBorderRestrict::X1)
        .field("X2", &CameraBorderRestrict::X2)
        .field("Z1", &CameraBorderRestrict::Z1)
        .field("Z2", &CameraBorderRestrict::Z2);
}

void CameraBorderRestrict::lateUpdate() {
    crown::Vec3 p = entity().position();
    const crown::Vec3 before = p;
    // In this order: a box given the wrong way round ends on its highest sides.
    if (X1 && p.x <= X1->position().x) p.x = X1->position().x;
    if (X2 && p.x >= X2->position().x) p.x = X2->position().x;
    if (Z1 && p.z <= Z1->position().z) p.z = Z1->position().z;
    if (Z2 && p.z >= Z2->position().z) p.z = Z2->position().z;
    if (p.x != before.x || p.z != before.z) entity().setPosition(p);
}
