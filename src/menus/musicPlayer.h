#pragma once
// The persistent music player: it switches its own sound source back on every tick, so the music cannot stay
// off.
#include "platform/core/component.h"

class musicPlayer : public crown::Component {
    CROWN_COMPONENT(musicPlayer)
public:
    // Set when a music player is created.
    static bool globalSoundPlayFlag;

    void awake() override;
    void update() override;
};
