#include "duel/MainMenu.h"

#include "platform/core/world.h"

void MainMenu::declare(crown::ClassBuilder<MainMenu>& b) {
    b.field("nameLabel", &MainMenu::nameLabel)
        .field("nameScreen", &MainMenu::nameScreen)
        .field("nameInput", &MainMenu::nameInput)
        .field("mainUI", &MainMenu::mainUI)
        .field("inbetweenScene", &MainMenu::inbetweenScene)
        .field("resetPanel", &MainMenu::resetPanel)
        .method("SubmitName", &MainMenu::SubmitName)
        .method("Battle", &MainMenu::Battle)
        .method("BacktoOnoff", &MainMenu::BacktoOnoff)
        .method("ConfirmReset", &MainMenu::ConfirmReset)
        .method("CancelReset", &MainMenu::CancelReset);
}

void MainMenu::awake() {}
void MainMenu::start() {}
void MainMenu::update() {}
void MainMenu::onDestroy() {}
void MainMenu::SubmitName() {}
void MainMenu::Battle() {}
void MainMenu::BacktoOnoff() {}
void MainMenu::ConfirmReset() {}
void MainMenu::CancelReset() {}
void MainMenu::onConnectedToMaster() {}
void MainMenu::onJoinRandomFailed(const std::string&) {}
void MainMenu::onCreateRoomFailed(const std::string&) {}
void MainMenu::onDisconnected(const std::string&) {}
void MainMenu::onJoinedRoom() {}
