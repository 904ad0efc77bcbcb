#pragma once
// The bow of a duel archer, beside its `Unit`: each device looses a purely visible arrow at the end of every
// attack swing it sees; the damage is the soldier's own.
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/values.h"

namespace crown {
class Animator;
}

class Archer : public crown::Component {
    CROWN_COMPONENT(Archer)
public:
    crown::TemplateRef arrow;                  // carries `Arrow` and a rigid body
    crown::Ref<crown::Entity> arrowSpawner;    // where arrows appear, and which way they point
    crown::Ref<crown::Entity> animationArrow;  // the arrow drawn on the bow

    bool shooting = false;
    bool addArrowForce = false;
    crown::Ref<crown::Entity> newArrow;
    crown::Ref<crown::Animator> animator;

    // The swing's fraction at which the arrow leaves, and after which the drawn arrow shows.
    static constexpr float releaseAt = 0.95f;
    static constexpr float drawnFrom = 0.25f;

    void start() override;
    void update() override;
    void lateUpdate() override;

    crown::Routine Shoot();
};
