#pragma once
// Generated data kept between runs. The game's art and sounds are made by code; made once, they are kept in
// the user's cache folder so that later starts read them instead of making them again. Nothing in it is
// trusted: an entry holds the key it was made for and a hash of its bytes, and one that is missing, made for
// another key or another build of the program, cut short or changed reads as absent, so its maker runs again
// and writes it anew. An entry is written to a file of its own and renamed into place, so a run stopped
// midway leaves the old entry or none, never half of one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crown {

// A 64-bit hash of bytes, the same on every run and machine; `seed` chains several parts into one key.
// The 32-bit little-endian words that cached entries start their own headers with.
inline void putCacheWord(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t getCacheWord(const uint8_t* at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
    return v;
}

uint64_t hashBytes(const void* data, size_t size, uint64_t seed = 0);
uint64_t hashText(std::string_view text, uint64_t seed = 0);
uint64_t hashNumber(uint64_t value, uint64_t seed = 0);

class DiskCache {
public:
    // The folder a run keeps its cache in: CROWNMARCH_CACHE_DIR when set, else $XDG_CACHE_HOME/crownmarch,
    // else ~/.cache/crownmarch. Empty when caching is turned off (CROWNMARCH_NO_CACHE set to anything but
    // "" or "0"), as tests and anyone who wants every start to make everything anew may do.
    static std::string defaultFolder();

    // Entries live under `folder`, which is made when the first entry is written. They are stamped with this
    // build of the program (its size and time of writing), or with `buildStamp` where a test asks for one.
    explicit DiskCache(std::string folder);
    DiskCache(std::string folder, uint64_t buildStamp);

    // The bytes kept for `name` of `kind` ("textures", "sounds") under `key`; nothing when there are none
    // that can be trusted.
    std::optional<std::vector<uint8_t>> read(std::string_view kind, std::string_view name, uint64_t key) const;
    // Keeps `bytes` for `name` under `key`, replacing what was there. False when the folder cannot be
    // written; the first such failure of a run is reported on stderr, the game carries on without.
    bool write(std::string_view kind, std::string_view name, uint64_t key, const std::vector<uint8_t>& bytes) const;

    const std::string& folder() const { return root; }
    // The file that holds an entry.
    std::string entryPath(std::string_view kind, std::string_view name) const;

private:
    uint64_t storedKey(uint64_t key) const;

    std::string root;
    uint64_t build;
};

}  // namespace crown
