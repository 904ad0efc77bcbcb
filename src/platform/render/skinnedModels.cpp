/*
 * Packs bone weights into a vertex's bytes and keeps the shared list of models by name.
 * setBoneWeights sorts while it reads, holding on to the heaviest few, then scales those to bytes.
 * ModelLibrary searches its list from the front, and adding a known name swaps the model in place.
 */
#include "platform/render/skinnedModels.h"

#include <algorithm>
#include <cmath>

namespace crown {
void setBoneWeights(SkinnedVertex& v, std::span<const std::pair<int, float>> weights) {
    std::array<std::pair<int, float>, mostBoneWeights> kept{};
    int count = 0;
    for (const auto& [bone, raw] : weights) {
        float w = std::max(0.0f, raw);
        // Bones are stored as bytes, hence the limit of 255. A NaN weight has become 0 in the max
        // above and is dropped here too.
        if (w <= 0 || bone < 0 || bone > 255) continue;
        // Insert by weight into the heaviest four.
        int at = count < mostBoneWeights ? count++ : mostBoneWeights;
        if (at == mostBoneWeights) {
            // Only a strictly heavier weight pushes out the lightest, so among equals the earlier
            // pair stays.
            if (w <= kept[mostBoneWeights - 1].second) continue;
            at = mostBoneWeights - 1;
        }
        kept[static_cast<size_t>(at)] = {bone, w};
        for (int i = at; i > 0 && kept[static_cast<size_t>(i)].second > kept[static_cast<size_t>(i - 1)].second; --i)
            std::swap(kept[static_cast<size_t>(i)], kept[static_cast<size_t>(i - 1)]);
    }
    v.bones = {0, 0, 0, 0};
    v.weights = {0, 0, 0, 0};
    if (count == 0) {
        v.weights[0] = 255;
        return;
    }
    float total = 0;
    for (int i = 0; i < count; ++i) total += kept[static_cast<size_t>(i)].second;
    int given = 0;
    for (int i = 0; i < count; ++i) {
        int w = static_cast<int>(std::lround(kept[static_cast<size_t>(i)].second / total * 255));
        // Four equal weights each round 63.75 up to 64, which would add up to 256; the cap makes
        // them 64, 64, 64 and 63.
        w = std::min(w, 255 - given);
        v.bones[static_cast<size_t>(i)] = static_cast<uint8_t>(kept[static_cast<size_t>(i)].first);
        v.weights[static_cast<size_t>(i)] = static_cast<uint8_t>(w);
        given += w;
    }
    // Rounding leftovers go to the heaviest, so the sum is exactly 255.
    v.weights[0] = static_cast<uint8_t>(v.weights[0] + (255 - given));
}

ModelLibrary& ModelLibrary::instance() {
    static ModelLibrary library;
    return library;
}

void ModelLibrary::add(std::string name, std::shared_ptr<const SkinnedModel> model) {
    for (auto& [known, held] : models)
        if (known == name) {
            held = std::move(model);
            return;
        }
    models.emplace_back(std::move(name), std::move(model));
}

std::shared_ptr<const SkinnedModel> ModelLibrary::find(std::string_view name) const {
    for (auto& [known, held] : models)
        if (known == name) return held;
    return nullptr;
}

void ModelLibrary::clear() {
    models.clear();
}

}  // namespace crown
