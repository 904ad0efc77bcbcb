#pragma once
// A preference store that lives only as long as the object: tests, and the fallback when no file can be written.
#include <functional>
#include <map>

#include "platform/prefs/preferenceStore.h"

namespace crown {

class MemoryPreferenceStore final : public PreferenceStore {
public:
    MemoryPreferenceStore() = default;

    bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override;

protected:
    std::optional<PreferenceValue> read(std::string_view key) const override;
    void write(std::string_view key, PreferenceValue value) override;

private:
    std::map<std::string, PreferenceValue, std::less<>> values;
};

}  // namespace crown
