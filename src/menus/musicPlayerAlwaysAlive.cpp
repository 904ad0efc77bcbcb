/*
 * The first spawner to awake creates the player at its own position and rotation, then names it
 * and keeps it across scene loads.
 */
#include "menus/musicPlayerAlwaysAlive.h"

#include "platform/core/entity.h"
#include "platform/core/world.h"

bool musicPlayerAlwaysAlive::initFirstInstance = false;

void musicPlayerAlwaysAlive::declare(crown::ClassBuilder<musicPlayerAlwaysAlive>& b) {
    b.field("musicPlayerObject", &musicPlayerAlwaysAlive::musicPlayerObject);
}

void musicPlayerAlwaysAlive::awake() {
    if (initFirstInstance) return;
    // Raised before the spawn, so a spawn that returns null is not tried again.
    initFirstInstance = true;
    crown::Entity* player = world().spawn(musicPlayerObject, entity().position(), entity().rotation());
    if (!player) return;
    player->setName("musicPlayerStatic");
    player->dontDestroyOnLoad();
}
