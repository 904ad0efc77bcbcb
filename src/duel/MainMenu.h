#pragma once
// The duel's start menu ("Start Menu"): the player's name, the start control that connects and finds a room, and
// the way back to the mode selection. It hears the room service's connection and room events.
#include <string>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/room/roomService.h"

class MainMenu : public crown::Component, public crown::RoomListener {
    CROWN_COMPONENT(MainMenu)
public:
    // Set in the scene.
    crown::Ref<crown::Entity> nameLabel;   // a UiText: the stored name
    crown::Ref<crown::Entity> nameScreen;  // the name-entry panel
    crown::Ref<crown::Entity> nameInput;   // a UiInputField
    crown::Ref<crown::Entity> mainUI;      // the menu's main panel, hidden while connecting
    std::string inbetweenScene;            // the waiting room
    // The panel that asks before the whole preference store is cleared (the P key); none: the key does nothing.
    crown::Ref<crown::Entity> resetPanel;
    // Shown while the menu is on its way into a room, in the main panel's place; optional.
    crown::Ref<crown::Entity> connectingUI;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // Bound to the menu's controls.
    void SubmitName();
    void Battle();
    void BacktoOnoff();
    // The reset panel's two answers.
    void ConfirmReset();
    void CancelReset();

    bool connecting() const { return isConnecting; }

    void onConnectedToMaster() override;
    void onJoinRandomFailed(const std::string& reason) override;
    void onCreateRoomFailed(const std::string& reason) override;
    void onDisconnected(const std::string& reason) override;
    void onJoinedRoom() override;

private:
    bool isConnecting = false;
    std::string gameVersion = "1";
    bool listening = false;

    void setConnecting(bool on);
};
