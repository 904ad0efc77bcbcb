#pragma once
// The rectangle selector of the duel, on the castle entity beside its controller: while selection mode is on, a
// drag over the screen draws the box and selects every own soldier whose screen point lies inside it.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/math/vec.h"

namespace crown {
class UiRect;
}

class GameUI;
class CastleMultiplayer;

class BoxSelectUnits : public crown::Component {
    CROWN_COMPONENT(BoxSelectUnits)
public:
    crown::Ref<crown::Entity> box;
    crown::Ref<crown::Entity> canvas;
    crown::Ref<crown::UiRect> boxTransform;
    crown::Vec3 startPos;
    bool isSelecting = false;
    // The tag of this device's own soldiers.
    std::string targetTag;

    void update() override;

    void Initialize(GameUI* gameUI, CastleMultiplayer* castle);
    // The phone controls are present and in move mode.
    bool Moving() const;
    void ChangeBoxState();

private:
    void placeBox(crown::Vec2 from, crown::Vec2 to);
    void selectInside(crown::Vec2 from, crown::Vec2 to);

    std::vector<crown::Entity*> candidates;  // refilled on every tick of a drag, not rebuilt
};
