#pragma once
// The ring under the base an enemy wave heads for; it goes once the wave has arrived, but never so soon
// that the player could miss it.
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

class waveCircleManager : public crown::Component {
    CROWN_COMPONENT(waveCircleManager)
public:
    crown::Ref<crown::Entity> target;  // the wave column, set by its creator

    void start() override;
    void update() override;

    crown::Routine allowRemoval();

private:
    bool runUpdate = false;
};
