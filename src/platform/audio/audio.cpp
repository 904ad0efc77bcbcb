/*
 * Plays sounds for entities through the world's audio device, with a silent device that records
 * requests and times voices against its own clock instead of making sound. A source keeps the id
 * of its current voice, where 0 means none.
 */
#include "platform/audio/audio.h"

#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace crown {

int SilentAudioDevice::play(const std::string& clip, float volume, bool loop) {
    if (clip.empty()) return 0;
    history.push_back({clip, volume, loop});
    auto it = lengths.find(clip);
    float length = it == lengths.end() ? defaultLength : it->second;
    int id = nextVoice++;
    // A 0.5 s clip started at clock 3 counts as playing until the clock reaches 3.5; a looping
    // voice ignores this end and lasts until stopped.
    voices[id] = {clock + length, loop};
    return id;
}

void SilentAudioDevice::stop(int voice) {
    voices.erase(voice);
}

bool SilentAudioDevice::isPlaying(int voice) const {
    auto it = voices.find(voice);
    if (it == voices.end()) return false;
    return it->second.loop || clock < it->second.endsAt;
}

void AudioSource::declare(ClassBuilder<AudioSource>& b) {
    b.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .method("Play", &AudioSource::play)
        .method("Stop", &AudioSource::stop);
}

void AudioSource::awake() {
    if (playOnAwake) play();
}

void AudioSource::onDestroy() {
    stop();
}

void AudioSource::play() {
    AudioDevice& device = world().audio();
    // Stopping the old voice first keeps a restarted source from overlapping itself.
    if (voice) device.stop(voice);
    voice = device.play(clip, volume, loop);
}

void AudioSource::stop() {
    if (voice) world().audio().stop(voice);
    voice = 0;
}

bool AudioSource::isPlaying() const {
    return voice && world().audio().isPlaying(voice);
}

void AudioSource::playOneShot(const std::string& oneShotClip, float oneShotVolume) {
    // The voice id is not kept, so stop() and destroying the source do not cut a one-shot short.
    world().audio().play(oneShotClip, oneShotVolume * volume, false);
}

}  // namespace crown
