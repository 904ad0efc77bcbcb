#include "campaign/gameManager.h"

bool gameManager::GameIsFinished = false;

void gameManager::declare(crown::ClassBuilder<gameManager>&) {}

void gameManager::awake() {
    GameIsFinished = false;
}
