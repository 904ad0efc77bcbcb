#pragma once
// A troop column carrying units from one base to another. Only its data exists so far; behaviour comes with
// the column.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/values.h"
#include "platform/math/vec.h"

class troopMover : public crown::Component {
    CROWN_COMPONENT(troopMover)
public:
    enum class troopSide : int32_t { player, enemy, outlander };
    enum class troopType : int32_t { ground, aerial };

    // Set by the creator right after spawning.
    crown::Ref<crown::Entity> destination;
    crown::Ref<crown::Entity> startPoint;
    crown::Ref<crown::Entity> pathToFollow;  // none for aerial columns and when no path was found
    std::vector<crown::Ref<crown::Entity>> waypoints;
    float speed = 0;
    int32_t troopPower = 0;
    troopSide troopAlliance = troopSide::player;
    troopType troopAppliance = troopType::ground;

    // Template data.
    crown::Ref<crown::Entity> troopNumberIndicator;
    crown::Ref<crown::Entity> troopBody;
    crown::Ref<crown::Entity> rotationDummy;
    crown::Ref<crown::Entity> smokeFX;
    crown::Ref<crown::Entity> trailFX_L;
    crown::Ref<crown::Entity> trailFX_R;
    crown::TemplateRef baseCaptureFx;
    crown::TemplateRef retreatFX;
    std::vector<crown::Material> troopMaterials;  // 0 ground, 1 aerial

private:
    crown::Ref<crown::Entity> globalTouchManagerGO;
    bool activeToMove = false;
    float waypointRadius = 0.1f;
    bool faceHeading = true;
    float damping = 16;
    crown::Vec3 currentHeading;
    crown::Vec3 moveDirection;
    int32_t targetwaypoint = 0;
    // Sprite frame of the 6 x 6 heading sheet.
    int32_t index = 0;
    crown::Vec2 size;
    float uIndex = 0;
    float vIndex = 0;
    crown::Vec2 offset;
};
