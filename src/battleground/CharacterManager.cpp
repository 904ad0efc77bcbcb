#include "battleground/CharacterManager.h"

#include "platform/input/input.h"
#include "platform/scene/checker.h"

int32_t CharacterManager::gold = CharacterManager::startGold;
crown::Vec3 CharacterManager::clickedPos{};
crown::Ref<crown::Entity> CharacterManager::target;
bool CharacterManager::selectionMode = false;

void Troop::declare(crown::RecordBuilder<Troop>& b) {
    b.field("deployableTroops", &Troop::deployableTroops)
        .field("troopCosts", &Troop::troopCosts)
        .field("buttonImage", &Troop::buttonImage);
}

void CharacterManager::declare(crown::ClassBuilder<CharacterManager>& b) {
    b.field("troops", &CharacterManager::troops)
        .field("button", &CharacterManager::button)
        .field("newUnitEffect", &CharacterManager::newUnitEffect)
        .field("cursorTexture", &CharacterManager::cursorTexture)
        .field("cursorTexture1", &CharacterManager::cursorTexture1)
        .field("rectangleStyle", &CharacterManager::rectangleStyle)
        .field("highlightSelectedButton", &CharacterManager::highlightSelectedButton)
        .field("buttonHighlight", &CharacterManager::buttonHighlight)
        .field("bombLoadingSpeed", &CharacterManager::bombLoadingSpeed)
        .field("BombRange", &CharacterManager::BombRange)
        .field("bombExplosion", &CharacterManager::bombExplosion)
        .field("deselectKey", &CharacterManager::deselectKey)
        .field("mobileDragInput", &CharacterManager::mobileDragInput)
        .field("originalPreviewSize", &CharacterManager::originalPreviewSize)
        .field("dragPreviewSize", &CharacterManager::dragPreviewSize)
        .method("addCharacterButtons", &CharacterManager::addCharacterButtons)
        .method("selectUnit", &CharacterManager::selectUnit)
        .method("placeBomb", &CharacterManager::placeBomb)
        .method("selectCharacters", &CharacterManager::selectCharacters)
        .method("AddGold", &CharacterManager::AddGold)
        .check([](CharacterManager& m, crown::CheckContext& ctx) {
            if (crown::keyFromName(m.deselectKey) == crown::Key::None)
                ctx.fail("deselectKey", "\"" + m.deselectKey + "\" is not a key name");
            for (size_t i = 0; i < m.troops.size(); ++i)
                if (m.troops[i].deployableTroops.empty())
                    ctx.fail("troops[" + std::to_string(i) + "].deployableTroops", "a troop needs a soldier template");
        });
}

// The behaviour follows; the fields come first so that levels can be written against them.
void CharacterManager::awake() {}
void CharacterManager::start() {}
void CharacterManager::update() {}
void CharacterManager::onGUI() {}
void CharacterManager::addCharacterButtons() {}
void CharacterManager::selectUnit(int unit) {
    selectedUnit = unit;
}
void CharacterManager::placeBomb() {
    isPlacingBomb = true;
}
void CharacterManager::selectCharacters() {
    selectionMode = !selectionMode;
}
void CharacterManager::AddGold() {
    gold += income;
}
void CharacterManager::CreateUnit(const crown::RaycastHit&) {}
crown::Routine CharacterManager::GoldWarning() {
    co_return;
}
crown::Routine CharacterManager::AddedGoldText() {
    co_return;
}
bool CharacterManager::IsPointerOverUIObject() const {
    return false;
}
crown::ScreenRect CharacterManager::selectionRect() const {
    return {};
}
