#pragma once
// Sound clips by name. Like textures, the game's sounds and music are made by code: a name maps to a
// generator that runs once and every source shares the samples. A generator registered with a key (a hash
// of everything its sound depends on) may be kept in a DiskCache between runs, as textures are.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace crown {

class DiskCache;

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

// A clip as the cache keeps it, and back; nothing when the bytes are not a whole clip.
std::vector<uint8_t> clipBytes(const AudioClip& clip);
bool clipFromBytes(const std::vector<uint8_t>& bytes, AudioClip& out);

class ClipLibrary {
public:
    using Generator = std::function<AudioClip()>;
    static ClipLibrary& instance();

    // `cacheKey` 0 keeps the clip in memory only.
    void add(std::string name, Generator generator, uint64_t cacheKey = 0);
    bool has(std::string_view name) const;
    // Generates (or reads from the cache) on first use; null for an unknown name.
    const AudioClip* get(std::string_view name);
    // The same clip, kept alive for as long as the caller holds it (a sound device mixing it on its own thread
    // holds it so, even if the name is registered anew meanwhile).
    std::shared_ptr<const AudioClip> share(std::string_view name);
    std::vector<std::string> names() const;

    // Where keyed clips are kept between runs; null keeps none (the default).
    void setCache(std::shared_ptr<const DiskCache> cache);

    struct Counts {
        int generated = 0;
        int readFromCache = 0;
    };
    Counts counts() const { return made; }

private:
    struct Entry {
        Generator generate;
        uint64_t cacheKey = 0;
        std::shared_ptr<const AudioClip> clip;
    };
    AudioClip produce(std::string_view name, const Entry& e);

    std::map<std::string, Entry, std::less<>> entries;
    std::shared_ptr<const DiskCache> cache;
    Counts made;
};

}  // namespace crown
