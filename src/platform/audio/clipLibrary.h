#pragma once
// Sound clips by name. Like textures, the game's sounds and music are made by code: a name maps to a
// generator that runs once and every source shares the samples.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace crown {

// Signed 16-bit PCM, interleaved when there are two channels.
struct AudioClip {
    int sampleRate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;
    float seconds() const {
        return sampleRate > 0 && channels > 0
                   ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate * channels)
                   : 0.0f;
    }
};

class ClipLibrary {
public:
    using Generator = std::function<AudioClip()>;
    static ClipLibrary& instance();

    void add(std::string name, Generator generator);
    bool has(std::string_view name) const;
    // Generates on first use; null for an unknown name.
    const AudioClip* get(std::string_view name);
    std::vector<std::string> names() const;

private:
    struct Entry {
        Generator generate;
        std::unique_ptr<AudioClip> clip;
    };
    std::map<std::string, Entry, std::less<>> entries;
};

}  // namespace crown
