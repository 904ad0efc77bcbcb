#pragma once
// Sound through SDL2_mixer: every clip of the ClipLibrary is converted once to the device's format and shared
// by every voice that plays it; each voice plays on a mixer channel of its own.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

struct Mix_Chunk;

namespace crown {

class SdlAudioDevice final : public AudioDevice {
public:
    // Opens the default sound device; null (after one line on stderr) when there is none.
    static std::unique_ptr<SdlAudioDevice> open();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    int play(const std::string& clip, float volume, bool loop) override;
    void stop(int voice) override;
    bool isPlaying(int voice) const override;
    void setVolume(int voice, float volume) override;
    void setMasterVolume(float volume) override;
    float masterVolume() const override { return master; }

    static constexpr int channelCount = 32;

private:
    SdlAudioDevice() = default;
    struct Converted {
        std::vector<uint8_t> bytes;
        Mix_Chunk* chunk = nullptr;
    };
    Mix_Chunk* chunkFor(const std::string& clip);
    int channelOf(int voice) const;

    std::map<std::string, Converted, std::less<>> chunks;
    std::vector<int> channelVoice = std::vector<int>(channelCount, 0);
    int serial = 0;
    float master = 1;
    int rate = 0;
    uint16_t format = 0;
    int channels = 0;
};

}  // namespace crown
