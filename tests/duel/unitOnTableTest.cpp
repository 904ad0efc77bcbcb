// Soldiers with the duel's real castles: a dead soldier is handed to its own side's castle, which removes it and
// leaves the death effect; a wizard's skeletons come out through this device's castle on the wizard's side; and on
// a phone, deploying and selecting exclude each other.
#include <gtest/gtest.h>

#include <cmath>

#include "duel/CastleMultiplayer.h"
#include "duel/MobileMultiplayer.h"
#include "duel/Unit.h"
#include "duelTableSupport.h"
#include "platform/room/networkView.h"
#include "platform/ui/uiComponents.h"

namespace crown::test {
namespace {

constexpr int wizardTroop = 3;

int countNamed(const World& world, const std::string& name) {
    int n = 0;
    for (const auto& e : world.allEntities())
        if (!e->isDestroyed() && e->name() == name) ++n;
    return n;
}

TEST(DuelSoldierDeath, ADeadSoldierOfEitherSideIsRemovedByItsCastleWithTheDeathEffect) {
    for (const bool masterSide : {true, false}) {
        DuelTable table;
        Ref<Entity> soldier = &table.soldier({table.ownCastle->position().x + 12, 0, 2}, masterSide).entity();
        ASSERT_TRUE(soldier);
        const int effectsBefore = countNamed(table.world, "Death effect");
        const int killsBefore = table.own().masterKills + table.own().clientKills;
        soldier->get<Unit>()->health = 0;
        table.runFrames(2);
        EXPECT_FALSE(soldier) << "master side " << masterSide;
        EXPECT_EQ(countNamed(table.world, "Death effect"), effectsBefore + 1) << "master side " << masterSide;
        EXPECT_EQ(table.own().masterKills + table.own().clientKills, killsBefore + 1) << "master side " << masterSide;
    }
}

TEST(DuelWizardOnTable, TheSkeletonsComeOutAheadOfTheWizardOnItsSideOverTwoSeconds) {
    DuelTable table;
    Unit& wizard = table.soldier({table.ownCastle->position().x + 10, 0, -4}, true, wizardTroop);
    ASSERT_TRUE(wizard.wizard);
    ASSERT_EQ(wizard.skeletonCount, 3);
    auto skeletons = [&] {
        std::vector<Unit*> out;
        for (Unit* u : table.soldiers())
            if (u->entity().name() == "Skeleton") out.push_back(u);
        return out;
    };
    const Vec3 at = wizard.entity().position();
    const Vec3 forward = wizard.entity().forward(), right = wizard.entity().right();
    // The first tick sent the summoning: skeletons at 0.5 s, then every 2/3 s.
    table.runSeconds(0.45f);
    EXPECT_EQ(skeletons().size(), 0u);
    table.runSeconds(0.15f);
    EXPECT_EQ(skeletons().size(), 1u);
    table.runSeconds(0.67f);
    EXPECT_EQ(skeletons().size(), 2u);
    table.runSeconds(0.67f);
    ASSERT_EQ(skeletons().size(), 3u);
    for (Unit* s : skeletons()) {
        EXPECT_TRUE(s->local) << "a skeleton fights for its wizard's side";
        const Vec3 offset = s->entity().position() - at;
        // Spawned raised a little and placed on the field by its agent: the flat offset is what the wizard chose.
        const Vec3 flat{offset.x, 0, offset.z};
        EXPECT_GE(dot(flat, forward), 1 - 0.3f);
        EXPECT_LE(dot(flat, forward), 2 + 0.3f);
        EXPECT_LE(std::fabs(dot(flat, right)), 0.5f + 0.3f);
    }
    table.runSeconds(3);
    EXPECT_EQ(skeletons().size(), 3u) << "one summoning, then the next check after the delay";
}

TEST(DuelPhoneModes, DeployingAndSelectingExcludeEachOtherOnAPhone) {
    MobileMultiplayer::resetSharedFlags();
    DuelTable table;
    Entity* panel = table.world.spawn("duel/ui/mobileMultiplayer", {}, Quat::identity());
    ASSERT_NE(panel, nullptr);
    table.runFrames(1);
    MobileMultiplayer& mobile = *panel->get<MobileMultiplayer>();
    const UiImage& deployButton = *table.world.findEvenHidden("Deploy units button")->get<UiImage>();

    // Selection mode on switches deploying off, and the button turns white.
    table.own().ChangeSelectionMode();
    ASSERT_TRUE(table.own().selectionMode);
    EXPECT_FALSE(MobileMultiplayer::deployMode);
    EXPECT_EQ(deployButton.color, Color::white());
    EXPECT_FALSE(MobileMultiplayer::camEnabled) << "a drag selects instead of moving the camera";

    // Deploying on again leaves selection mode and clears the selection.
    Unit& soldier = table.soldier({table.ownCastle->position().x + 12, 0, 0}, true);
    soldier.selected = true;
    mobile.ToggleDeployMode();
    EXPECT_TRUE(MobileMultiplayer::deployMode);
    EXPECT_EQ(deployButton.color, Color::red());
    EXPECT_FALSE(table.own().selectionMode);
    EXPECT_FALSE(soldier.selected);
    EXPECT_TRUE(MobileMultiplayer::camEnabled);
    MobileMultiplayer::resetSharedFlags();
}

}  // namespace
}  // namespace crown::test
