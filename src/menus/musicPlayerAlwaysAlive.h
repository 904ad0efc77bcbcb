#pragma once
// Spawns the persistent music player the first time a scene with a spawner loads; every later spawner of the
// run does nothing, so the music is never doubled.
#include "platform/core/component.h"
#include "platform/core/values.h"

class musicPlayerAlwaysAlive : public crown::Component {
    CROWN_COMPONENT(musicPlayerAlwaysAlive)
public:
    crown::TemplateRef musicPlayerObject;
    // The persistent player has been spawned in this run; never cleared.
    static bool initFirstInstance;

    void awake() override;
};
