/*
 * Binds the duel interface's references to named fields and, on waking, switches off the elements
 * that must not show at the start: the warnings, the results panel, the selection mode label and
 * the bomb range marker.
 */
#include "duel/GameUI.h"

void GameUI::declare(crown::ClassBuilder<GameUI>& b) {
    // Each key is a string literal spelled like its member, so renaming a member leaves the key
    // unchanged.
    b.field("leftCastleStrengthText", &GameUI::leftCastleStrengthText)
        .field("rightCastleStrengthText", &GameUI::rightCastleStrengthText)
        .field("leftCastleStrengthBar", &GameUI::leftCastleStrengthBar)
        .field("rightCastleStrengthBar", &GameUI::rightCastleStrengthBar)
        .field("battleResultPanel", &GameUI::battleResultPanel)
        .field("battleResultTitle", &GameUI::battleResultTitle)
        .field("battleResultDuration", &GameUI::battleResultDuration)
        .field("battleResultKilledEnemies", &GameUI::battleResultKilledEnemies)
        .field("battleResultKilledAllies", &GameUI::battleResultKilledAllies)
        .field("gamePanel", &GameUI::gamePanel)
        .field("selectionModeLabel", &GameUI::selectionModeLabel)
        .field("selectionBox", &GameUI::selectionBox)
        .field("selectionCanvas", &GameUI::selectionCanvas)
        .field("selectionButton", &GameUI::selectionButton)
        .field("boxSelectTarget", &GameUI::boxSelectTarget)
        .field("goldWarning", &GameUI::goldWarning)
        .field("wrongSideWarnings", &GameUI::wrongSideWarnings)
        .field("characterList", &GameUI::characterList)
        .field("button", &GameUI::button)
        .field("killList", &GameUI::killList)
        .field("killLabel", &GameUI::killLabel)
        .field("goldBar", &GameUI::goldBar)
        .field("goldText", &GameUI::goldText)
        .field("bombLoadingBar", &GameUI::bombLoadingBar)
        .field("bombButton", &GameUI::bombButton)
        .field("menuButton", &GameUI::menuButton)
        .field("bombRange", &GameUI::bombRange);
}

void GameUI::awake() {
    auto hide = [](const crown::Ref<crown::Entity>& e) {
        // A reference that yields no entity is skipped, so an interface lacking one of these
        // elements still gets the others hidden.
        if (crown::Entity* shown = e.get()) shown->setActive(false);
    };
    // Only what is listed from here on is switched off; the bars, texts, buttons and game panel
    // keep their active state.
    hide(goldWarning);
    hide(battleResultPanel);
    hide(selectionModeLabel);
    hide(bombRange);
    // An empty list hides nothing, and a null entry does not stop the later ones.
    for (const auto& warning : wrongSideWarnings) hide(warning);
}
