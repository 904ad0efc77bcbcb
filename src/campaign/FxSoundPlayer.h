#pragma once
// Plays one sound once when its entity appears. The helper below is how every battlefield effect plays a
// sound on its own entity.
#include <string>

#include "platform/core/component.h"

namespace crown {
class Entity;
}

class FxSoundPlayer : public crown::Component {
    CROWN_COMPONENT(FxSoundPlayer)
public:
    std::string sfx;

    void start() override;

    // Sets the clip, volume and looping of `on`'s audio source and starts it unless that source is already
    // playing. Quietly does nothing without a source or a clip.
    static void playSound(crown::Entity& on, const std::string& clip, float volume, bool loop);
    // The same, keeping the volume the source was given in its scene.
    static void playAtSourceVolume(crown::Entity& on, const std::string& clip, bool loop);
};
