#include "menus/LevelSelectScript.h"

#include "menus/LockLevel.h"
#include "menus/menuAdverts.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "progress/progressKeys.h"

void LevelSelectScript::declare(crown::ClassBuilder<LevelSelectScript>& b) {
    b.method("CheckLockedLevels", &LevelSelectScript::CheckLockedLevels)
        .method("Selectlevel", &LevelSelectScript::Selectlevel);
}

void LevelSelectScript::awake() {
    worldIndex = 1;
    CheckLockedLevels();
}

void LevelSelectScript::CheckLockedLevels() {
    for (levelIndex = 2; levelIndex <= LockLevel::levels; ++levelIndex) {
        if (progressKeys::read(world().prefs(), progressKeys::sceneLock(worldIndex, levelIndex)) != 1) continue;
        if (crown::Entity* lock = world().find("lock" + std::to_string(levelIndex))) lock->setActive(false);
        crown::Log::write("Unlocked");
    }
}

// The advert goes with a load that goes ahead: the load comes at the end of the frame, so the advert still comes
// first, and a scene missing from the build leaves the adverts as they were.
void LevelSelectScript::Selectlevel(std::string worldLevel) {
    if (world().loadScene("scene" + worldLevel)) menuAdverts::ShowReelAd();
}
