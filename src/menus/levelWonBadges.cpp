/*
 * At start, each badge is switched on or off from stored progress, entry i standing for level i +
 * 1. It shows only if the level's saved mark reads exactly 1 and MenuLevelLock counts the level as
 * open.
 */
#include "menus/levelWonBadges.h"

#include <string>

#include "menus/MenuLevelLock.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/scene/checker.h"
#include "progress/progressKeys.h"

void levelWonBadges::declare(crown::ClassBuilder<levelWonBadges>& b) {
    b.field("badges", &levelWonBadges::badges).check([](levelWonBadges& c, crown::CheckContext& ctx) {
        if (c.badges.size() != static_cast<size_t>(MenuLevelLock::levelCount))
            ctx.fail("badges", "has " + std::to_string(c.badges.size()) + " entries; it needs one per level, " +
                                   std::to_string(MenuLevelLock::levelCount));
    });
}

void levelWonBadges::start() {
    const crown::PreferenceStore& prefs = world().prefs();
    for (size_t i = 0; i < badges.size(); ++i) {
        const int level = static_cast<int>(i) + 1;
        const bool won = progressKeys::read(prefs, progressKeys::savedLevel(level)) == 1;
        // The badge is set either way, so its state in the scene file does not matter; an
        // unassigned entry is skipped.
        if (badges[i]) badges[i]->setActive(won && MenuLevelLock::levelOpen(prefs, level));
    }
}
