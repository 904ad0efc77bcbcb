#pragma once
// The bow of an archer (beside its `Character`): looses an arrow at the end of each attack swing. The arrow
// is the visible shot; the damage is the soldier's own.
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/values.h"

namespace crown {
class Animator;
}

class archer : public crown::Component {
    CROWN_COMPONENT(archer)
public:
    crown::TemplateRef arrow;                  // carries `Arrow` and a rigid body
    crown::Ref<crown::Entity> arrowSpawner;    // where arrows appear, and which way they point
    crown::Ref<crown::Entity> animationArrow;  // the arrow drawn on the bow

    bool shooting = false;
    bool addArrowForce = false;
    crown::Ref<crown::Entity> newArrow;
    float shootingForce = 0;
    crown::Ref<crown::Animator> animator;

    // The swing's fraction at which the arrow leaves, and after which the drawn arrow shows.
    static constexpr float releaseAt = 0.95f;
    static constexpr float drawnFrom = 0.25f;
    // Per metre to the aim point: the lift and the push along the archer's forward axis; per metre of height
    // to climb, the extra lift.
    static constexpr float liftPerMetre = 12;
    static constexpr float liftPerMetreUp = 45;
    static constexpr float pushPerMetre = 55;

    void awake() override;
    void update() override;
    void lateUpdate() override;

    crown::Routine Shoot();
};
