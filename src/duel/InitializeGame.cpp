#include "duel/InitializeGame.h"

#include "platform/core/world.h"

void InitializeGame::declare(crown::ClassBuilder<InitializeGame>& b) {
    b.field("menuScene", &InitializeGame::menuScene)
        .field("startUI", &InitializeGame::startUI)
        .field("localPlayerName", &InitializeGame::localPlayerName)
        .field("enemyPlayerName", &InitializeGame::enemyPlayerName)
        .method("StartGame", &InitializeGame::StartGame)
        .method("LoadMenu", &InitializeGame::LoadMenu);
}

void InitializeGame::awake() {}
void InitializeGame::start() {}
void InitializeGame::onDestroy() {}
void InitializeGame::StartGame() {}
void InitializeGame::LoadMenu() {}
bool InitializeGame::BattleEnded() const {
    return false;
}
void InitializeGame::onPlayerLeftRoom(const crown::RoomPlayer&) {}
void InitializeGame::onLeftRoom() {}
crown::Routine InitializeGame::StartUI() {
    co_return;
}
crown::Routine InitializeGame::ShowStartUI() {
    co_return;
}
