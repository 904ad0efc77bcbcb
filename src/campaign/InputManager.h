#pragma once
// The general tap test: did the player tap the entity with a given name this frame?
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/physics/physics.h"

namespace crown {
class World;
}

class InputManager : public crown::Component {
    CROWN_COMPONENT(InputManager)
public:
    // The last tap that hit something. `masterHitInfo.entity` is only valid in the frame of the tap;
    // `masterObjectTapped` reads empty once that entity is gone.
    static crown::RaycastHit masterHitInfo;
    static crown::Ray masterRay;
    static crown::Ref<crown::Entity> masterObjectTapped;

    // A tap is the first touch lifting this frame, else the left mouse button released this frame. Without a
    // tap, or when the ray from the main camera through it hits nothing, false; otherwise whether the entity
    // hit is named `_targetName`.
    static bool GetInput(crown::World& world, std::string_view _targetName);
};
