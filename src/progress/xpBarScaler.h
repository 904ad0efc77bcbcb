#pragma once
// Stretches the experience bar and moves its arrow in proportion to the player's experience; the bar is full
// at the first experience of the top rank. The bar and the arrow move along the local z axis of their parent.
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

class xpBarScaler : public crown::Component {
    CROWN_COMPONENT(xpBarScaler)
public:
    // Overwritten from the store, so its scene value does not matter.
    float xp = 0;
    crown::Ref<crown::Entity> arrowObject;

    void start() override;
    void update() override;

    crown::Routine delayedFetch();

    static constexpr float fetchDelaySeconds = 0.5f;

private:
    bool fetchPrefs = false;

    void readExperience();
    void shapeBar();
};
