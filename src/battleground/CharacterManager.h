#pragma once
// The player's side of a battle-ground level, beside `Manager` on the entity "Manager": the purse, one button
// per deployable unit type, deployment where the player taps the ground (or drops a dragged button), the
// rubber-band selection of the player's soldiers, and the bomb that kills every enemy within its radius.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/values.h"
#include "platform/math/vec.h"
#include "platform/ui/immediateGui.h"

namespace crown {
struct RaycastHit;
}

// One deployable unit type.
struct Troop {
    crown::TemplateRef deployableTroops;  // the soldier spawned; its Character's damage and lives go on the button
    int32_t troopCosts = 0;               // price in gold
    std::string buttonImage;              // texture of the unit's button
    crown::Ref<crown::Entity> button;     // built when the match starts

    static void declare(crown::RecordBuilder<Troop>& b);
};

class CharacterManager : public crown::Component {
    CROWN_COMPONENT(CharacterManager)
public:
    // Shared by the whole game: the purse outlives scene loads and is set again when a level starts.
    static constexpr int32_t startGold = 500;
    static int32_t gold;
    // The ground point of the last move order.
    static crown::Vec3 clickedPos;
    // The move marker: the scene entity named "target".
    static crown::Ref<crown::Entity> target;
    // The pointer draws a selection rectangle instead of deploying.
    static bool selectionMode;

    static constexpr int32_t income = 100;
    static constexpr float firstIncomeDelay = 1;
    static constexpr float incomePeriod = 5;
    static constexpr float addedGoldSeconds = 0.7f;
    static constexpr float goldWarningSeconds = 2;
    // The bomb's range marker hangs this high over the field and shines down.
    static constexpr float bombRangeHeight = 75;
    static constexpr crown::Color poorTint{0.7f, 0.7f, 0.7f, 1};
    // Canvas units between two unit buttons.
    static constexpr float buttonGap = 12;

    // Set in the scene.
    std::vector<Troop> troops;
    // The game's own looks unless a level sets others.
    crown::TemplateRef button{"battleground/ui/unitButton"};
    crown::TemplateRef newUnitEffect{"battleground/ui/newUnitEffect"};
    std::string cursorTexture = "cursor_deploy";
    std::string cursorTexture1 = "cursor_select";
    crown::GuiStyle rectangleStyle{{0.35f, 0.85f, 1, 1}, 2, {0.35f, 0.85f, 1, 0.12f}};
    bool highlightSelectedButton = true;
    crown::Color buttonHighlight{1, 0.84f, 0.2f, 1};
    float bombLoadingSpeed = 0.05f;  // charge per second; ready at 1
    float BombRange = 30;            // the bomb's diameter in world units, and the spot angle of its marker
    crown::TemplateRef bombExplosion{"battleground/ui/bombExplosion"};
    std::string deselectKey = "X";  // a key name ("X", "Escape", ...)
    bool mobileDragInput = false;
    bool originalPreviewSize = false;
    int32_t dragPreviewSize = 120;  // pixels

    void awake() override;
    void start() override;
    void update() override;
    void onGUI() override;

    void addCharacterButtons();
    void selectUnit(int unit);
    void placeBomb();
    void selectCharacters();
    void AddGold();
    void CreateUnit(const crown::RaycastHit& hit);
    crown::Routine GoldWarning();
    crown::Routine AddedGoldText();
    bool IsPointerOverUIObject() const;

    // For tests and the bot.
    int32_t chosenUnit() const { return selectedUnit; }
    float bombCharge() const { return bombProgress; }
    void setBombCharge(float charge) { bombProgress = charge; }
    bool placingBomb() const { return isPlacingBomb; }
    bool rectangleShown() const { return visible; }
    bool dragging() const { return canDrag; }
    crown::Entity* preview() const { return dragPreview.get(); }
    // The selection rectangle now, in screen pixels from the top left, y down.
    crown::ScreenRect selectionRect() const;

private:
    int32_t chosenPrice() const;
    void chargeBomb();
    void dropBomb(crown::Vec3 point);
    void beginDrag(const Troop& chosen);
    // The entity that carries the level's settings menu, whose canvas lies over the match screen.
    static crown::Entity* settingsCarrier();
    static crown::Quat turnTowards(crown::Vec3 normal);

    int32_t selectedUnit = 0;
    std::vector<crown::Entity*> knights;
    crown::Vec2 mouseDownPos;
    crown::Vec2 mouseLastPos;
    bool visible = false;
    bool isDown = false;
    float bombProgress = 0;
    bool isPlacingBomb = false;
    bool canDrag = false;
    crown::Ref<crown::Entity> dragPreview;

    crown::Ref<crown::Entity> characterParent;
    crown::Ref<crown::Entity> selectButton;
    crown::Ref<crown::Entity> characterList;
    crown::Ref<crown::Entity> goldText;
    crown::Ref<crown::Entity> addedGoldText;
    crown::Ref<crown::Entity> goldWarning;
    crown::Ref<crown::Entity> bombLoadingBar;
    crown::Ref<crown::Entity> bombButton;
    crown::Ref<crown::Entity> bombRange;
};
