// Soldiers: the choice of target and castle, the four behaviours of a tick, roaming, move orders, death and its
// rewards, and soldiers that lack parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battleground/Castle.h"
#include "battleground/Character.h"
#include "battleground/CharacterManager.h"
#include "battleground/DeleteParticles.h"
#include "battleground/Manager.h"
#include "battleground/Mobile.h"
#include "battleground/WalkArea.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/ui/uiComponents.h"
#include "soldierTestSupport.h"

namespace crown {
namespace {

using test::BattleWorld;
using test::PrintTo;
using test::SoldierParts;

// The pose flag serves as the tests' view of whether a soldier is fighting. The Animator is used
// without a null check, so the soldier passed in must have one.
bool attacking(const Character& c) {
    return c.entity().get<Animator>()->getBool("Attacking");
}

// Returns a reference into the AudioSource rather than a copy, so it must be read while the
// soldier's entity still exists. An empty clip means that no sound has been set yet.
const std::string& clipOf(const Character& c) {
    return c.entity().get<AudioSource>()->clip;
}

// ---- Target choice --------------------------------------------------------------------------------------

struct TargetCase {
    const char* name;
    std::vector<Vec3> opponents;  // in search order
    int heldBefore;               // index of the target held before the search, -1 for none
    std::vector<Vec3> ownSide;    // soldiers of the searcher's side, never chosen
    // Index into opponents, or -1 when the search must end without a target.
    int expected;
};

class TargetChoice : public ::testing::TestWithParam<TargetCase> {};

// Calls the search directly, with no frame run, so no tick can choose a target or move anyone
// beforehand. Opponents are created in the order of the vector, which makes an index into it also
// the place in the search order that ties depend on.
TEST_P(TargetChoice, PicksTheStrictlyNearestUnlessLockedInMelee) {
    const TargetCase& c = GetParam();
    BattleWorld w;
    Character& self = w.soldier("Self", "Knight", {0, 0, 0});
    std::vector<Entity*> opponents;
    for (size_t i = 0; i < c.opponents.size(); ++i)
        opponents.push_back(&w.soldier("Opponent" + std::to_string(i), "Enemy", c.opponents[i]).entity());
    for (size_t i = 0; i < c.ownSide.size(); ++i) w.soldier("Friend" + std::to_string(i), "Knight", c.ownSide[i]);
    // The held target goes straight into the field, as if an earlier search had chosen it; the
    // lock depends on its distance at the moment of the new search.
    if (c.heldBefore >= 0) self.currentTarget = opponents[static_cast<size_t>(c.heldBefore)];

    self.findCurrentTarget();

    Entity* expected = c.expected >= 0 ? opponents[static_cast<size_t>(c.expected)] : nullptr;
    EXPECT_EQ(self.currentTarget.get(), expected);
}

// The rows pin the limits of the rule. In HeightCounts the second opponent is 3.5 straight up: if
// height were ignored its distance would be 0 and it would win over the one at 3. Three opponents
// at exactly 5 leave the first chosen, since a later one must be strictly nearer. A held target at
// 2 is kept although another is at 0.5, while one at 2.01 is given up for it.
INSTANTIATE_TEST_SUITE_P(
    Soldier, TargetChoice,
    ::testing::Values(TargetCase{"NoOpponentNoTarget", {}, -1, {{1, 0, 0}}, -1},
                      TargetCase{"NearestOfSeveral", {{9, 0, 0}, {0, 0, 4}, {6, 0, 0}}, -1, {}, 1},
                      TargetCase{"HeightCounts", {{3, 0, 0}, {0, 3.5f, 0}}, -1, {}, 0},
                      TargetCase{"FirstAmongEquals", {{5, 0, 0}, {0, 0, 5}, {-5, 0, 0}}, -1, {}, 0},
                      TargetCase{"OwnSideIgnored", {{8, 0, 0}}, -1, {{1, 0, 0}}, 0},
                      TargetCase{"FarTargetGivesWayToNearer", {{10, 0, 0}, {3, 0, 0}}, 0, {}, 1},
                      TargetCase{"LockedInMeleeKeepsTarget", {{1.5f, 0, 0}, {0.5f, 0, 0}}, 0, {}, 0},
                      TargetCase{"LockHoldsAtExactlyTwo", {{2, 0, 0}, {0.5f, 0, 0}}, 0, {}, 0},
                      TargetCase{"JustPastTwoUnlocks", {{2.01f, 0, 0}, {0.5f, 0, 0}}, 0, {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A death sends the other soldiers searching again, and that search must respect the lock too.
// Locked is at 1.8, within the lock distance of 2, so Nearer at 0.5 must not replace it.
TEST(Soldier, AMeleeLockSurvivesTheDeathOfAnotherSoldier) {
    BattleWorld w;
    Character& self = w.soldier("Self", "Knight", {0, 0, 0});
    Character& locked = w.soldier("Locked", "Enemy", {1.8f, 0, 0});
    Character& nearer = w.soldier("Nearer", "Enemy", {0, 0, 0.5f});
    Character& victim = w.soldier("Victim", "Enemy", {20, 0, 0});
    w.runFrames(1);
    // Set after the first frame, because a first search without a held target would take Nearer.
    // From here on only the search caused by the victim's death could change the target.
    self.currentTarget = &locked.entity();
    (void)nearer;
    victim.lives = 0;
    w.runFrames(1);
    EXPECT_EQ(self.currentTarget.get(), &locked.entity());
}

// ---- Castle choice --------------------------------------------------------------------------------------

struct CastleCase {
    const char* name;
    std::vector<Vec3> parts;  // opposing parts, in search order
    std::vector<Vec3> own;    // parts of the soldier's own side
    int expected;             // -1: none found, the old choice stays
};

class CastleChoice : public ::testing::TestWithParam<CastleCase> {};

// As with targets, the search is called directly and creation order is search order. Both results,
// the chosen part and the position to attack, must change together or not at all.
TEST_P(CastleChoice, PicksTheStrictlyNearestOpposingPart) {
    const CastleCase& c = GetParam();
    BattleWorld w;
    Character& self = w.soldier("Self", "Knight", {0, 0, 0});
    std::vector<Entity*> parts;
    for (size_t i = 0; i < c.parts.size(); ++i)
        parts.push_back(&w.castlePart("Part" + std::to_string(i), "Enemy Castle", c.parts[i], 100, 1));
    for (size_t i = 0; i < c.own.size(); ++i)
        w.castlePart("Own" + std::to_string(i), "Player Castle", c.own[i], 100, 1);
    // The earlier choice carries neither castle's tag, so the search cannot find it again; if it
    // is still held afterwards, it was left alone rather than chosen anew.
    Entity& before = w.castlePart("Earlier choice", "Untagged", {50, 0, 50}, 100, 1);
    self.castle = &before;
    // No part in the table stands at this point, so an overwritten position shows up even when the
    // castle reference itself is unchanged.
    self.castleAttackPosition = {7, 7, 7};

    self.findClosestCastle();

    if (c.expected < 0) {
        EXPECT_EQ(self.castle.get(), &before);
        EXPECT_EQ(self.castleAttackPosition, (Vec3{7, 7, 7}));
    } else {
        Entity* part = parts[static_cast<size_t>(c.expected)];
        EXPECT_EQ(self.castle.get(), part);
        EXPECT_EQ(self.castleAttackPosition, part->position());
    }
}

// In Nearest the distances are 30, 12 and 20, so index 1 wins. In FirstAmongEquals both parts are
// 10 away and the earlier one stays. OwnCastleIgnored puts a part of the soldier's own side at 2,
// far nearer than the opposing one at 25.
INSTANTIATE_TEST_SUITE_P(Soldier, CastleChoice,
                         ::testing::Values(CastleCase{"NoneKeepsTheOldChoice", {}, {{1, 0, 0}}, -1},
                                           CastleCase{"Nearest", {{30, 0, 0}, {0, 0, 12}, {-20, 0, 0}}, {}, 1},
                                           CastleCase{"FirstAmongEquals", {{10, 0, 0}, {-10, 0, 0}}, {}, 0},
                                           CastleCase{"OwnCastleIgnored", {{25, 0, 0}}, {{2, 0, 0}}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The four behaviours of a tick ----------------------------------------------------------------------

// A soldier on a navigation mesh with an opponent and an opposing castle part placed per case.
struct TickCase {
    const char* name;
    Vec3 opponent;  // far away (100) for none within reach
    bool withOpponent;
    Vec3 castle;
    bool ordered;  // a move order to (-6, 0, -6) is under way
    // Expectations after one tick.
    bool attackingAfter;
    // True if the opponent loses lives during the second tick, the one under test.
    bool opponentDrained;
    bool castleDrained;
    bool agentStopped;
    Vec3 destination;
    // Clip expected on the soldier's AudioSource after the tick; empty means that none was ever
    // set.
    const char* clip;
};

class TickBehaviour : public ::testing::TestWithParam<TickCase> {};

// The first tick lets the soldier take its parts and choose its castle and target; the second is
// the one judged. An order is placed between the two, so it meets a soldier that has already made
// its choices.
TEST_P(TickBehaviour, ChoosesOneOfOrderFightMarchOrSiege) {
    const TickCase& c = GetParam();
    BattleWorld w;
    w.ground(60, {}, true);
    Character& self = w.soldier("Self", "Knight", {0, 0, 0});
    self.damage = 30;
    // Reach for taking up a fight: an opponent at 6 is chased, while those at 15 and 25 are left
    // alone and the castle is dealt with instead.
    self.minAttackDistance = 8;
    self.castleStoppingDistance = 2;
    Character* opponent = nullptr;
    if (c.withOpponent) {
        // Without an agent the opponent does not walk, so distances stay those of the table apart
        // from the soldier's own steps. Its 1000 lives keep it from falling during the two ticks.
        opponent = &w.soldier("Opponent", "Enemy", c.opponent, {.agent = false});
        opponent->lives = 1000;
    }
    Entity& part = w.castlePart("Part", "Enemy Castle", c.castle, 1000, 1);
    w.runFrames(1);  // first ticks: parts taken, castle and target chosen
    // Sets the three things a click leaves behind: the flag, the point and the agent's
    // destination. The agent can be used here only because the first tick has already stored it in
    // the soldier.
    if (c.ordered) {
        self.goingToClickedPos = true;
        self.targetPosition = {-6, 0, -6};
        self.agent->setDestination(self.targetPosition);
    }
    // Read after the first tick, so that a loss in that tick could not be mistaken for one in the
    // tick under test.
    const float opponentBefore = opponent ? opponent->lives : 0;
    w.runFrames(1);

    EXPECT_EQ(attacking(self), c.attackingAfter);
    if (opponent) {
        EXPECT_EQ(opponent->lives < opponentBefore, c.opponentDrained);
    }
    // Compared with the starting lives, so this covers both ticks: outside the siege row the
    // castle must not have lost anything in the first tick either.
    EXPECT_EQ(part.get<Castle>()->lives < 1000, c.castleDrained);
    EXPECT_EQ(self.agent->isStopped(), c.agentStopped);
    // The tolerance leaves room for a destination that the agent places on the navigation mesh
    // slightly away from the point asked for.
    EXPECT_NEAR(distance(self.agent->destination(), c.destination), 0, 0.35f);
    EXPECT_EQ(clipOf(self), c.clip);
}

INSTANTIATE_TEST_SUITE_P(
    Soldier, TickBehaviour,
    ::testing::Values(
        // Ordered: the order wins over an opponent in contact and the castle; the pose and sound of the fight of
        // the tick before stay, as only the order itself switches them.
        TickCase{"OrderedMove", {1, 0, 0}, true, {3, 0, 0}, true, true, false, false, false, {-6, 0, -6}, "attack"},
        // Fight in contact: within the agent's stopping distance the opponent is drained.
        TickCase{"FightInContact", {1, 0, 0}, true, {20, 0, 0}, false, true, true, false, false, {1, 0, 0}, "attack"},
        // Chase: within reach but not in contact, walk to the opponent; a soldier that was not attacking keeps
        // its sound.
        TickCase{"ChaseInReach", {6, 0, 0}, true, {20, 0, 0}, false, false, false, false, false, {6, 0, 0}, ""},
        // March: the only opponent is out of reach; walk on the castle.
        TickCase{"MarchOnCastle", {0, 0, 15}, true, {20, 0, 0}, false, false, false, false, false, {20, 0, 0}, "run"},
        // Siege: at the castle, stop and drain it.
        TickCase{
            "SiegeAtCastle", {0, 0, 25}, true, {2.5f, 0, 0}, false, true, false, true, true, {2.5f, 0, 0}, "attack"}),
    [](const auto& info) { return std::string(info.param.name); });

// Damage is a rate per second, spread over frames by their length. If a frame lasted 1/60 s, 30
// frames at 12 would take 12 * 30 / 60 = 6 lives and leave 94.
TEST(Soldier, DrainsDamageTimesFrameTimeFromItsTarget) {
    BattleWorld w;
    Character& self = w.soldier("Self", "Knight", {0, 0, 0});
    self.damage = 12;
    Character& opponent = w.soldier("Opponent", "Enemy", {1, 0, 0}, {.agent = false});
    opponent.lives = 100;
    // An opponent that does no damage cannot bring the soldier down, so the drain runs without a
    // break through all the counted frames.
    opponent.damage = 0;
    // This frame must cost the opponent nothing: the expected loss counts the 30 frames that
    // follow, not 31.
    w.runFrames(1);  // finds its target
    w.runFrames(30);
    EXPECT_NEAR(opponent.lives, 100 - 12 * 30 * test::battleFrameSeconds, 1e-3f);
}

// Guards against a soldier that stands still between two limits: too far to drain its opponent,
// yet so near its old destination that it sees no need to walk. The stopping distance is 1.5; the
// shove from 1.45 to 1.53 leaves a gap of only 0.03.
TEST(Soldier, AnOpponentShovedJustOutOfReachIsFollowedAndFoughtToTheEnd) {
    BattleWorld w;
    w.ground(60, {}, true);
    Character& self = w.soldier("Self", "Knight", {0, 0, 0});
    Character& opponent = w.soldier("Opponent", "Enemy", {1.45f, 0, 0}, {.agent = false});
    // Few enough to be drained in the last three seconds, but they must outlast the first second
    // of fighting, because the opponent is still moved through a plain reference after it.
    opponent.lives = 15;
    opponent.damage = 0;
    // The Ref turns empty once the entity is destroyed, so it can be tested after the point where
    // the plain reference would dangle.
    Ref<Entity> opponentEntity = &opponent.entity();
    w.runSeconds(0.5f);
    ASSERT_TRUE(attacking(self)) << "within its stopping distance from the start";
    // Up to the height the soldier walks at, so that the reach is measured along the ground.
    const float walkHeight = self.entity().position().y;
    opponent.entity().setPosition({1.45f, walkHeight, 0});
    w.runSeconds(0.5f);
    ASSERT_TRUE(attacking(self));
    // A shove smaller than any replanning puts the opponent just beyond the soldier's reach.
    opponent.entity().setPosition({1.53f, walkHeight, 0});
    // Time for the soldier to notice the gap, take the few steps and drain what is left.
    w.runSeconds(3);
    EXPECT_FALSE(opponentEntity) << "the soldier closes in again and drains it";
}

// ---- Roaming --------------------------------------------------------------------------------------------

TEST(Soldier, WithNothingToFightItRoamsToAPointOnTheGroundInsideTheWalkArea) {
    BattleWorld w;
    w.ground(60, {}, true);
    Entity* areaEntity = w.world.createEntity("Walk area");
    WalkArea* area = areaEntity->add<WalkArea>();
    // The area is a box given by its centre and full size, so half of each side lies either way: x
    // runs over 5 - 4 to 5 + 4, or 1 to 9, and z over 5 - 3 to 5 + 3, or 2 to 8. The checks below
    // use these limits.
    area->center = {5, 0, 5};
    area->area = {8, 10, 6};
    Character& self = w.soldier("Self", "Knight", {0, 0, 0});
    // A value unlike the roaming one, so the last check proves that the idle tick sets the
    // distance itself. The agent is fetched from the entity because no tick has yet stored it in
    // the soldier.
    self.entity().get<NavMeshAgent>()->stoppingDistance = 4;
    w.runFrames(2);  // nothing to fight or march on: both ticks are idle
    const Vec3 r = self.randomTarget;
    EXPECT_GE(r.x, 1);
    EXPECT_LE(r.x, 9);
    EXPECT_GE(r.z, 2);
    EXPECT_LE(r.z, 8);
    // The height comes from where the ray meets the ground, not from the box, which is centred at
    // 0 but 10 high.
    EXPECT_NEAR(r.y, 0, 1e-4f);
    EXPECT_FALSE(self.agent->isStopped());
    EXPECT_LT(distance(self.agent->destination(), r), 0.35f);
    EXPECT_EQ(self.agent->stoppingDistance, Character::roamingStoppingDistance);
}

TEST(Soldier, WithoutAWalkAreaAnIdleSoldierKeepsItsLastDestination) {
    BattleWorld w;
    w.ground(60, {}, true);
    Character& self = w.soldier("Self", "Knight", {0, 0, 0});
    w.runFrames(1);
    // Given after the first frame, when the soldier holds its agent. The three idle ticks that
    // follow must neither draw a point nor send the agent elsewhere.
    self.agent->setDestination({4, 0, 4});
    w.runFrames(3);
    EXPECT_EQ(self.randomTarget, Vec3::zero());
    EXPECT_LT(distance(self.agent->destination(), {4, 0, 4}), 0.35f);
}

// A soldier takes the first walk area that is awake on an active entity when it starts; one destroyed (as a
// scene's unload does) is never handed to a soldier that starts later.
TEST(Soldier, TakesTheFirstActiveWalkAreaAndNeverOneDestroyedBeforeItStarts) {
    BattleWorld w;
    auto makeArea = [&](const char* name) { return w.world.createEntity(name)->add<WalkArea>(); };
    // A soldier picks its area when it starts, so each question needs a new soldier and one frame
    // to start it. Those made earlier stay in the world and do not affect the answer.
    auto areaOfNewSoldier = [&](const char* name) {
        Character& c = w.soldier(name, "Knight", {0, 0, 0});
        w.runFrames(1);  // starts
        return c.area.get();
    };
    WalkArea* first = makeArea("First area");
    WalkArea* second = makeArea("Second area");
    EXPECT_EQ(areaOfNewSoldier("A"), first);

    first->entity().setActive(false);
    EXPECT_EQ(areaOfNewSoldier("B"), second) << "an inactive area is skipped";
    first->entity().setActive(true);
    // First area is preferred again although Second area was active all along, so the order does
    // not depend on which was switched on last.
    EXPECT_EQ(areaOfNewSoldier("C"), first) << "and found again once active";

    w.world.destroy(&first->entity());
    w.world.destroy(&second->entity());
    w.runFrames(1);
    EXPECT_EQ(areaOfNewSoldier("D"), nullptr) << "none left";
    WalkArea* next = makeArea("Next scene's area");
    EXPECT_EQ(areaOfNewSoldier("E"), next);
}

// Zero does double duty as the result of a missed ray and as the mark that no point has been
// drawn. A miss therefore makes the next idle tick draw again instead of sending the soldier to
// the origin.
TEST(Soldier, ARoamingRayThatMissesGivesZeroAndANewDrawNextTick) {
    BattleWorld w;
    Entity* areaEntity = w.world.createEntity("Walk area");
    WalkArea* area = areaEntity->add<WalkArea>();
    area->center = {0, 0, 0};
    area->area = {10, 4, 10};
    // The soldier stands inside the area, so its own collider could be hit by the ray and pass for
    // ground.
    Character& self = w.soldier("Self", "Knight", {0, 0, 0}, {.collider = false});
    w.runFrames(1);
    EXPECT_EQ(self.getRandomPosition(area), Vec3::zero());  // no ground at all
    w.runFrames(1);
    EXPECT_EQ(self.randomTarget, Vec3::zero());
    // Ground under the area: the next tick draws again and finds it.
    w.ground(40);
    w.runFrames(1);
    EXPECT_NE(self.randomTarget, Vec3::zero());
}

// The ray starts at the top of the box, 3 + 4 / 2 = 5, and its length is the height 4, so it ends
// at 1. The function needs only the area passed to it, which is why no frame is run.
TEST(Soldier, TheRoamingRayIsAsLongAsTheAreaIsHigh) {
    BattleWorld w;
    Entity* areaEntity = w.world.createEntity("Walk area");
    WalkArea* area = areaEntity->add<WalkArea>();
    area->center = {0, 3, 0};  // the ray starts at 5 and reaches down to 1
    area->area = {4, 4, 4};
    Character& self = w.soldier("Self", "Knight", {0, 0, 0}, {.collider = false});
    // Ground half a unit below the end of the ray counts as no ground.
    w.ground(40, {0, 0.5f, 0});
    EXPECT_EQ(self.getRandomPosition(area), Vec3::zero());
    // This surface is 3.5 below the start and so within the ray's 4. The lower ground is still
    // there but stays out of reach.
    w.ground(40, {0, 1.5f, 0});
    EXPECT_NEAR(self.getRandomPosition(area).y, 1.5f, 1e-4f);
}

// ---- Move orders ----------------------------------------------------------------------------------------

struct OrderCase {
    const char* name;
    bool mobile;  // an entity named "Mobile" is in the scene
    // Matters only when a Mobile is in the scene; on the desktop a left click with this mode on is
    // still no order.
    bool selectionModeMove;
    int button;  // the mouse button that went down
    bool selected;
    bool onGround;  // the pointer is over the ground, else over a castle part
    bool ordered;
};

class MoveOrder : public ::testing::TestWithParam<OrderCase> {};

// Sends one mouse press through the world's input instead of setting the fields by hand, so the
// whole way from the pointer to the marker, the shared clicked position and the agent is covered.
TEST_P(MoveOrder, IsTakenOnlyOnTheBattleGroundWithTheRightButton) {
    const OrderCase& c = GetParam();
    BattleWorld w;
    w.ground(60, {}, true);
    // Gives the castle part a collider, so a pointer aimed at its centre hits the wall and not the
    // ground behind it.
    w.castlePart("Wall", "Enemy Castle", {-8, 1, 8}, 100, 1).add<BoxCollider>()->size = {3, 3, 3};
    Entity& cam = w.camera({0, 25, -20}, {0, 0, 0});
    Entity* marker = w.world.createEntity("target");
    // Starts hidden, so seeing it active afterwards means that this press switched it on.
    marker->setActive(false);
    CharacterManager::target = marker;
    if (c.mobile) w.world.createEntity("Mobile")->add<Mobile>();
    // Static, so it would outlast a case; setting it in every one keeps a row from depending on
    // the row before.
    Mobile::selectionModeMove = c.selectionModeMove;
    Character& self = w.soldier("Self", "Knight", {0, 0, 0});
    w.runFrames(1);
    self.selected = c.selected;

    const Vec3 point = c.onGround ? Vec3{6, 0, 4} : Vec3{-8, 1, 8};
    // Projects the point through the test's own camera, so the pointer lies over it whatever the
    // screen size.
    const Vec3 screen = cam.get<Camera>()->worldToScreenPoint(point);
    test::MousePress press({screen.x, screen.y}, c.button);
    w.world.setInputSource(&press);
    w.runFrames(1);
    // The press lives on this function's stack and is destroyed before the world, so the world
    // must let go of it first. It also keeps the press to a single frame.
    w.world.setInputSource(nullptr);

    EXPECT_EQ(self.goingToClickedPos, c.ordered);
    EXPECT_EQ(marker->activeSelf(), c.ordered);
    if (c.ordered) {
        EXPECT_NEAR(distance(self.targetPosition, point), 0, 0.05f);
        // Compared exactly, unlike the projected point: the shared position and the soldier's own
        // must be the same value.
        EXPECT_EQ(CharacterManager::clickedPos, self.targetPosition);
        EXPECT_NEAR(distance(marker->position(), point), 0, 0.05f);
        EXPECT_LT(distance(self.agent->destination(), point), 0.35f);
        EXPECT_EQ(clipOf(self), "run");
    }
}

// On the desktop an order needs the right button; with a Mobile it needs a left press, which is
// what a tap counts as, and the move mode. In both cases the soldier must be selected and the
// pointer over the ground.
INSTANTIATE_TEST_SUITE_P(
    Soldier, MoveOrder,
    ::testing::Values(OrderCase{"RightButtonOnDesktop", false, false, mouseRight, true, true, true},
                      OrderCase{"LeftButtonOnDesktopIsNoOrder", false, true, mouseLeft, true, true, false},
                      OrderCase{"RightButtonOnPhoneIsNoOrder", true, true, mouseRight, true, true, false},
                      OrderCase{"TapOnPhoneInMoveMode", true, true, mouseLeft, true, true, true},
                      OrderCase{"TapOnPhoneInSelectMode", true, false, mouseLeft, true, true, false},
                      OrderCase{"UnselectedIgnores", false, false, mouseRight, false, true, false},
                      OrderCase{"NotOnGroundIgnored", false, false, mouseRight, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Soldier, AnOrderedMoveEndsNearThePointAndReleasesTheAgent) {
    BattleWorld w;
    w.ground(60, {}, true);
    Character& self = w.soldier("Self", "Knight", {0, 0, 0});
    w.runFrames(1);
    self.goingToClickedPos = true;
    self.targetPosition = {2, 0, 0};  // within the stopping distance 1.5 + 1
    // Stopped by hand beforehand, so the last check shows that ending the order releases the
    // agent. The point is 2 away, inside the limit of 2.5, so a single tick is enough to end it.
    self.agent->stop();
    w.runFrames(1);
    EXPECT_FALSE(self.goingToClickedPos);
    EXPECT_FALSE(self.agent->isStopped());
}

// ---- Death ----------------------------------------------------------------------------------------------

struct DeathCase {
    const char* name;
    const char* tag;
    float lives;
    bool dies;
    int gold;   // added to the purse
    int kills;  // added to the kill count
};

class Death : public ::testing::TestWithParam<DeathCase> {};

// The limit is one life, not zero: 0.99 dies and exactly 1 lives on. The reward is paid for either
// side, so a knight also brings 100 + 25 = 125 gold, but only an enemy raises the kill count.
TEST_P(Death, BelowOneLifePaysTheRewardAndCountsEnemiesOnly) {
    const DeathCase& c = GetParam();
    BattleWorld w;
    CharacterManager::gold = 100;
    Character& self = w.soldier("Self", c.tag, {0, 0, 0});
    self.addGold = 25;
    Ref<Entity> e = &self.entity();
    w.runFrames(1);
    // Lowered after the first frame, so the soldier has started and dies in an ordinary tick. The
    // three frames that follow give its entity time to go.
    self.lives = c.lives;
    w.runFrames(3);
    EXPECT_EQ(!e, c.dies);
    EXPECT_EQ(CharacterManager::gold, 100 + c.gold);
    EXPECT_EQ(Manager::enemiesKilled, c.kills);
}

INSTANTIATE_TEST_SUITE_P(Soldier, Death,
                         ::testing::Values(DeathCase{"EnemyAtZero", "Enemy", 0, true, 25, 1},
                                           DeathCase{"KnightAtZero", "Knight", 0, true, 25, 0},
                                           DeathCase{"EnemyJustBelowOne", "Enemy", 0.99f, true, 25, 1},
                                           DeathCase{"KnightBelowZero", "Knight", -40, true, 25, 0},
                                           DeathCase{"EnemyAtExactlyOneLives", "Enemy", 1, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Hides and shows its entity in every late tick for a number of frames: the end-of-frame routines of the
// entity's components are cut short, so a dying soldier lives on for further ticks.
class Interrupter : public Component {
    CROWN_COMPONENT(Interrupter)
public:
    int frames = 0;
    void lateUpdate() override {
        // The count is tested before it is lowered, so a value of 4 interrupts exactly four late
        // ticks. After that it runs on below zero without effect.
        if (frames-- <= 0) return;
        // Switching off ends the routines still waiting for the end of the frame; switching on
        // again at once lets the entity tick in the next frame.
        entity().setActive(false);
        entity().setActive(true);
    }
};
void Interrupter::declare(ClassBuilder<Interrupter>&) {}

// Of the four interruptions the first frame uses one and the next three frames the rest, so the
// soldier is still there at the assertion with no lives left. Only in the frames after that can
// its removal go through. Paying in each dying tick would give a multiple of 40 gold.
TEST(Soldier, ADeathIsCountedOnceHoweverManyTicksPassBeforeTheEntityIsGone) {
    BattleWorld w;
    CharacterManager::gold = 0;
    Character& self = w.soldier("Self", "Enemy", {0, 0, 0});
    self.addGold = 40;
    self.entity().add<Interrupter>()->frames = 4;
    Ref<Entity> e = &self.entity();
    w.runFrames(1);
    self.lives = 0;
    w.runFrames(3);
    ASSERT_TRUE(e) << "the fixture must keep the dying soldier for several ticks";
    w.runFrames(4);
    EXPECT_FALSE(e);
    EXPECT_EQ(CharacterManager::gold, 40);
    EXPECT_EQ(Manager::enemiesKilled, 1);
}

// The knight holds Other at 6, beyond the lock distance of 2. Nearer arrives at 3 after that
// choice, and the death of Victim, which is not the knight's target, is what makes the knight look
// again.
TEST(Soldier, ADeathMakesEverySoldierSearchAgain) {
    BattleWorld w;
    Character& victim = w.soldier("Victim", "Enemy", {20, 0, 0});
    Character& other = w.soldier("Other", "Enemy", {6, 0, 0});
    Character& knight = w.soldier("Knight", "Knight", {0, 0, 0});
    w.runFrames(1);
    ASSERT_EQ(knight.currentTarget.get(), &other.entity());
    Character& nearer = w.soldier("Nearer", "Enemy", {0, 0, 3});
    victim.lives = 0;
    w.runFrames(1);
    EXPECT_EQ(knight.currentTarget.get(), &nearer.entity());
}

// What a death leaves: the ragdoll where the soldier stood, else the particles 2 units above it, under
// "Manager" when there is one; both turned as the soldier was. The particles remove themselves.
struct RemainsCase {
    const char* name;
    bool ragdoll;
    bool particles;
    bool manager;
    const char* left;  // the name of what is left, empty for nothing
    float height;
    bool underManager;
};

class DeathRemains : public ::testing::TestWithParam<RemainsCase> {};

// Runs a single frame after the lives are gone, so the remains must appear in the very tick of the
// death.
TEST_P(DeathRemains, LeavesARagdollOrParticles) {
    const RemainsCase& c = GetParam();
    BattleWorld w;
    Entity* manager = c.manager ? w.world.createEntity("Manager") : nullptr;
    // Moved off the origin so that a position wrongly taken as relative to the parent would be out
    // by 5 on each axis.
    if (manager) manager->setPosition({5, 5, 5});
    Character& self = w.soldier("Self", "Enemy", {3, 0, -2});
    self.entity().setEulerAngles({0, 40, 0});
    if (c.ragdoll) self.ragdoll = {"battleground/boneDust"};
    if (c.particles) self.dieParticles = {"battleground/deathBurst"};
    w.runFrames(1);
    self.lives = 0;
    w.runFrames(1);
    Entity* left = nullptr;
    // A later name replaces an earlier find. If a death left both, the result would be the burst,
    // and the row where the ragdoll must win would fail on the name.
    for (const char* name : {"Bone dust", "Death burst"})
        if (Entity* e = w.world.find(name)) left = e;
    if (!*c.left) {
        EXPECT_EQ(left, nullptr);
        return;
    }
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->name(), c.left);
    EXPECT_NEAR(distance(left->position(), Vec3{3, c.height, -2}), 0, 1e-4f);
    EXPECT_NEAR(left->eulerAngles().y, 40, 1e-3f);
    // A ragdoll has no parent even when a Manager exists; only the particles go under it.
    EXPECT_EQ(left->parent(), c.underManager ? manager : nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Soldier, DeathRemains,
    ::testing::Values(RemainsCase{"RagdollWinsOverParticles", true, true, true, "Bone dust", 0, false},
                      RemainsCase{"ParticlesUnderTheManager", false, true, true, "Death burst", 2, true},
                      RemainsCase{"ParticlesUnparentedWithoutManager", false, true, false, "Death burst", 2, false},
                      RemainsCase{"NothingSet", false, false, true, "", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Soldier, DeathParticlesRemoveThemselvesAfterTheirLifetime) {
    BattleWorld w;
    Entity* burst = w.world.spawn("battleground/deathBurst", {}, Quat::identity());
    ASSERT_NE(burst, nullptr);
    // Copied out of the component, which is gone by the end, and taken from the prefab so the test
    // follows its setting. The two runs check 0.1 s before the end and 0.1 s after it.
    const float lifetime = burst->get<DeleteParticles>()->lifetime;
    Ref<Entity> alive = burst;
    w.runSeconds(lifetime - 0.1f);
    EXPECT_TRUE(alive);
    w.runSeconds(0.2f);
    EXPECT_FALSE(alive);
}

// ---- Dust -----------------------------------------------------------------------------------------------

TEST(Soldier, DustRisesWhileItRunsAndSettlesWhileItAttacks) {
    BattleWorld w;
    Character& self = w.soldier("Self", "Knight", {0, 0, 0}, {.dust = true});
    Character& opponent = w.soldier("Opponent", "Enemy", {6, 0, 0}, {.agent = false});
    // So many lives that the opponent cannot fall during the test, which would end the fight and
    // change the soldier's behaviour.
    opponent.lives = 1e6f;
    opponent.damage = 0;
    w.runFrames(3);
    ParticleEffect* dust = self.entity().findChild("dust")->get<ParticleEffect>();
    EXPECT_FALSE(attacking(self));
    EXPECT_TRUE(dust->isPlaying());
    opponent.entity().setPosition({1, 0, 0});  // in contact
    w.runFrames(2);
    EXPECT_TRUE(attacking(self));
    EXPECT_FALSE(dust->isPlaying());
}

// ---- Health bar -----------------------------------------------------------------------------------------

TEST(Soldier, TheHealthBarShowsOnceHurtAndFacesTheCamera) {
    BattleWorld w;
    w.camera({0, 10, -10}, {0, 0, 0});
    Character& self = w.soldier("Self", "Knight", {3, 0, 2});
    // Lowered before the first frame, because the lives held at the start become the bar's
    // maximum. That makes 80 full health, so the bar stays hidden until the lives drop to 55.
    self.lives = 80;
    w.runFrames(1);
    Entity* health = self.entity().findChild("Health");
    Entity* bar = health->findChild("Healthbar");
    EXPECT_FALSE(health->activeSelf());
    EXPECT_EQ(bar->get<UiSlider>()->maxValue, 80);
    self.lives = 55;
    w.runFrames(1);
    EXPECT_TRUE(health->activeSelf());
    EXPECT_EQ(bar->get<UiSlider>()->value, 55);
    // Its forward axis runs along the line from the camera through the soldier.
    const Vec3 along = (self.entity().position() - Vec3{0, 10, -10}).normalized();
    EXPECT_GT(dot(health->forward(), along), 0.99f);
}

// ---- Missing parts --------------------------------------------------------------------------------------

struct MissingCase {
    const char* name;
    SoldierParts parts;
    // The whole log line, compared as text; a change of wording in the soldier must be repeated
    // here.
    const char* line;
};

class MissingParts : public ::testing::TestWithParam<MissingCase> {};

// Takes a soldier through each use of the parts it may lack: it is hurt, selected and fighting.
// The line must appear once in total, although the part is missing in every one of the 121 frames.
TEST_P(MissingParts, ASoldierWithoutAPartStillFightsAndSaysSoOnce) {
    const MissingCase& c = GetParam();
    BattleWorld w;
    w.camera({0, 10, -10}, {0, 0, 0});
    Character& self = w.soldier("Lacking", "Knight", {0, 0, 0}, c.parts);
    self.damage = 60;
    Character& opponent = w.soldier("Opponent", "Enemy", {1, 0, 0}, {.agent = false});
    // Enough to hurt the soldier, so the code for a health bar that must show is reached even when
    // there is no bar.
    opponent.damage = 1;
    // At 60 a second, 50 lives fall below one after 49 / 60, or about 0.82 s.
    opponent.lives = 50;
    Ref<Entity> fallen = &opponent.entity();
    w.runFrames(1);
    self.selected = true;
    w.runFrames(120);  // hurt, selected, fighting and winning
    EXPECT_EQ(w.log.count(c.line), 1);
    EXPECT_FALSE(fallen) << "the opponent must fall";
}

// Parts not named in a row keep their defaults. NothingAtAll also fixes the form of the message:
// several missing parts share one line, in the order agent, health bar, ring, rather than giving
// one line each.
INSTANTIATE_TEST_SUITE_P(
    Soldier, MissingParts,
    ::testing::Values(
        MissingCase{"NoAgent", {.agent = false}, "Soldier Lacking lacks a navigation agent; it fights without them"},
        MissingCase{
            "NoHealth", {.health = false}, "Soldier Lacking lacks \"Health\"/\"Healthbar\"; it fights without them"},
        MissingCase{
            "NoRing", {.selectedObject = false}, "Soldier Lacking lacks \"selected object\"; it fights without them"},
        MissingCase{"NothingAtAll",
                    {.agent = false, .health = false, .selectedObject = false},
                    "Soldier Lacking lacks a navigation agent, \"Health\"/\"Healthbar\", \"selected object\"; it "
                    "fights without them"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace crown
