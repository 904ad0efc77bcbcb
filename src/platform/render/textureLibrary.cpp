/*
 * Makes named images on first request and keeps them in memory, with a disk cache behind them if
 * one is set. add stores a generator without running it; the first get goes through produce, which
 * tries the cache when the entry has a nonzero key, and otherwise generates the image and writes
 * it back. imageBytes and imageFromBytes are the two directions of the cached form and must change
 * together. A cache set after an image was made does not affect that image.
 */
#include "platform/render/textureLibrary.h"

#include <cstring>

#include "platform/cache/diskCache.h"

namespace crown {
namespace {

constexpr std::string_view cacheKind = "textures";
constexpr size_t sizeBytes = 8;  // width and height, 32 bits each
// Far above any texture the game draws; a cached entry claiming more is not an image of ours.
constexpr uint32_t largestSide = 16384;

}  // namespace

std::vector<uint8_t> imageBytes(const Image& image) {
    std::vector<uint8_t> out(sizeBytes + image.rgba.size());
    putCacheWord(out.data(), static_cast<uint32_t>(image.width));
    putCacheWord(out.data() + 4, static_cast<uint32_t>(image.height));
    if (!image.rgba.empty()) std::memcpy(out.data() + sizeBytes, image.rgba.data(), image.rgba.size());
    return out;
}

bool imageFromBytes(const std::vector<uint8_t>& bytes, Image& out) {
    if (bytes.size() < sizeBytes) return false;
    const uint32_t w = getCacheWord(bytes.data()), h = getCacheWord(bytes.data() + 4);
    if (w == 0 || h == 0 || w > largestSide || h > largestSide) return false;
    // The side limit keeps this product at 2^30 or less, so it cannot wrap. A 2 by 2 image must
    // have exactly 16 bytes after the header; out is untouched until this has passed.
    if (bytes.size() - sizeBytes != static_cast<size_t>(w) * h * 4) return false;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.rgba.assign(bytes.begin() + sizeBytes, bytes.end());
    return true;
}

TextureLibrary& TextureLibrary::instance() {
    static TextureLibrary library;
    return library;
}

void TextureLibrary::add(std::string name, Generator generator, uint64_t cacheKey) {
    Entry& e = entries[std::move(name)];
    e.generate = std::move(generator);
    e.cacheKey = cacheKey;
    // Adding a name again drops its image, so pointers from an earlier get must no longer be used.
    e.image.reset();
}

bool TextureLibrary::has(std::string_view name) const {
    return entries.find(name) != entries.end();
}

void TextureLibrary::setCache(std::shared_ptr<const DiskCache> c) {
    cache = std::move(c);
}

Image TextureLibrary::produce(std::string_view name, const Entry& e) {
    const bool cached = cache && e.cacheKey != 0;
    if (cached) {
        Image kept;
        if (auto bytes = cache->read(cacheKind, name, e.cacheKey); bytes && imageFromBytes(*bytes, kept)) {
            ++made.readFromCache;
            return kept;
        }
    }
    Image fresh = e.generate();
    ++made.generated;
    // An empty image is returned but not stored, so a later run generates it again.
    if (cached && !fresh.empty()) cache->write(cacheKind, name, e.cacheKey, imageBytes(fresh));
    return fresh;
}

const Image* TextureLibrary::get(std::string_view name) {
    auto it = entries.find(name);
    if (it == entries.end()) return nullptr;
    if (!it->second.image) it->second.image = std::make_unique<Image>(produce(name, it->second));
    return it->second.image.get();
}

std::vector<std::string> TextureLibrary::names() const {
    std::vector<std::string> out;
    for (auto& [name, e] : entries) out.push_back(name);
    return out;
}

}  // namespace crown
