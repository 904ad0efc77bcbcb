// Every soldier kind reaches the duel castle's parts and strikes them: the parts are cut out of the walkable
// field, so a soldier stands at a part's face, and its castle reach, measured to the part's middle, must cover
// that. A dead soldier goes to its own side's castle for removal.
#include <gtest/gtest.h>

#include "duel/CastleMultiplayer.h"
#include "duel/Unit.h"
#include "platform/nav/navMeshAgent.h"
#include "unitTestSupport.h"

namespace crown::test {
namespace {

using ::crown::test::PrintTo;

struct PartPlace {
    const char* templateName;
    Vec3 at;
};

// The castle's parts where the castle template puts them, facing the field's middle from negative x.
const PartPlace castleParts[] = {
    {"duel/parts/gate", {0, 0, 0}},       {"duel/parts/wall", {0, 0, -7.5f}},  {"duel/parts/wall", {0, 0, 7.5f}},
    {"duel/parts/tower", {0, 0, -13.5f}}, {"duel/parts/tower", {0, 0, 13.5f}}, {"duel/parts/keep", {9, 0, 0}},
};

struct KindCase {
    const char* name;
    const char* templateName;
    float z;
};

class DuelSoldierAtTheCastle : public ::testing::TestWithParam<KindCase> {};

TEST_P(DuelSoldierAtTheCastle, ASoldierMarchesOnTheNearestPartAndStrikesIt) {
    const KindCase& c = GetParam();
    DuelDevice d(Role::master);
    Entity* castle = d.world.createEntity("Castle");
    castle->setPosition({-32, 0, 0});
    castle->setEulerAngles({0, 180, 0});
    for (const PartPlace& p : castleParts) {
        Entity* part = d.world.spawn(p.templateName, {}, Quat::identity());
        ASSERT_NE(part, nullptr) << p.templateName;
        part->setParent(castle, false);
        part->setLocalPosition(p.at);
        part->setTag(clientCastleTag);
    }
    d.world.navigation().buildFromScene();
    Unit& u = d.soldier(c.templateName, {0, 0, c.z});
    d.runSeconds(30);
    ASSERT_TRUE(u.enemyCastle) << "no part chosen";
    EXPECT_TRUE(u.isAttacking()) << "stands " << distance(u.entity().position(), u.enemyCastle->position())
                                 << " m from the middle of " << u.enemyCastle->name() << ", reach "
                                 << u.castleStoppingDistance;
    EXPECT_TRUE(u.agent->isStopped());
}

INSTANTIATE_TEST_SUITE_P(Table, DuelSoldierAtTheCastle,
                         ::testing::Values(KindCase{"SwordsmanAtTheGate", "duel/swordsman", 0},
                                           KindCase{"HeavyAtAWall", "duel/heavy", 7},
                                           KindCase{"SkeletonAtATower", "duel/skeleton", 16},
                                           KindCase{"ArcherAtTheGate", "duel/archer", 1},
                                           KindCase{"WizardAtAWall", "duel/wizard", -7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace crown::test
