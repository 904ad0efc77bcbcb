#pragma once
// The battlefield's start-up: the network rates, "StartGame" from the master 0.7 s in, the start banner with both
// names, and leaving when the other player leaves. It carries a scene network view so the call reaches it on
// both devices.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/room/roomService.h"

class InitializeGame : public crown::Component, public crown::RoomListener {
    CROWN_COMPONENT(InitializeGame)
public:
    static constexpr int streamRate = 3;
    static constexpr int sendRate = 30;
    static constexpr float startDelay = 0.7f;
    static constexpr float bannerSeconds = 3;

    // Set in the scene.
    std::string menuScene;
    crown::Ref<crown::Entity> startUI;                       // the banner, with a "start" animation trigger
    std::vector<crown::Ref<crown::Entity>> localPlayerName;  // UiTexts
    std::vector<crown::Ref<crown::Entity>> enemyPlayerName;  // UiTexts, at least as many

    void awake() override;
    void start() override;
    void onDestroy() override;

    // Remote call "StartGame", to all, from the master.
    void StartGame();
    void LoadMenu();
    bool BattleEnded() const;
    // The results panel's menu button: out of the room (if the end's "Disconnect" has not come yet), then LoadMenu.
    void BackToMenu();

    void onPlayerLeftRoom(const crown::RoomPlayer& player) override;
    void onLeftRoom() override;

private:
    crown::Routine StartUI();
    crown::Routine ShowStartUI();
    void bindMenuButton();

    bool listening = false;
};
