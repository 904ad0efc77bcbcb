#pragma once
// The player's side of a battle-ground level, beside `Manager` on the entity "Manager": the purse that
// deployment, income and dying soldiers change, and the move marker that move orders show.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/math/vec.h"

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
};
