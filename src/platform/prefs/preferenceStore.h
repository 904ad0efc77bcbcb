#pragma once
// The game's saved settings and progress: typed keys that survive between runs.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace crown {

// One stored value; the alternative held is the key's type.
using PreferenceValue = std::variant<int, float, std::string>;

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    // An absent key, or a key stored under another type, reads as the fallback.
    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getString(std::string_view key, std::string fallback = "") const;

    // A write replaces both the key's type and its value.
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    virtual bool hasKey(std::string_view key) const = 0;
    virtual void deleteKey(std::string_view key) = 0;
    virtual void deleteAll() = 0;

protected:
    PreferenceStore() = default;
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Empty when the key is absent or its stored value cannot be read.
    virtual std::optional<PreferenceValue> read(std::string_view key) const = 0;
    virtual void write(std::string_view key, PreferenceValue value) = 0;
};

}  // namespace crown
