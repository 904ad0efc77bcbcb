#include "platform/prefs/preferenceStore.h"

#include <utility>

namespace crown {
namespace {

template <typename T>
T readAs(std::optional<PreferenceValue> stored, T fallback) {
    if (stored) {
        if (T* value = std::get_if<T>(&*stored)) return std::move(*value);
    }
    return fallback;
}

}  // namespace

int PreferenceStore::getInt(std::string_view key, int fallback) const {
    return readAs(read(key), fallback);
}

float PreferenceStore::getFloat(std::string_view key, float fallback) const {
    return readAs(read(key), fallback);
}

std::string PreferenceStore::getString(std::string_view key, std::string fallback) const {
    return readAs(read(key), std::move(fallback));
}

void PreferenceStore::setInt(std::string_view key, int value) {
    write(key, PreferenceValue(std::in_place_type<int>, value));
}

void PreferenceStore::setFloat(std::string_view key, float value) {
    write(key, PreferenceValue(std::in_place_type<float>, value));
}

void PreferenceStore::setString(std::string_view key, std::string_view value) {
    write(key, PreferenceValue(std::in_place_type<std::string>, value));
}

}  // namespace crown
