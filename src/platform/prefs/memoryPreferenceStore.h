#pragma once
// A preference store that lives only as long as the object: tests, and the fallback when no file can be written.
#include <functional>
#include <map>
#include <optional>

#include "platform/prefs/preferenceStore.h"

namespace crown {

class MemoryPreferenceStore final : public PreferenceStore {
public:
    MemoryPreferenceStore() = default;

protected:
    std::optional<PreferenceValue> read(std::string_view key) const override;
    void write(std::string_view key, PreferenceValue value) override;
    void remove(std::string_view key) override;
    void removeAll() override;
    bool beginWrites() override;
    bool commitWrites() override;
    void rollBackWrites() override;

private:
    using Values = std::map<std::string, PreferenceValue, std::less<>>;
    Values values;
    // The values as they were when the open transaction began.
    std::optional<Values> beforeTransaction;
};

}  // namespace crown
