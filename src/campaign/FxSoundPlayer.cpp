/*
 * Plays a clip on an entity's own audio source, for this component at start() and for other
 * callers through the static helpers.
 */
#include "campaign/FxSoundPlayer.h"

#include "platform/audio/audio.h"
#include "platform/core/entity.h"

void FxSoundPlayer::declare(crown::ClassBuilder<FxSoundPlayer>& b) {
    b.field("sfx", &FxSoundPlayer::sfx);
}

void FxSoundPlayer::start() {
    playAtSourceVolume(entity(), sfx, false);
}

void FxSoundPlayer::playSound(crown::Entity& on, const std::string& clip, float volume, bool loop) {
    crown::AudioSource* source = on.get<crown::AudioSource>();
    if (!source || clip.empty()) return;
    // Set after the guard, so an empty clip leaves the volume alone.
    source->volume = volume;
    playAtSourceVolume(on, clip, loop);
}

void FxSoundPlayer::playAtSourceVolume(crown::Entity& on, const std::string& clip, bool loop) {
    crown::AudioSource* source = on.get<crown::AudioSource>();
    if (!source || clip.empty()) return;
    source->clip = clip;
    source->loop = loop;
    // A source already playing is not restarted.
    if (!source->isPlaying()) source->play();
}
