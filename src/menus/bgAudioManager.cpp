/*
 * At start, one entry of bgMusicArray is drawn and looped through the AudioSource on the same
 * entity; an empty list or a missing source ends it without playing anything.
 */
#include "menus/bgAudioManager.h"

#include "platform/audio/audio.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"

void bgAudioManager::declare(crown::ClassBuilder<bgAudioManager>& b) {
    b.field("bgMusicArray", &bgAudioManager::bgMusicArray);
}

void bgAudioManager::start() {
    if (bgMusicArray.empty()) return;
    currentMusic = bgMusicArray[static_cast<size_t>(world().random.range(0, static_cast<int>(bgMusicArray.size())))];
    crown::AudioSource* source = entity().get<crown::AudioSource>();
    if (!source) return;
    source->clip = currentMusic;
    source->loop = true;
    // A source that is already playing is not started again.
    if (!source->isPlaying()) source->play();
}
