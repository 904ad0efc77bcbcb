#include "battleground/CharacterManager.h"

int32_t CharacterManager::gold = CharacterManager::startGold;
crown::Vec3 CharacterManager::clickedPos{};
crown::Ref<crown::Entity> CharacterManager::target;

void CharacterManager::declare(crown::ClassBuilder<CharacterManager>&) {}
