#pragma once
// The duel's waiting room: spawns this device's castle once and, on the room's master, takes both players to the
// battlefield when the second one arrives.
#include <string>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/values.h"
#include "platform/room/roomService.h"

class Lobby : public crown::Component, public crown::RoomListener {
    CROWN_COMPONENT(Lobby)
public:
    // Set in the scene.
    std::string menuScene;
    std::string gameScene;
    // A UiText that names the room while the player waits; optional.
    crown::Ref<crown::Entity> roomNameLabel;

    void awake() override;
    void start() override;
    void onDestroy() override;

    // Bound to the leave control.
    void LeaveRoom();

    bool isMaster() const { return master; }

    void onPlayerEnteredRoom(const crown::RoomPlayer& player) override;
    void onLeftRoom() override;

private:
    // The duel castle, spawned through the room service by its name; set in the scene.
    crown::TemplateRef castlePrefab;
    bool master = false;
    bool listening = false;

    void spawnLocalCastle();
};
