/*
 * Each tick enables the entity's audio source and then starts it if it is silent, so a stopped
 * track resumes on the next tick.
 */
#include "menus/musicPlayer.h"

#include "platform/audio/audio.h"
#include "platform/core/entity.h"

bool musicPlayer::globalSoundPlayFlag = false;

void musicPlayer::declare(crown::ClassBuilder<musicPlayer>&) {}

void musicPlayer::awake() {
    globalSoundPlayFlag = true;
}

void musicPlayer::update() {
    crown::AudioSource* source = entity().get<crown::AudioSource>();
    if (!source) return;
    source->setEnabled(true);
    if (!source->isPlaying()) source->play();
}
