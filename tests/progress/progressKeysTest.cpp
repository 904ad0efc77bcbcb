// The catalogue of preference keys: names, types, what an absent key reads, and keys composed with numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "campaign/gameManager.h"
#include "campaign/levelGoldTime.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "progress/progressKeys.h"

namespace {

using progressKeys::KeyType;

// One expected key: its name spelled out by hand beside the name the catalogue uses. A store finds
// a value only under its exact name, so a renamed key would make a player's saved value read as
// absent.
struct KeyCase {
    std::string name;
    KeyType type;
    // Points into the catalogue's own key object instead of copying, so that object must outlive
    // the table.
    const std::string* declared;  // the name the catalogue gives it
};

// The list is written by hand so that the catalogue is not checked against itself. A key added to
// the catalogue needs a row here too, or the size check in
// CatalogueListsEveryFixedKeyOnceWithItsType fails.
const std::vector<KeyCase>& everyFixedKey() {
    using namespace progressKeys;
    // Built once, on the first call, and kept until the program ends, so the reference handed out
    // stays valid. The keys have different C++ types, which is why a row holds only the address of
    // the name and a KeyType.
    static const std::vector<KeyCase> cases = {
        {"userExperience", KeyType::Int, &userExperience.name},
        {"userMoney", KeyType::Int, &userMoney.name},
        {"rankIndex", KeyType::Int, &rankIndex.name},
        {"currentRank", KeyType::String, &currentRank.name},
        {"totalGameplayTime", KeyType::Float, &totalGameplayTime.name},
        {"totalUnitDestroyed", KeyType::Int, &totalUnitDestroyed.name},
        {"totalUnitLost", KeyType::Int, &totalUnitLost.name},
        {"totalCapturedBase", KeyType::Int, &totalCapturedBase.name},
        {"totalLostBase", KeyType::Int, &totalLostBase.name},
        {"totalRetreat", KeyType::Int, &totalRetreat.name},
        {"tmpLevelGoldTime", KeyType::Int, &tmpLevelGoldTime.name},
        {"gems", KeyType::Int, &gems.name},
        {"QualityLevel", KeyType::Int, &qualityLevel.name},
        {"AntiAliasing", KeyType::Int, &antiAliasing.name},
        {"Vsync", KeyType::Int, &vsync.name},
        {"textureQuality", KeyType::Int, &textureQuality.name},
        {"blendWeights", KeyType::Int, &blendWeights.name},
        {"anisotropicFiltering", KeyType::Int, &anisotropicFiltering.name},
        {"shadowDistance", KeyType::Int, &shadowDistance.name},
        {"shadowCascades", KeyType::Int, &shadowCascades.name},
        {"shadowProjection", KeyType::Int, &shadowProjection.name},
        {"ambientLight", KeyType::Float, &ambientLight.name},
        {"volume", KeyType::Float, &volume.name},
        {"camMoveSpeed", KeyType::Float, &camMoveSpeed.name},
        {"camZoomSpeed", KeyType::Float, &camZoomSpeed.name},
        {"camMouseSensitivity", KeyType::Float, &camMouseSensitivity.name},
        {"camClampAngle", KeyType::Float, &camClampAngle.name},
        {"settingsWritten", KeyType::Int, &settingsWritten.name},
        {"Username", KeyType::String, &username.name},
        {"camera", KeyType::Int, &camera.name},
        {"soundEnabled", KeyType::Int, &soundEnabled.name},
    };
    return cases;
}

// Writes through the catalogue's typed accessors and reads back with every type: only the key's own type
// sees the value, which is what the store keeps as the key's type.
void expectStoredAs(crown::PreferenceStore& store, const std::string& name, KeyType type) {
    // Each branch writes a value that differs from its type's default. Otherwise a lost write
    // would look the same as a good one.
    switch (type) {
        case KeyType::Int:
            // The key is built from the bare name, so fixed and composed names can share this
            // function.
            progressKeys::write(store, progressKeys::IntKey{name}, 7);
            EXPECT_EQ(store.getInt(name), 7);
            EXPECT_EQ(store.getFloat(name), 0.0f);
            EXPECT_EQ(store.getString(name), "");
            break;
        case KeyType::Float:
            // 2.5 is exact in binary, so it can be compared for equality. Its whole part is not
            // zero, so a store that converted between types would give 2 for getInt and fail the
            // check for 0.
            progressKeys::write(store, progressKeys::FloatKey{name}, 2.5f);
            EXPECT_EQ(store.getFloat(name), 2.5f);
            EXPECT_EQ(store.getInt(name), 0);
            EXPECT_EQ(store.getString(name), "");
            break;
        case KeyType::String:
            progressKeys::write(store, progressKeys::StringKey{name}, "General [lvl 5]");
            EXPECT_EQ(store.getString(name), "General [lvl 5]");
            EXPECT_EQ(store.getInt(name), 0);
            EXPECT_EQ(store.getFloat(name), 0.0f);
            break;
    }
}

// The cases share one store, and each leaves its key written. The hasKey check therefore also
// catches a name listed twice: the second time round it would already be there.
TEST(ProgressKeys, EveryFixedKeyHasItsNameTypeAndAbsentDefault) {
    crown::MemoryPreferenceStore store;
    for (const KeyCase& c : everyFixedKey()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(*c.declared, c.name);
        EXPECT_FALSE(store.hasKey(c.name));
        // An absent key is read as all three types, whatever its own type is. These reads must
        // come before expectStoredAs, which writes the key.
        EXPECT_EQ(progressKeys::read(store, progressKeys::IntKey{c.name}), 0);
        EXPECT_EQ(progressKeys::read(store, progressKeys::FloatKey{c.name}), 0.0f);
        EXPECT_EQ(progressKeys::read(store, progressKeys::StringKey{c.name}), "");
        expectStoredAs(store, c.name, c.type);
    }
}

// The equal sizes and the single match for each name work together: the matches rule out a missing
// or doubled key, and the size then leaves no room for an extra one.
TEST(ProgressKeys, CatalogueListsEveryFixedKeyOnceWithItsType) {
    const auto& listed = progressKeys::fixedKeys();
    EXPECT_EQ(listed.size(), everyFixedKey().size());
    for (const KeyCase& c : everyFixedKey()) {
        SCOPED_TRACE(c.name);
        auto matches = [&](const progressKeys::CatalogueEntry& e) { return e.name == c.name; };
        // Must be an ASSERT: without a match, the find_if below would return the end iterator,
        // which may not be dereferenced.
        ASSERT_EQ(std::count_if(listed.begin(), listed.end(), matches), 1);
        EXPECT_EQ(std::find_if(listed.begin(), listed.end(), matches)->type, c.type);
    }
}

// These names are built at run time from numbers, so the exact text is checked, separators
// included. Numbers are not padded: level 7 gives "Level_7", not "Level_07".
TEST(ProgressKeys, KeysWithNumbersJoinTextAndPlainDecimals) {
    struct Composed {
        std::string made;
        std::string expected;
    };
    // The rows include zero and two-digit numbers. For userRecord the level comes first and the
    // campaign second; the unequal pair 7 and 2 would expose a swap, which would give
    // "userRecord_Level_2_Campaign_7".
    const Composed cases[] = {
        {progressKeys::userRecord(7, 2).name, "userRecord_Level_7_Campaign_2"},
        {progressKeys::userRecord(10, 1).name, "userRecord_Level_10_Campaign_1"},
        {progressKeys::playerLevelForCampaign(1).name, "playerLevelForCampaign_1"},
        {progressKeys::playerLevelForCampaign(2).name, "playerLevelForCampaign_2"},
        {progressKeys::savedLevel(12).name, "SavedLevel12"},
        {progressKeys::savedLevel(3).name, "SavedLevel3"},
        {progressKeys::unit(0).name, "unit0"},
        {progressKeys::sceneLock(1, 5).name, "scene1:5"},
        {progressKeys::sceneLock(4, 20).name, "scene4:20"},
    };
    for (const Composed& c : cases) EXPECT_EQ(c.made, c.expected);

    crown::MemoryPreferenceStore store;
    // A record is kept as a float, while the level numbers are ints. Reading one of them with the
    // other type's getter gives 0, as if nothing had been saved.
    expectStoredAs(store, progressKeys::userRecord(7, 2).name, KeyType::Float);
    expectStoredAs(store, progressKeys::playerLevelForCampaign(1).name, KeyType::Int);
    expectStoredAs(store, progressKeys::savedLevel(4).name, KeyType::Int);
}

// Keys that campaign components name for themselves must be the catalogue's.
TEST(ProgressKeys, CampaignComponentsUseTheCatalogueNames) {
    // If a component's name and the catalogue's drifted apart, one side would write a value under
    // a key that the other never reads.
    EXPECT_EQ(gameManager::totalGameplayTimeKey, progressKeys::totalGameplayTime.name);
    EXPECT_EQ(levelGoldTime::preferenceKey, progressKeys::tmpLevelGoldTime.name);
}

// The first add finds no key and starts from zero, so 3 and then 4 make 7. The float sums are
// exact in binary, so 12.5 + 0.5 can be compared with 13.0 directly.
TEST(ProgressKeys, AddingToTotalsCountsAbsentAsZeroAndStopsAtTheLimit) {
    crown::MemoryPreferenceStore store;
    progressKeys::add(store, progressKeys::totalRetreat, 3);
    progressKeys::add(store, progressKeys::totalRetreat, 4);
    EXPECT_EQ(store.getInt("totalRetreat"), 7);
    progressKeys::add(store, progressKeys::totalGameplayTime, 12.5f);
    progressKeys::add(store, progressKeys::totalGameplayTime, 0.5f);
    EXPECT_EQ(store.getFloat("totalGameplayTime"), 13.0f);

    // Signed overflow is undefined in C++, so add has to stop at the limits instead of wrapping.
    constexpr int largest = std::numeric_limits<int>::max(), smallest = std::numeric_limits<int>::min();
    // Five below the largest int, adding 10 would pass it by 5; the total must stay at the largest
    // value, not turn negative.
    store.setInt("userMoney", largest - 5);
    progressKeys::add(store, progressKeys::userMoney, 10);
    EXPECT_EQ(store.getInt("userMoney"), largest);
    // The same at the lower end: five above the smallest int, taking away 10 must stop at the
    // smallest.
    store.setInt("userMoney", smallest + 5);
    progressKeys::add(store, progressKeys::userMoney, -10);
    EXPECT_EQ(store.getInt("userMoney"), smallest);
}

}  // namespace
