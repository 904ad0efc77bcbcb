/*
 * Hands out sound clips by name, making each one on its first request. A lookup goes from get
 * through share to produce, which tries the disk cache for keyed entries and otherwise runs the
 * generator and offers the result to the cache. The finished clip stays in its entry, so later
 * lookups share the same samples until add registers the name again.
 */
#include "platform/audio/clipLibrary.h"

#include <cstring>

#include "platform/cache/diskCache.h"

namespace crown {
namespace {

constexpr std::string_view cacheKind = "sounds";
constexpr size_t formatBytes = 8;  // rate and channels, 32 bits each
constexpr uint32_t highestRate = 384000;

}  // namespace

std::vector<uint8_t> clipBytes(const AudioClip& clip) {
    const size_t sampleBytes = clip.samples.size() * sizeof(int16_t);
    std::vector<uint8_t> out(formatBytes + sampleBytes);
    putCacheWord(out.data(), static_cast<uint32_t>(clip.sampleRate));
    putCacheWord(out.data() + 4, static_cast<uint32_t>(clip.channels));
    if (sampleBytes) std::memcpy(out.data() + formatBytes, clip.samples.data(), sampleBytes);
    return out;
}

bool clipFromBytes(const std::vector<uint8_t>& bytes, AudioClip& out) {
    if (bytes.size() < formatBytes) return false;
    const uint32_t rate = getCacheWord(bytes.data()), channels = getCacheWord(bytes.data() + 4);
    // A header outside these bounds marks the bytes as no clip, and out is left untouched because
    // it is filled only after both checks.
    if (rate == 0 || rate > highestRate || channels < 1 || channels > 2) return false;
    const size_t sampleBytes = bytes.size() - formatBytes;
    // Samples must come in whole frames: 6 bytes pass with one channel but fail with two, as 6 % 4
    // is 2.
    if (sampleBytes % (sizeof(int16_t) * channels) != 0) return false;
    out.sampleRate = static_cast<int>(rate);
    out.channels = static_cast<int>(channels);
    out.samples.resize(sampleBytes / sizeof(int16_t));
    if (sampleBytes) std::memcpy(out.samples.data(), bytes.data() + formatBytes, sampleBytes);
    return true;
}

ClipLibrary& ClipLibrary::instance() {
    static ClipLibrary library;
    return library;
}

void ClipLibrary::add(std::string name, Generator generator, uint64_t cacheKey) {
    Entry& e = entries[std::move(name)];
    e.generate = std::move(generator);
    e.cacheKey = cacheKey;
    // Forces the next lookup to produce the clip again; holders of the old one through share keep
    // it alive.
    e.clip.reset();
}

bool ClipLibrary::has(std::string_view name) const {
    return entries.find(name) != entries.end();
}

void ClipLibrary::setCache(std::shared_ptr<const DiskCache> c) {
    cache = std::move(c);
}

AudioClip ClipLibrary::produce(std::string_view name, const Entry& e) {
    const bool cached = cache && e.cacheKey != 0;
    if (cached) {
        AudioClip kept;
        if (auto bytes = cache->read(cacheKind, name, e.cacheKey); bytes && clipFromBytes(*bytes, kept)) {
            ++made.readFromCache;
            return kept;
        }
    }
    AudioClip fresh = e.generate();
    ++made.generated;
    // An empty clip is returned but not written, so a later run calls the generator again.
    if (cached && !fresh.samples.empty()) cache->write(cacheKind, name, e.cacheKey, clipBytes(fresh));
    return fresh;
}

std::shared_ptr<const AudioClip> ClipLibrary::share(std::string_view name) {
    auto it = entries.find(name);
    if (it == entries.end()) return nullptr;
    if (!it->second.clip) it->second.clip = std::make_shared<const AudioClip>(produce(name, it->second));
    return it->second.clip;
}

const AudioClip* ClipLibrary::get(std::string_view name) {
    // The entry keeps the clip alive, so this pointer can dangle once add reuses the name.
    return share(name).get();
}

std::vector<std::string> ClipLibrary::names() const {
    std::vector<std::string> out;
    for (auto& [name, e] : entries) out.push_back(name);
    return out;
}

}  // namespace crown
