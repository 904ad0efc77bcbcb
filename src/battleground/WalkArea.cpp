#include "battleground/WalkArea.h"

void WalkArea::declare(crown::ClassBuilder<WalkArea>& b) {
    b.field("center", &WalkArea::center).field("area", &WalkArea::area);
}
