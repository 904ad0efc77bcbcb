#include "duel/MultiplayerDelete.h"

#include "platform/core/world.h"
#include "platform/room/roomService.h"

void MultiplayerDelete::declare(crown::ClassBuilder<MultiplayerDelete>& b) {
    b.field("lifetime", &MultiplayerDelete::lifetime);
}

void MultiplayerDelete::start() {
    startRoutine(deleteAfterLifetime());
}

// The master's destroy removes the copy on the other device too; there the routine waits for nothing.
crown::Routine MultiplayerDelete::deleteAfterLifetime() {
    co_await crown::waitSeconds(lifetime);
    if (world().room().isMasterClient()) world().room().destroy(&entity());
}
