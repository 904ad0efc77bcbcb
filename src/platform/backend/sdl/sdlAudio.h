#pragma once
// Sound through SDL2's own audio device with a small mixer of our own: every clip of the ClipLibrary is
// converted once to the device's format and shared by every voice that plays it; each voice plays on a
// channel of its own. (A mixer library would bring a dozen music decoders and their libraries into every
// start of the game for what fits in this file.)
#include <SDL2/SDL_audio.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/clipLibrary.h"

namespace crown {

class SdlAudioDevice final : public AudioDevice {
public:
    // Opens the default sound device; null (after one line on stderr) when there is none.
    static std::unique_ptr<SdlAudioDevice> open();
    // For a program about to exit: the sound stops at once, but the closing, which waits out the device's last
    // buffers (a twentieth of a second with ALSA), is left to the system's end of the process.
    static void stopForExit(std::unique_ptr<SdlAudioDevice> device);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    int play(const std::string& clip, float volume, bool loop) override;
    void stop(int voice) override;
    bool isPlaying(int voice) const override;
    void setVolume(int voice, float volume) override;
    void setMasterVolume(float volume) override;
    float masterVolume() const override { return master; }

    // What the device's sound thread calls for each buffer: the next `frames` stereo frames of every voice,
    // summed and kept within range. Open for tests, which call it as the device would.
    void mix(int16_t* out, int frames);

    static constexpr int channelCount = 32;
    static constexpr int deviceRate = 44100;
    static constexpr int deviceChannels = 2;

private:
    SdlAudioDevice() = default;
    // A clip at the device's rate, mono or stereo: the library's own samples when the clip was made at that
    // rate (the usual case, so nothing is copied), else a converted copy.
    struct Converted {
        std::shared_ptr<const AudioClip> shared;
        std::vector<int16_t> own;
        const int16_t* samples = nullptr;
        size_t frames = 0;
        int channels = 0;
    };
    struct Voice {
        const Converted* clip = nullptr;
        size_t frame = 0;
        float volume = 1;
        bool loop = false;
        int id = 0;  // 0 when the channel is free
    };
    const Converted* convertedClip(const std::string& clip);
    int channelOf(int voice) const;
    static void fillBuffer(void* device, Uint8* stream, int bytes);

    SDL_AudioDeviceID device = 0;
    std::map<std::string, Converted, std::less<>> clips;
    // Shared with the sound thread: touched only while the device is locked.
    std::array<Voice, channelCount> voices{};
    float master = 1;
    std::vector<int32_t> sums;
    int serial = 0;
};

}  // namespace crown
