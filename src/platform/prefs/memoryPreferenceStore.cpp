/*
 * Keeps preferences in a map and makes transactions all or nothing by copying the whole map at the
 * start: a commit drops the copy, a rollback puts it back.
 */
#include "platform/prefs/memoryPreferenceStore.h"

#include <utility>

namespace crown {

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

void MemoryPreferenceStore::remove(std::string_view key) {
    if (auto found = values.find(key); found != values.end()) values.erase(found);
}

void MemoryPreferenceStore::removeAll() {
    values.clear();
}

bool MemoryPreferenceStore::beginWrites() {
    beforeTransaction = values;
    return true;
}

bool MemoryPreferenceStore::commitWrites() {
    beforeTransaction.reset();
    return true;
}

void MemoryPreferenceStore::rollBackWrites() {
    // Without a copy the values stay as they are. Moving from the optional's content leaves it
    // engaged, so the reset below is still needed to drop it.
    if (beforeTransaction) values = std::move(*beforeTransaction);
    beforeTransaction.reset();
}

}  // namespace crown
