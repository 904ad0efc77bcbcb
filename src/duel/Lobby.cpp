#include "duel/Lobby.h"

#include "platform/core/world.h"

void Lobby::declare(crown::ClassBuilder<Lobby>& b) {
    b.field("menuScene", &Lobby::menuScene)
        .field("gameScene", &Lobby::gameScene)
        .field("castlePrefab", &Lobby::castlePrefab)
        .method("LeaveRoom", &Lobby::LeaveRoom);
}

void Lobby::awake() {}
void Lobby::start() {}
void Lobby::onDestroy() {}
void Lobby::LeaveRoom() {}
void Lobby::onPlayerEnteredRoom(const crown::RoomPlayer&) {}
void Lobby::onLeftRoom() {}
void Lobby::spawnLocalCastle() {}
