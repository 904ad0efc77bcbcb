#pragma once
// Every key the game keeps in the preference store, with its type. An absent key reads as its type's
// fallback (0, 0.0 or the empty text); nothing but a write creates a key and nothing but clearing the whole
// store removes one. Keys that carry numbers join the fixed text and plain decimal numbers with nothing
// between them ("SavedLevel" and 12 give SavedLevel12).
#include <string>
#include <string_view>
#include <vector>

namespace crown {
class PreferenceStore;
}

namespace progressKeys {

enum class KeyType { Int, Float, String };

template <class T>
struct Key {
    std::string name;
};
using IntKey = Key<int>;
using FloatKey = Key<float>;
using StringKey = Key<std::string>;

// ---- Campaign career: the results panel and the rank update -------------------------------------------
inline const IntKey userExperience{"userExperience"};
inline const IntKey userMoney{"userMoney"};
// 0 to 5 as the rank update writes it; readers must not trust it further.
inline const IntKey rankIndex{"rankIndex"};
inline const StringKey currentRank{"currentRank"};
// Seconds: the match monitor adds game time as a level runs, the results panel the whole match once more.
inline const FloatKey totalGameplayTime{"totalGameplayTime"};
inline const IntKey totalUnitDestroyed{"totalUnitDestroyed"};
inline const IntKey totalUnitLost{"totalUnitLost"};
inline const IntKey totalCapturedBase{"totalCapturedBase"};
inline const IntKey totalLostBase{"totalLostBase"};
inline const IntKey totalRetreat{"totalRetreat"};
// Seconds under which a win earns the gold badge; written by the level itself when it starts.
inline const IntKey tmpLevelGoldTime{"tmpLevelGoldTime"};
// Whole seconds of the best win of level N of campaign C; 0 means no record yet.
FloatKey userRecord(int level, int campaign);
// Furthest level opened in campaign C, 0 to 10.
IntKey playerLevelForCampaign(int campaign);

// ---- The endless level: its results stay apart from both campaigns' progress ------------------------
// "userRecord_Level_" N "_Endless": whole seconds of the best win of endless level N ("endless-01" is level
// 1); 0 means no record yet. Its money, experience and counters go to the career totals above like any
// match's. Stores of earlier versions may hold an endless win under level 1 of campaign 1; it stays there.
FloatKey endlessRecord(int level);

// ---- Battle ground ------------------------------------------------------------------------------------
// 1 once battle ground level "scene" N has been won.
IntKey savedLevel(int level);
inline const IntKey gems{"gems"};
// 1 once unit i is unlocked.
IntKey unit(int index);
// Level locks of the world-and-level selection: "scene" W ":" L, 1 = open.
IntKey sceneLock(int world, int level);

// ---- Settings of the battle ground's settings menu ----------------------------------------------------
inline const IntKey qualityLevel{"QualityLevel"};
inline const IntKey antiAliasing{"AntiAliasing"};
inline const IntKey vsync{"Vsync"};
inline const IntKey textureQuality{"textureQuality"};
inline const IntKey blendWeights{"blendWeights"};
inline const IntKey anisotropicFiltering{"anisotropicFiltering"};
inline const IntKey shadowDistance{"shadowDistance"};
inline const IntKey shadowCascades{"shadowCascades"};
inline const IntKey shadowProjection{"shadowProjection"};
inline const FloatKey ambientLight{"ambientLight"};
inline const FloatKey volume{"volume"};
// 0 (absent) marks a store in which the settings have never been written.
inline const FloatKey camMoveSpeed{"camMoveSpeed"};
inline const FloatKey camZoomSpeed{"camZoomSpeed"};
inline const FloatKey camMouseSensitivity{"camMouseSensitivity"};
inline const FloatKey camClampAngle{"camClampAngle"};
// 1 once the settings menu has written its defaults: a camera speed of 0 is then the player's own choice.
inline const IntKey settingsWritten{"settingsWritten"};

// ---- Others -------------------------------------------------------------------------------------------
inline const StringKey username{"Username"};
// 1 = joystick axes act as dragged; anything else inverts them.
inline const IntKey camera{"camera"};
inline const IntKey soundEnabled{"soundEnabled"};

// Reads and writes with the key's own type.
int read(const crown::PreferenceStore& store, const IntKey& key);
float read(const crown::PreferenceStore& store, const FloatKey& key);
std::string read(const crown::PreferenceStore& store, const StringKey& key);
void write(crown::PreferenceStore& store, const IntKey& key, int value);
void write(crown::PreferenceStore& store, const FloatKey& key, float value);
void write(crown::PreferenceStore& store, const StringKey& key, std::string_view value);
// Adds to what the key holds (an absent key counts as 0); integer totals stop at the limits of int.
void add(crown::PreferenceStore& store, const IntKey& key, int amount);
void add(crown::PreferenceStore& store, const FloatKey& key, float amount);

// The keys without numbers, for whoever needs to list or inspect the store.
struct CatalogueEntry {
    std::string_view name;
    KeyType type;
};
const std::vector<CatalogueEntry>& fixedKeys();

}  // namespace progressKeys
