#pragma once
// Sound: audio sources on entities play named clips on the world's audio device. Headless runs use a silent
// device that still knows how long each clip lasts, so "is playing" reads the same as with sound.
#include <map>
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace crown {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Starts a clip; returns a voice id (0 when nothing could be played).
    virtual int play(const std::string& clip, float volume, bool loop) = 0;
    virtual void stop(int voice) = 0;
    virtual bool isPlaying(int voice) const = 0;
    virtual void setVolume(int voice, float volume) = 0;
    virtual void setMasterVolume(float volume) = 0;
    virtual float masterVolume() const = 0;
};

// Plays nothing; a voice counts as playing for its clip's length (looping voices until stopped).
class SilentAudioDevice : public AudioDevice {
public:
    explicit SilentAudioDevice(const double& clock) : clock(clock) {}
    // Clip lengths in seconds; clips not listed last `defaultLength`.
    void setClipLength(const std::string& clip, float seconds) { lengths[clip] = seconds; }
    float defaultLength = 1.0f;

    int play(const std::string& clip, float volume, bool loop) override;
    void stop(int voice) override;
    bool isPlaying(int voice) const override;
    void setVolume(int, float) override {}
    void setMasterVolume(float volume) override { master = volume; }
    float masterVolume() const override { return master; }

    // What was asked for, for tests.
    struct Played {
        std::string clip;
        float volume;
        bool loop;
    };
    std::vector<Played> history;

private:
    struct Voice {
        double endsAt;
        bool loop;
    };
    const double& clock;
    std::map<std::string, float> lengths;
    std::map<int, Voice> voices;
    int nextVoice = 1;
    float master = 1;
};

class AudioSource : public Component {
    CROWN_COMPONENT(AudioSource)
public:
    std::string clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;

    void awake() override;
    void onDestroy() override;
    // Starts `clip` from the beginning (stopping what this source played before).
    void play();
    void stop();
    bool isPlaying() const;
    // Plays a clip once without changing this source's clip.
    void playOneShot(const std::string& oneShotClip, float oneShotVolume = 1);

private:
    int voice = 0;
};

}  // namespace crown
