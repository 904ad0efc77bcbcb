#include "campaign/Timestop.h"

#include "platform/core/world.h"

void Timestop::declare(crown::ClassBuilder<Timestop>&) {}

// Every tick rather than once: whatever else restores the time scale, the game stays frozen.
void Timestop::update() {
    world().time.timeScale = 0;
}
