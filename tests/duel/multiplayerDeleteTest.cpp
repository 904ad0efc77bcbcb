// A networked effect is removed by the master after its lifetime; the client's copy waits for that removal.
#include <gtest/gtest.h>

#include "duel/MultiplayerDelete.h"
#include "platform/room/roomService.h"
#include "unitTestSupport.h"

namespace crown::test {
namespace {

constexpr const char* effects[] = {"duel/fx/spawn", "duel/fx/death", "duel/fx/bomb"};

TEST(DuelEffects, TheMasterDestroysEachEffectWhenItsLifetimeIsOver) {
    for (const char* name : effects) {
        // A new world for each effect, so none shares its clock or entities with the one before.
        DuelDevice d(Role::master);
        Ref<Entity> fx = d.world.room().instantiate(name, {}, Quat::identity());
        ASSERT_TRUE(fx) << name;
        const float lifetime = fx->get<MultiplayerDelete>()->lifetime;
        ASSERT_GT(lifetime, 0) << name;
        // Checks 0.1 seconds before the end and then 0.1 seconds after it, so the removal must
        // fall between the two. The reference turns false once the effect is destroyed.
        d.runSeconds(lifetime - 0.1f);
        EXPECT_TRUE(fx) << name << " went early";
        d.runSeconds(0.2f);
        EXPECT_FALSE(fx) << name << " outlived its lifetime";
    }
}

TEST(DuelEffects, TheClientsCopyIsNotRemovedByTheClient) {
    DuelDevice d(Role::client);
    // Spawned locally, not through the room, to stand for the copy a client holds.
    Ref<Entity> fx = d.world.spawn("duel/fx/death", {}, Quat::identity());
    ASSERT_TRUE(fx);
    // Runs a full second past the lifetime, so a removal by the client would have happened by now.
    d.runSeconds(fx->get<MultiplayerDelete>()->lifetime + 1);
    EXPECT_TRUE(fx) << "only the master's destroy removes the copy";
}

}  // namespace
}  // namespace crown::test
