#include "duel/Lobby.h"

#include "duel/CastleMultiplayer.h"
#include "duel/duelReport.h"
#include "navigation/nowLoading.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/assets.h"
#include "platform/scene/sceneLoader.h"
#include "platform/ui/uiComponents.h"

void Lobby::declare(crown::ClassBuilder<Lobby>& b) {
    b.field("menuScene", &Lobby::menuScene)
        .field("gameScene", &Lobby::gameScene)
        .field("castlePrefab", &Lobby::castlePrefab)
        .field("roomNameLabel", &Lobby::roomNameLabel)
        .method("LeaveRoom", &Lobby::LeaveRoom);
}

void Lobby::awake() {
    world().room().addListener(this);
    listening = true;
}

void Lobby::onDestroy() {
    if (listening) world().room().removeListener(this);
    listening = false;
}

void Lobby::start() {
    crown::RoomService& room = world().room();
    if (!room.isConnected()) {
        nowLoading::loadOrCallOff(world(), menuScene);
        return;
    }
    master = room.isMasterClient();
    if (roomNameLabel)
        if (auto* text = roomNameLabel->get<crown::UiText>()) text->text = "Room " + room.roomName();
    spawnLocalCastle();
}

// The castle survives scene loads, so it is spawned once per room; leaving the room removes it, and the next
// visit spawns a new one. The two castles face each other across the field's middle.
void Lobby::spawnLocalCastle() {
    if (castlePrefab.empty() || CastleMultiplayer::LocalCastle) return;
    if (!castlePrefab.asset) castlePrefab.asset = world().assets().findTemplate(castlePrefab.name);
    crown::Vec3 position = castlePrefab.asset ? crown::templatePosition(*castlePrefab.asset) : crown::Vec3{};
    crown::Quat rotation = crown::Quat::euler(0, 0, 0);
    if (master) {
        rotation = crown::Quat::euler(0, 180, 0);
    } else {
        position.x = -position.x;
    }
    world().room().instantiate(castlePrefab.name, position, rotation, 0);
}

void Lobby::onPlayerEnteredRoom(const crown::RoomPlayer& player) {
    crown::Log::write("Second player entered (" + player.nickname + ")");
    // The other device follows through scene synchronisation.
    if (master) world().room().loadScene(gameScene);
}

void Lobby::LeaveRoom() {
    world().room().leaveRoom();
}

void Lobby::onLeftRoom() {
    duelReport::noteLeftRoom(world());
    nowLoading::loadOrCallOff(world(), menuScene);
}
