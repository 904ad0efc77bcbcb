#include "battleground/Castle.h"

void Castle::declare(crown::ClassBuilder<Castle>& b) {
    b.field("lives", &Castle::lives).field("size", &Castle::size);
}
