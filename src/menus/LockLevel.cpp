#include "menus/LockLevel.h"

#include "platform/core/world.h"
#include "platform/prefs/preferenceStore.h"
#include "progress/progressKeys.h"

int32_t LockLevel::worlds = 4;
int32_t LockLevel::levels = 20;

void LockLevel::declare(crown::ClassBuilder<LockLevel>& b) {
    b.method("LockLevels", &LockLevel::LockLevels);
}

void LockLevel::start() {
    LockLevels();
}

// Level 1 of each world is always open and has no key. The keys are saved together, in one write of the store.
void LockLevel::LockLevels() {
    crown::PreferenceStore& prefs = world().prefs();
    crown::PreferenceTransaction transaction(prefs);
    for (worldIndex = 1; worldIndex <= worlds; ++worldIndex)
        for (levelIndex = 2; levelIndex <= levels; ++levelIndex) {
            const progressKeys::IntKey key = progressKeys::sceneLock(worldIndex, levelIndex);
            if (!prefs.hasKey(key.name)) progressKeys::write(prefs, key, 0);
        }
    transaction.commit();
}
