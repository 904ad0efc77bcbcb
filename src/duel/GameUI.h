#pragma once
// The duel's heads-up display, one per battlefield scene: both castles' strengths, gold, the troop buttons, kill
// notices, the warnings, the results panel, and the selection and bomb widgets. The castle controllers drive it.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/values.h"

class GameUI : public crown::Component {
    CROWN_COMPONENT(GameUI)
public:
    // Own castle on the left, the other on the right: texts and filled bars.
    crown::Ref<crown::Entity> leftCastleStrengthText;
    crown::Ref<crown::Entity> rightCastleStrengthText;
    crown::Ref<crown::Entity> leftCastleStrengthBar;
    crown::Ref<crown::Entity> rightCastleStrengthBar;
    // The results: the panel (an image), its title, the duration and both kill counts.
    crown::Ref<crown::Entity> battleResultPanel;
    crown::Ref<crown::Entity> battleResultTitle;
    crown::Ref<crown::Entity> battleResultDuration;
    crown::Ref<crown::Entity> battleResultKilledEnemies;
    crown::Ref<crown::Entity> battleResultKilledAllies;
    // Everything shown while playing; hidden at the end.
    crown::Ref<crown::Entity> gamePanel;
    // Selection mode.
    crown::Ref<crown::Entity> selectionModeLabel;
    crown::Ref<crown::Entity> selectionBox;
    crown::Ref<crown::Entity> selectionCanvas;
    crown::Ref<crown::Entity> selectionButton;
    crown::Ref<crown::Entity> boxSelectTarget;
    // Warnings: short of gold; deploying on the other half (entries 0 and 1).
    crown::Ref<crown::Entity> goldWarning;
    std::vector<crown::Ref<crown::Entity>> wrongSideWarnings;
    // The troop buttons' parent and the template of one button.
    crown::Ref<crown::Entity> characterList;
    crown::TemplateRef button;
    // The kill notices' parent and the template of one notice.
    crown::Ref<crown::Entity> killList;
    crown::TemplateRef killLabel;
    crown::Ref<crown::Entity> goldBar;
    crown::Ref<crown::Entity> goldText;
    // The bomb: its charge, the button that arms it and the marker light that aims it.
    crown::Ref<crown::Entity> bombLoadingBar;
    crown::Ref<crown::Entity> bombButton;
    crown::Ref<crown::Entity> bombRange;
    // The results panel's button back to the start menu.
    crown::Ref<crown::Entity> menuButton;

    void awake() override;
};
