/*
 * Builds the names of the numbered keys and passes reads and writes to the preference store's
 * accessor for the key's type. The overload follows from the key, so callers cannot mix up types
 * by accident. add() is built on read() and write(), and fixedKeys() lists keys without numbers.
 */
#include "progress/progressKeys.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/prefs/preferenceStore.h"

namespace progressKeys {

// Level 3 of campaign 1 gives "userRecord_Level_3_Campaign_1". The text is the stored name itself,
// so changing it would leave existing records unread.
FloatKey userRecord(int level, int campaign) {
    return {"userRecord_Level_" + std::to_string(level) + "_Campaign_" + std::to_string(campaign)};
}

IntKey playerLevelForCampaign(int campaign) {
    return {"playerLevelForCampaign_" + std::to_string(campaign)};
}

// Shares its start with userRecord; the "_Endless" ending keeps the two from ever naming the same
// entry.
FloatKey endlessRecord(int level) {
    return {"userRecord_Level_" + std::to_string(level) + "_Endless"};
}

IntKey savedLevel(int level) {
    return {"SavedLevel" + std::to_string(level)};
}

IntKey unit(int index) {
    return {"unit" + std::to_string(index)};
}

// The colon keeps the numbers apart: world 1 level 12 is "scene1:12", world 11 level 2 is
// "scene11:2".
IntKey sceneLock(int world, int level) {
    return {"scene" + std::to_string(world) + ":" + std::to_string(level)};
}

int read(const crown::PreferenceStore& store, const IntKey& key) {
    return store.getInt(key.name);
}
float read(const crown::PreferenceStore& store, const FloatKey& key) {
    return store.getFloat(key.name);
}
std::string read(const crown::PreferenceStore& store, const StringKey& key) {
    return store.getString(key.name);
}

void write(crown::PreferenceStore& store, const IntKey& key, int value) {
    store.setInt(key.name, value);
}
void write(crown::PreferenceStore& store, const FloatKey& key, float value) {
    store.setFloat(key.name, value);
}
void write(crown::PreferenceStore& store, const StringKey& key, std::string_view value) {
    store.setString(key.name, value);
}

void add(crown::PreferenceStore& store, const IntKey& key, int amount) {
    // A total near the limit (a damaged or hand-edited store) stops there instead of wrapping round.
    const int64_t sum = static_cast<int64_t>(read(store, key)) + amount;
    // The 64-bit sum of two ints cannot overflow, so the clamp sees the true total: 2147483600
    // plus 100 is stored as 2147483647.
    write(store, key,
          static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
}
void add(crown::PreferenceStore& store, const FloatKey& key, float amount) {
    write(store, key, read(store, key) + amount);
}

const std::vector<CatalogueEntry>& fixedKeys() {
    // Built once, on the first call, and shared by later callers.
    static const std::vector<CatalogueEntry> entries = [] {
        std::vector<CatalogueEntry> list;
        // One loop per key type, as the three are unrelated template instances. The lists are kept
        // by hand, so a new fixed key must be added here too.
        for (const IntKey* k :
             {&userExperience,       &userMoney,      &rankIndex,      &totalUnitDestroyed, &totalUnitLost,
              &totalCapturedBase,    &totalLostBase,  &totalRetreat,   &tmpLevelGoldTime,   &gems,
              &qualityLevel,         &antiAliasing,   &vsync,          &textureQuality,     &blendWeights,
              &anisotropicFiltering, &shadowDistance, &shadowCascades, &shadowProjection,   &camera,
              &soundEnabled,         &settingsWritten})
            list.push_back({k->name, KeyType::Int});
        for (const FloatKey* k : {&totalGameplayTime, &ambientLight, &volume, &camMoveSpeed, &camZoomSpeed,
                                  &camMouseSensitivity, &camClampAngle})
            list.push_back({k->name, KeyType::Float});
        for (const StringKey* k : {&currentRank, &username}) list.push_back({k->name, KeyType::String});
        return list;
    }();
    return entries;
}

}  // namespace progressKeys
