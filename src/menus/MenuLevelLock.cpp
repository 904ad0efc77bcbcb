/*
 * Copies the saved wins into numbered fields on waking, then on each update switches off the cover
 * of every level whose predecessor's copy is 1. Tables of member pointers let loops treat the
 * numbered fields as arrays. Nothing here switches a cover back on, and the store is not read
 * again after waking, so a later win shows only through a changed copy or a new awake.
 */
#include "menus/MenuLevelLock.h"

#include <string>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/scene/checker.h"
#include "progress/progressKeys.h"

// Static, so it outlasts the component: `visits` adds up over the run, while the cover entries are
// overwritten.
MenuLevelLock::Shown MenuLevelLock::lastShown;

namespace {

using Reached = int32_t MenuLevelLock::*;
using Cover = crown::Ref<crown::Entity> MenuLevelLock::*;

// Order matters: entry n - 1 must be copy n, since `declare` makes the field's name from the index
// and a swap would bind names to the wrong fields.
constexpr Reached reachedFields[MenuLevelLock::levelCount] = {
    &MenuLevelLock::levelReached1,  &MenuLevelLock::levelReached2,  &MenuLevelLock::levelReached3,
    &MenuLevelLock::levelReached4,  &MenuLevelLock::levelReached5,  &MenuLevelLock::levelReached6,
    &MenuLevelLock::levelReached7,  &MenuLevelLock::levelReached8,  &MenuLevelLock::levelReached9,
    &MenuLevelLock::levelReached10, &MenuLevelLock::levelReached11, &MenuLevelLock::levelReached12,
    &MenuLevelLock::levelReached13, &MenuLevelLock::levelReached14, &MenuLevelLock::levelReached15,
    &MenuLevelLock::levelReached16, &MenuLevelLock::levelReached17};

// Level 1 has no cover: entry 0 is level 2's.
constexpr Cover coverFields[MenuLevelLock::levelCount - 1] = {
    &MenuLevelLock::level2Unlocked,  &MenuLevelLock::level3Unlocked,  &MenuLevelLock::level4Unlocked,
    &MenuLevelLock::level5Unlocked,  &MenuLevelLock::level6Unlocked,  &MenuLevelLock::level7Unlocked,
    &MenuLevelLock::level8Unlocked,  &MenuLevelLock::level9Unlocked,  &MenuLevelLock::level10Unlocked,
    &MenuLevelLock::level11Unlocked, &MenuLevelLock::level12Unlocked, &MenuLevelLock::level13Unlocked,
    &MenuLevelLock::level14Unlocked, &MenuLevelLock::level15Unlocked, &MenuLevelLock::level16Unlocked,
    &MenuLevelLock::level17Unlocked};

}  // namespace

void MenuLevelLock::declare(crown::ClassBuilder<MenuLevelLock>& b) {
    for (int n = 1; n <= levelCount; ++n) b.field("levelReached" + std::to_string(n), reachedFields[n - 1]);
    for (int level = 2; level <= levelCount; ++level)
        b.field("level" + std::to_string(level) + "Unlocked", coverFields[level - 2]);
    b.check([](MenuLevelLock& c, crown::CheckContext& ctx) {
        for (int level = 2; level <= levelCount; ++level)
            if (!c.coverOf(level))
                ctx.fail("level" + std::to_string(level) + "Unlocked",
                         "names no cover; the locked level's button would take taps");
    });
}

// `n` is not checked and must be 1 to 17; anything else reads outside the table.
int32_t& MenuLevelLock::levelReached(int n) {
    return this->*reachedFields[n - 1];
}

// Null means either a level without a cover entry or a reference that is not set. Level 17 uses
// entry 15, the last.
crown::Entity* MenuLevelLock::coverOf(int level) const {
    if (level < 2 || level > levelCount) return nullptr;
    return (this->*coverFields[level - 2]).get();
}

// Reads the store and not the copies, so it needs no component: level 5 is open when saved level 4
// holds 1. Numbers out of range count as shut.
bool MenuLevelLock::levelOpen(const crown::PreferenceStore& prefs, int level) {
    if (level < 1 || level > levelCount) return false;
    return level == 1 || progressKeys::read(prefs, progressKeys::savedLevel(level - 1)) == 1;
}

void MenuLevelLock::awake() {
    for (int n = 1; n <= levelCount; ++n)
        levelReached(n) = progressKeys::read(world().prefs(), progressKeys::savedLevel(n));
    // Recording at once gives the report an entry even if no update follows; the covers are then
    // still as the scene set them.
    ++lastShown.visits;
    recordShown();
}

// The last level's copy opens nothing: there is no level after it.
void MenuLevelLock::update() {
    for (int n = 1; n < levelCount; ++n) {
        crown::Entity* cover = coverOf(n + 1);
        if (levelReached(n) == 1 && cover) cover->setActive(false);
    }
    recordShown();
}

// `coverSet` tells a missing cover from a hidden one, as both leave `cover` false. Entries 0 and 1
// stay false.
void MenuLevelLock::recordShown() {
    for (int level = 2; level <= levelCount; ++level) {
        const crown::Entity* cover = coverOf(level);
        lastShown.coverSet[level] = cover != nullptr;
        lastShown.cover[level] = cover && cover->activeSelf();
    }
}
