#include "battleground/Mobile.h"

#include "battleground/CharacterManager.h"
#include "platform/core/world.h"
#include "platform/ui/uiComponents.h"

bool Mobile::camEnabled = true;
bool Mobile::deployMode = true;
bool Mobile::selectionModeMove = false;

void Mobile::declare(crown::ClassBuilder<Mobile>& b) {
    b.method("toggleDeployMode", &Mobile::toggleDeployMode);
}

void Mobile::toggleDeployMode() {
    deployMode = !deployMode;
    crown::Entity* deployButton = world().find("Deploy units button");
    auto* image = deployButton ? deployButton->get<crown::UiImage>() : nullptr;
    if (deployMode) {
        if (image) image->color = crown::Color::red();
        // Deploying and selecting exclude each other on a phone.
        if (CharacterManager::selectionMode)
            if (crown::Entity* manager = world().find("Manager"))
                if (auto* characters = manager->get<CharacterManager>()) characters->selectCharacters();
    } else {
        if (image) image->color = crown::Color::white();
        camEnabled = true;
    }
}
