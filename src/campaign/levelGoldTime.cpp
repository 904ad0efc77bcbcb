#include "campaign/levelGoldTime.h"

#include <string>

#include "platform/core/world.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/scene/checker.h"

void levelGoldTime::declare(crown::ClassBuilder<levelGoldTime>& b) {
    b.field("goldTimeSeconds", &levelGoldTime::goldTimeSeconds).check([](levelGoldTime& c, crown::CheckContext& ctx) {
        if (c.goldTimeSeconds < 1)
            ctx.fail("goldTimeSeconds", "is " + std::to_string(c.goldTimeSeconds) +
                                            "; it must be at least 1 second or no win could earn the gold badge");
    });
}

// Written when the level starts, so the previous level's gold time never carries over to this one.
void levelGoldTime::awake() {
    world().prefs().setInt(preferenceKey, goldTimeSeconds);
}
