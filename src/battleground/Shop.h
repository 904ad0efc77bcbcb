#pragma once
// The unit shop of a battle-ground level, on the entity "Unit shop": gems earned in every match (a fixed award for
// a victory, a capped share of the time played for a defeat), kept in the preference store and spent on unlocking
// unit types from the start panel, before the match begins. Unlocked units get deploy buttons when it starts.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/values.h"

class CharacterManager;

class Shop : public crown::Component {
    CROWN_COMPONENT(Shop)
public:
    // A locked unit's shop button is greyed this much.
    static constexpr crown::Color lockedTint{0.7f, 0.7f, 0.7f, 1};
    // Canvas units between two shop buttons.
    static constexpr float buttonGap = 14;

    // Set in the scene.
    crown::TemplateRef shopButton{"battleground/ui/shopButton"};
    crown::Ref<crown::Entity> buttonPanel;
    crown::Ref<crown::Entity> unlockButton;
    crown::Ref<crown::Entity> unitPrice;
    crown::Ref<crown::Entity> gemsLabel;
    crown::Ref<crown::Entity> unitNameLabel;
    crown::Ref<crown::Entity> damageLabel;
    crown::Ref<crown::Entity> healthLabel;
    crown::Ref<crown::Entity> rangeLabel;
    crown::Ref<crown::Entity> speedLabel;
    crown::Color unlockedColor{0.45f, 0.62f, 0.38f, 1};
    crown::Color unlockableColor{1, 0.82f, 0.35f, 1};
    crown::Color lockedColor{0.55f, 0.5f, 0.46f, 1};
    float gemAmount = 0.1f;     // gems per second of play
    int32_t maxDefeatGems = 6;  // cap of the defeat award
    int32_t gemsVictory = 12;
    crown::Ref<crown::Entity> gemLabel;     // shows the award, in its child text
    crown::Ref<crown::Entity> unitsButton;  // on the start panel, opens the shop
    // The gem price of each troop of the level's CharacterManager, in the same order; below 1 is free.
    std::vector<int32_t> gemCounts;

    void start() override;
    void update() override;

    void openPanel();
    void closePanel();
    void unlock();
    void changeSelection(int unit, crown::Entity* button);
    void addGems(int count);
    void updateGemsLabel();

    // For tests and the bot.
    int selectedUnit() const { return selected; }
    crown::Entity* selectedShopButton() const { return selectedButton.get(); }
    double collectedGems() const { return gems; }
    bool awarded() const { return assignedGems; }
    crown::Entity* panel() const { return shopPanel.get(); }
    int32_t priceOf(int unit) const;
    bool unlocked(int unit) const;

private:
    void buildButtons();
    void showUnlockButton(bool enabled, crown::Color colour, std::string_view words);
    void earnGems();
    void awardOnce();
    void hideUnitsButtonOnceStarted();
    static std::string unitKey(int unit);

    crown::Ref<CharacterManager> manager;
    crown::Ref<crown::Entity> shopPanel;
    int selected = 0;
    crown::Ref<crown::Entity> selectedButton;
    // Collected in this match and not yet awarded. Kept wide, so that 40 s of sixtieths at 0.5 a second makes
    // the 20 gems it says and not 19.
    double gems = 0;
    bool assignedGems = false;
};
