#pragma once
// The lock covers of the level selection: level N + 1 opens once level N has been won ("SavedLevel" N = 1), and
// its cover, which lies in front of its button and takes the tap, is switched off.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace crown {
class Entity;
class PreferenceStore;
}  // namespace crown

class MenuLevelLock : public crown::Component {
    CROWN_COMPONENT(MenuLevelLock)
public:
    static constexpr int levelCount = 17;

    int32_t levelReached1 = 0, levelReached2 = 0, levelReached3 = 0, levelReached4 = 0, levelReached5 = 0,
            levelReached6 = 0, levelReached7 = 0, levelReached8 = 0, levelReached9 = 0, levelReached10 = 0,
            levelReached11 = 0, levelReached12 = 0, levelReached13 = 0, levelReached14 = 0, levelReached15 = 0,
            levelReached16 = 0, levelReached17 = 0;
    crown::Ref<crown::Entity> level2Unlocked, level3Unlocked, level4Unlocked, level5Unlocked, level6Unlocked,
        level7Unlocked, level8Unlocked, level9Unlocked, level10Unlocked, level11Unlocked, level12Unlocked,
        level13Unlocked, level14Unlocked, level15Unlocked, level16Unlocked, level17Unlocked;

    void awake() override;
    void update() override;

    // Level `level` (1 to 17) can be played: the first always, any other once the one before it has been won.
    static bool levelOpen(const crown::PreferenceStore& prefs, int level);

    // The copy of "SavedLevel" N (1 to 17), and the cover of a level (null for level 1, which has none).
    int32_t& levelReached(int n);
    crown::Entity* coverOf(int level) const;

    // What the last level selection of the run showed: each cover by level, shown or not. For the run's report.
    struct Shown {
        int visits = 0;
        bool cover[levelCount + 1] = {};
        bool coverSet[levelCount + 1] = {};
    };
    static Shown lastShown;

private:
    void recordShown();
};
