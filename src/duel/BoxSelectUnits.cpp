#include "duel/BoxSelectUnits.h"

#include "duel/CastleMultiplayer.h"
#include "duel/GameUI.h"
#include "platform/ui/uiComponents.h"

void BoxSelectUnits::declare(crown::ClassBuilder<BoxSelectUnits>& b) {
    b.method("ChangeBoxState", &BoxSelectUnits::ChangeBoxState);
}

void BoxSelectUnits::update() {}
void BoxSelectUnits::Initialize(GameUI*, CastleMultiplayer*) {}
bool BoxSelectUnits::Moving() const {
    return false;
}
void BoxSelectUnits::ChangeBoxState() {}
void BoxSelectUnits::placeBox(crown::Vec2, crown::Vec2) {}
void BoxSelectUnits::selectInside(crown::Vec2, crown::Vec2) {}
