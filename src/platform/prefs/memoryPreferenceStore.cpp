#include "platform/prefs/memoryPreferenceStore.h"

#include <utility>

namespace crown {

bool MemoryPreferenceStore::hasKey(std::string_view key) const {
    return values.find(key) != values.end();
}

void MemoryPreferenceStore::deleteKey(std::string_view key) {
    if (auto found = values.find(key); found != values.end()) values.erase(found);
}

void MemoryPreferenceStore::deleteAll() {
    values.clear();
}

std::optional<PreferenceValue> MemoryPreferenceStore::read(std::string_view key) const {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

void MemoryPreferenceStore::write(std::string_view key, PreferenceValue value) {
    if (auto found = values.find(key); found != values.end()) {
        found->second = std::move(value);
    } else {
        values.emplace(std::string(key), std::move(value));
    }
}

}  // namespace crown
