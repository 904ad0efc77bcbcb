// Troop columns: the arrival arithmetic, the match counters, the good retreat, the march along paths and
// straight lines, the heading sprite and the column's look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "campaign/baseManager.h"
#include "campaign/gameManager.h"
#include "campaign/globalFloatingTextManager.h"
#include "campaign/globalTouchManager.h"
#include "campaign/troopMover.h"
#include "campaignTestSupport.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/render/renderers.h"

namespace crown {
namespace {

using test::baseEntity;
using test::CampaignScene;
using test::sceneText;
using Side = troopMover::troopSide;
using Type = troopMover::troopType;

// Spawns troop columns against prepared bases and checks what their arrival and march do. The
// arrival tests call unloadAndDestroy directly, after one frame that lets the base start, so that
// movement plays no part; the movement tests run frames until the column is gone. The match
// counters in gameManager are static and add up across scenes, so tests that read them reset them
// first. Later tests cover the choice of sprite frame from the heading, the look of each side and
// type, and the static helpers.
void resetCounters() {
    gameManager::unitLost = gameManager::unitDestroyed = gameManager::baseCaptured = gameManager::baseLost =
        gameManager::successfullRetreat = 0;
}

const char* sideName(Side side) {
    switch (side) {
        case Side::player:
            return "player";
        case Side::enemy:
            return "enemy";
        case Side::outlander:
            return "outlander";
    }
    // Reached only by a value outside the enum; it keeps the function from ending without a
    // return.
    return "?";
}

// A column from the game's template, filled in as a creator fills it.
troopMover& spawnColumn(World& world, Side side, Type type, int power, Vec3 at, Entity* destination,
                        Entity* path = nullptr, float speed = 1) {
    Entity* e = world.spawn("campaign/troops", at, Quat::identity());
    // Throws because the function returns a reference, and the fatal gtest assertions work only in
    // functions returning void.
    if (!e || !e->get<troopMover>()) throw std::runtime_error("the column template did not spawn");
    e->setName(std::string("TestColumn_") + sideName(side));
    troopMover& m = *e->get<troopMover>();
    // Everything is filled in before the next frame runs, since the column reads these fields when
    // it ticks.
    m.destination = destination;
    m.troopAlliance = side;
    m.troopAppliance = type;
    m.troopPower = power;
    m.pathToFollow = path;
    m.speed = speed;
    return m;
}

// Production is 0 and the capacity far above any garrison used here, so only arrivals change the
// population. The text has no closing brace, which lets callers append further fields.
std::string baseFields(const char* side, const char* type, int population, int fortification) {
    return std::string(R"("baseAlliance": ")") + side + R"(", "baseAppliance": ")" + type +
           R"(", "baseStartingPopulation": )" + std::to_string(population) + R"(, "baseFortification": )" +
           std::to_string(fortification) + R"(, "baseCapacity": 1000, "baseProductionSpeed": 0)";
}

// A name without the prefix gives -1, which fails the callers' lower bound of 1. A prefix followed
// by no number makes stoi throw.
int numberAfter(const std::string& name, const std::string& prefix) {
    if (name.rfind(prefix, 0) != 0) return -1;
    return std::stoi(name.substr(prefix.size()));
}

// ---- Arrival arithmetic and counters --------------------------------------------------------------------

struct Counters {
    // The order matters, because the table fills these by position: {0, 10, 1, 0, 0} means 10
    // units destroyed and one base captured.
    int unitLost = 0, unitDestroyed = 0, baseCaptured = 0, baseLost = 0, successfullRetreat = 0;
};

struct ArrivalCase {
    const char* what;
    Side column;
    Type columnType;
    int power;
    const char* baseSide;
    const char* baseType;
    int population;
    int fortification;
    // Copied to the base's goodRetreatBonus, which halves an attacking column.
    bool retreatWindow;
    // Uses the base's own word, so the player's side is "captured" here even when nothing was
    // taken.
    const char* sideAfter;
    int populationAfter;
    Counters counters;
};

// Reinforcing adds the column, or half of it rounded up if the types differ: 10 + 3 for a column
// of 5. In an attack M is the fortification, doubled when types differ, and R is population times
// M minus power. If R is 0 or more, the base holds with R / M cut: 10 * 4 - 30 = 10 leaves 2.
// Below 0 it falls with -R: 40 - 50 leaves 10. The counters follow the defenders' loss, as
// unitLost for player bases and unitDestroyed for player attacks; the attackers' own losses are
// not counted.
const ArrivalCase arrivalCases[] = {
    {"reinforce same type", Side::player, Type::ground, 5, "captured", "ground", 10, 1, false, "captured", 15, {}},
    {"reinforce other type rounds up",
     Side::player,
     Type::ground,
     5,
     "captured",
     "aerial",
     10,
     1,
     false,
     "captured",
     13,
     {}},
    {"enemy reinforces its aerial base", Side::enemy, Type::aerial, 4, "enemy", "aerial", 4, 3, false, "enemy", 8, {}},
    {"outlander aerial into ground base",
     Side::outlander,
     Type::aerial,
     7,
     "outlander",
     "ground",
     1,
     2,
     false,
     "outlander",
     5,
     {}},
    {"attack with M = 1 holds",
     Side::player,
     Type::ground,
     4,
     "enemy",
     "ground",
     10,
     1,
     false,
     "enemy",
     6,
     {0, 4, 0, 0, 0}},
    {"ground attack on aerial base doubles defence",
     Side::player,
     Type::ground,
     12,
     "enemy",
     "aerial",
     10,
     1,
     false,
     "enemy",
     4,
     {0, 6, 0, 0, 0}},
    {"aerial attack on the same aerial base does not",
     Side::player,
     Type::aerial,
     12,
     "enemy",
     "aerial",
     10,
     1,
     false,
     "captured",
     2,
     {0, 10, 1, 0, 0}},
    {"R exactly 0 holds with 0",
     Side::player,
     Type::ground,
     10,
     "neutral",
     "ground",
     10,
     1,
     false,
     "neutral",
     0,
     {0, 10, 0, 0, 0}},
    {"capture leaves the attackers over",
     Side::player,
     Type::ground,
     14,
     "neutral",
     "ground",
     10,
     1,
     false,
     "captured",
     4,
     {0, 10, 1, 0, 0}},
    {"worked example captured with 10",
     Side::player,
     Type::aerial,
     50,
     "neutral",
     "ground",
     10,
     2,
     false,
     "captured",
     10,
     {0, 10, 1, 0, 0}},
    {"worked example holds with 2",
     Side::player,
     Type::aerial,
     30,
     "neutral",
     "ground",
     10,
     2,
     false,
     "neutral",
     2,
     {0, 8, 0, 0, 0}},
    {"enemy captures a player base",
     Side::enemy,
     Type::ground,
     8,
     "captured",
     "ground",
     5,
     1,
     false,
     "enemy",
     3,
     {5, 0, 0, 1, 0}},
    {"outlander captures a player base",
     Side::outlander,
     Type::aerial,
     20,
     "captured",
     "aerial",
     6,
     2,
     false,
     "outlander",
     8,
     {6, 0, 0, 1, 0}},
    {"enemy attack on a player base held",
     Side::enemy,
     Type::ground,
     4,
     "captured",
     "ground",
     10,
     1,
     false,
     "captured",
     6,
     {4, 0, 0, 0, 0}},
    {"outlander attack on a fortified player base held",
     Side::outlander,
     Type::ground,
     7,
     "captured",
     "ground",
     10,
     3,
     false,
     "captured",
     7,
     {3, 0, 0, 0, 0}},
    {"enemy captures a neutral base", Side::enemy, Type::ground, 5, "neutral", "ground", 3, 1, false, "enemy", 2, {}},
    {"enemy attacks an outlander base",
     Side::enemy,
     Type::ground,
     2,
     "outlander",
     "ground",
     5,
     1,
     false,
     "outlander",
     3,
     {}},
    {"outlander captures an enemy base",
     Side::outlander,
     Type::ground,
     9,
     "enemy",
     "ground",
     4,
     1,
     false,
     "outlander",
     5,
     {}},
    {"retreat window halves the attack",
     Side::enemy,
     Type::ground,
     7,
     "captured",
     "ground",
     0,
     1,
     true,
     "enemy",
     4,
     {0, 0, 0, 1, 1}},
    {"retreat window, base holds",
     Side::enemy,
     Type::ground,
     5,
     "captured",
     "ground",
     3,
     1,
     true,
     "captured",
     0,
     {3, 0, 0, 0, 1}},
    {"retreat window counts any attacker",
     Side::player,
     Type::ground,
     9,
     "enemy",
     "ground",
     2,
     1,
     true,
     "captured",
     3,
     {0, 2, 1, 0, 1}},
};

const char* typeWordOf(const char* type) {
    return std::string(type) == "aerial" ? "Aerial" : "Ground";
}

// Translates the scene's word into the one used in base names, where "captured" becomes "Player".
const char* sideWordOf(const char* side) {
    std::string s = side;
    if (s == "captured") return "Player";
    if (s == "enemy") return "Enemy";
    if (s == "outlander") return "Outlander";
    return "Neutral";
}

TEST(TroopArrival, ReinforcesAttacksAndCapturesByTheTable) {
    for (const ArrivalCase& c : arrivalCases) {
        SCOPED_TRACE(c.what);
        resetCounters();
        // A new scene for every row, so a CaptureFx found below cannot come from an earlier
        // capture.
        CampaignScene s;
        s.load(sceneText(
            {baseEntity("target", baseFields(c.baseSide, c.baseType, c.population, c.fortification), {3, 0, 1})}));
        s.runFrames(1);
        baseManager& b = s.base("target");
        b.goodRetreatBonus = c.retreatWindow;
        // Kept as a copy because a capture renames the base, while the arrival line still carries
        // the old name.
        const std::string nameBefore = b.entity().name();
        troopMover& m = spawnColumn(s.world, c.column, c.columnType, c.power, {0, 0, 0}, &b.entity());
        // The reference reads as empty once the entity is destroyed, so it can be tested after the
        // arrival; m must not be used from then on.
        Ref<Entity> column = &m.entity();
        LogCapture log;

        m.unloadAndDestroy(&b.entity());

        // The line gives the full power even inside the retreat window, where the fight itself
        // uses half.
        EXPECT_TRUE(log.contains("We have " + std::to_string(c.power) +
                                 " unit inside and have reached to our destinaton base: " + nameBefore +
                                 ". What's next?"));
        EXPECT_FALSE(column) << "the column is gone after arriving";
        EXPECT_EQ(std::string(sideWordOf(c.sideAfter)), baseManager::sideWord(b.baseAlliance));
        EXPECT_EQ(b.baseCurrentPopulation, c.populationAfter);
        EXPECT_EQ(gameManager::unitLost, c.counters.unitLost);
        EXPECT_EQ(gameManager::unitDestroyed, c.counters.unitDestroyed);
        EXPECT_EQ(gameManager::baseCaptured, c.counters.baseCaptured);
        EXPECT_EQ(gameManager::baseLost, c.counters.baseLost);
        EXPECT_EQ(gameManager::successfullRetreat, c.counters.successfullRetreat);

        // The side decides which set of checks applies: a capture renames the base and spawns an
        // effect, anything else must do neither.
        bool captured = std::string(c.sideAfter) != c.baseSide;
        // Only the side part changes with a capture; the base keeps its type and its fortification
        // level. The material says "player" where the scene says "captured".
        std::string expectedMaterial = std::string("base_") +
                                       (std::string(c.sideAfter) == "captured" ? "player" : c.sideAfter) + "_" +
                                       c.baseType + "_f" + std::to_string(c.fortification);
        EXPECT_EQ(b.entity().get<MeshRenderer>()->material.name, expectedMaterial);
        if (captured) {
            std::string prefix = std::string("__") + sideWordOf(c.sideAfter) + typeWordOf(c.baseType) + "Base_";
            int number = numberAfter(b.entity().name(), prefix);
            EXPECT_GE(number, 1) << b.entity().name();
            EXPECT_LE(number, 99999) << b.entity().name();
            Entity* fx = s.world.find("CaptureFx");
            ASSERT_NE(fx, nullptr) << "a capture shows its effect";
            // The effect appears at the base, not at the origin where the column was spawned.
            EXPECT_FLOAT_EQ(fx->position().x, 3);
            EXPECT_FLOAT_EQ(fx->position().z, 1);
        } else {
            EXPECT_EQ(b.entity().name(), nameBefore);
            EXPECT_EQ(s.world.find("CaptureFx"), nullptr);
        }
    }
}

TEST(TroopArrival, SameSideAndTypeReadAtArrivalForSeveralColumnsInOneStep) {
    // The second column meets the base as the first left it: captured, so it reinforces.
    resetCounters();
    CampaignScene s;
    s.load(sceneText({baseEntity("target", baseFields("neutral", "ground", 4, 1))}));
    s.runFrames(1);
    baseManager& b = s.base("target");
    troopMover& first = spawnColumn(s.world, Side::player, Type::ground, 6, {}, &b.entity());
    // Spawned while the base is still neutral. Had the side been noted at that moment, this column
    // would attack instead of reinforce.
    troopMover& second = spawnColumn(s.world, Side::player, Type::aerial, 5, {}, &b.entity());
    // 6 against 4 neutrals takes the base with 2 left.
    first.unloadAndDestroy(&b.entity());
    ASSERT_EQ(b.baseAlliance, baseManager::baseSide::captured);
    EXPECT_EQ(b.baseCurrentPopulation, 2);
    second.unloadAndDestroy(&b.entity());
    EXPECT_EQ(b.baseCurrentPopulation, 5) << "2 + half of 5 rounded up";
    // Counted once, as the second arrival captures nothing.
    EXPECT_EQ(gameManager::baseCaptured, 1);
}

TEST(TroopArrival, RetreatTextShowsTheHalvedAttack) {
    const struct {
        int power;
        const char* text;
    } cases[] = {{7, "4 Killed in Retreat!"}, {8, "4 Killed in Retreat!"}, {1, "1 Killed in Retreat!"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.power);
        resetCounters();
        CampaignScene s;
        s.load(sceneText({baseEntity("home", baseFields("captured", "ground", 20, 1), {-2, 0, 4})}));
        s.runFrames(1);
        baseManager& b = s.base("home");
        b.goodRetreatBonus = true;
        troopMover& m = spawnColumn(s.world, Side::enemy, Type::ground, c.power, {}, &b.entity());
        m.unloadAndDestroy(&b.entity());

        Entity* text = s.world.find("RetreatText");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->position(), b.entity().position());
        // A quarter turn about x lays the text flat on the map. Only x and w are compared, since
        // they carry the whole of such a turn.
        Quat tilt = Quat::euler(90, 0, 0);
        EXPECT_NEAR(text->rotation().x, tilt.x, 1e-5);
        EXPECT_NEAR(text->rotation().w, tilt.w, 1e-5);
        globalFloatingTextManager* animator = text->get<globalFloatingTextManager>();
        ASSERT_NE(animator, nullptr);
        EXPECT_EQ(animator->textOutput, c.text);
        EXPECT_EQ(gameManager::successfullRetreat, 1);
        // The arrival only hands the text to the animator; its first tick copies it into the mesh.
        s.runFrames(1);
        EXPECT_EQ(text->get<TextMesh>()->text, c.text) << "the animator shows what it was given";
    }
}

TEST(TroopArrival, NoRetreatTextOutsideTheWindow) {
    resetCounters();
    CampaignScene s;
    s.load(sceneText({baseEntity("home", baseFields("captured", "ground", 20, 1))}));
    s.runFrames(1);
    // The window is left closed, so all 6 attack and 20 falls to 14; a halved attack would leave
    // 17.
    spawnColumn(s.world, Side::enemy, Type::ground, 6, {}, &s.entity("home")).unloadAndDestroy(&s.entity("home"));
    EXPECT_EQ(s.world.find("RetreatText"), nullptr);
    EXPECT_EQ(gameManager::successfullRetreat, 0);
    EXPECT_EQ(s.base("home").baseCurrentPopulation, 14);
}

TEST(TroopArrival, FailedPlayerAttackShowsTheEnemyPopulationForThreeSeconds) {
    // Both attacks fail in the same way; only the player is meant to see what is left, so the
    // outlander row must keep the counter hidden.
    const struct {
        Side attacker;
        bool glance;
    } cases[] = {{Side::player, true}, {Side::outlander, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(sideName(c.attacker));
        CampaignScene s;
        s.load(sceneText({baseEntity("enemy", baseFields("enemy", "ground", 12, 1))}));
        s.runFrames(1);
        baseManager& b = s.base("enemy");
        ASSERT_FALSE(b.populationCounter->activeSelf()) << "an enemy base hides its population";
        spawnColumn(s.world, c.attacker, Type::ground, 5, {}, &b.entity()).unloadAndDestroy(&b.entity());
        EXPECT_EQ(b.showPopulationAfterAttack, c.glance);
        // The arrival sets a flag, and the base shows or hides the counter on its next tick.
        s.runFrames(1);
        EXPECT_EQ(b.populationCounter->activeSelf(), c.glance);
        if (c.glance) {
            // 12 defenders less 5 attackers.
            EXPECT_EQ(b.populationCounter->get<TextMesh>()->text, "7");
        }
        s.runFrames(175);  // 2.93 s after the glance started
        EXPECT_EQ(b.populationCounter->activeSelf(), c.glance);
        // Now 182 frames, or 3.03 s, since the glance began: just past its end, where the check
        // before stood just short of it.
        s.runFrames(6);
        EXPECT_FALSE(b.populationCounter->activeSelf());
    }
}

// The player sent a column to the base and still has a base selected when it arrives.
class TroopArrivalAtTappedBase : public testing::Test {
protected:
    void SetUp() override {
        // The counters are cleared for each test because a fixture gets a new scene but not new
        // statics.
        resetCounters();
        s.load(sceneText({
            R"({"name": "___SceneGraph", "components": [{"type": "sceneGraph"}]})",
            R"({"id": "ring", "name": "SelectionCircle", "position": [1, 0.19, 1]})",
            R"({"id": "touch", "name": "GlobalTouchManager", "tag": "GlobalTouchManager",
                "components": [{"type": "globalTouchManager", "fields": {"selectionCircle": "ring"}}]})",
            baseEntity("home", baseFields("captured", "ground", 10, 1) + R"(, "nodeID": 1, "nodesInReach": [2])"),
            baseEntity("target", baseFields("captured", "ground", 3, 1) + R"(, "nodeID": 2, "nodesInReach": [1])",
                       {4, 0, 0}),
        }));
        s.runFrames(1);
        globalTouchManager& input = *s.entity("touch").get<globalTouchManager>();
        // Stands in for a real tap. The target becomes the selected base, and home, being in its
        // reach, gets highlighted.
        globalTouchManager::objectTapped = &s.entity("target");
        input.makeBaseHalfSelected();
        s.runFrames(1);
        // Fatal, because a bubble that never appeared would make the later check that it is hidden
        // meaningless.
        ASSERT_TRUE(s.base("target").selectedUnitBubble->activeSelf());
    }

    // The column must have found the input manager first, which it does when it starts marching.
    troopMover& marchingColumn(Side side, int power) {
        // Thirty units away, so the column cannot arrive by itself during the frames below; the
        // tests call the arrival themselves.
        troopMover& m = spawnColumn(s.world, side, Type::ground, power, {-30, 0, 0}, &s.entity("target"));
        s.runFrames(4);
        EXPECT_TRUE(m.isActiveToMove());
        return m;
    }

    CampaignScene s;
    LogCapture log;
};

TEST_F(TroopArrivalAtTappedBase, CaptureClearsTheSelectionAndHidesTheBubble) {
    baseManager& target = s.base("target");
    // 9 against 3 takes the base. The selection has to go with it, since the player would
    // otherwise keep commanding a base that is now the enemy's.
    marchingColumn(Side::enemy, 9).unloadAndDestroy(&target.entity());
    EXPECT_EQ(target.baseAlliance, baseManager::baseSide::enemy);
    EXPECT_EQ(globalTouchManager::selectionLevel, 0);
    EXPECT_FALSE(globalTouchManager::selectedBase);
    EXPECT_FALSE(target.isHalfSelected);
    // Clearing reaches beyond the attacked base to the neighbour marked when it was selected.
    EXPECT_FALSE(s.base("home").isHighlighted);
    EXPECT_TRUE(log.contains("Deselected all bases !"));
    EXPECT_FALSE(target.selectedUnitBubble->activeSelf());
    EXPECT_FALSE(target.selectedUnitCounter->activeSelf());
    // With nothing selected the ring moves to its parking place.
    EXPECT_EQ(s.entity("ring").position(), globalTouchManager::ringParking);
}

TEST_F(TroopArrivalAtTappedBase, AnAttackThatHoldsClearsTheSelectionToo) {
    // 2 against 3 is too few, so the owner stays the same and the clearing is due to the attack
    // alone.
    marchingColumn(Side::enemy, 2).unloadAndDestroy(&s.entity("target"));
    EXPECT_EQ(s.base("target").baseAlliance, baseManager::baseSide::captured);
    EXPECT_EQ(globalTouchManager::selectionLevel, 0);
    EXPECT_TRUE(log.contains("Deselected all bases !"));
}

TEST_F(TroopArrivalAtTappedBase, AReinforcementKeepsTheSelection) {
    // The player's own column, so no fight takes place and the selection of half the garrison
    // stands.
    marchingColumn(Side::player, 2).unloadAndDestroy(&s.entity("target"));
    EXPECT_EQ(globalTouchManager::selectionLevel, 1);
    EXPECT_FALSE(log.contains("Deselected all bases !"));
}

TEST_F(TroopArrivalAtTappedBase, AnAttackElsewhereKeepsTheSelection) {
    // Only the tapped object is moved to home. The target still falls, yet the level stays at 1,
    // which shows that the attacked base is compared with the tapped one.
    globalTouchManager::objectTapped = &s.entity("home");
    marchingColumn(Side::enemy, 20).unloadAndDestroy(&s.entity("target"));
    EXPECT_EQ(s.base("target").baseAlliance, baseManager::baseSide::enemy);
    EXPECT_EQ(globalTouchManager::selectionLevel, 1);
}

// ---- Movement -------------------------------------------------------------------------------------------

// Runs frames until the column is gone or `limit` frames passed; returns the frames run.
int runUntilGone(CampaignScene& s, const Ref<Entity>& column, int limit, Vec3* lastSeen = nullptr,
                 float* furthestX = nullptr) {
    for (int i = 1; i <= limit; ++i) {
        // Taken before the frame, so after the column has vanished this still holds its position
        // one frame earlier.
        if (lastSeen && column) *lastSeen = column->position();
        s.world.runFrame(test::frameSeconds);
        // Read after the frame and only while the column exists, because the arrival destroys it.
        if (furthestX && column) *furthestX = std::max(*furthestX, column->position().x);
        if (!column) return i;
    }
    // The same number comes back if the column went in the very last frame, so callers check the
    // reference to learn whether it arrived.
    return limit;
}

TEST(TroopMovement, GroundColumnWithAPathResolvesAtItsLastWaypoint) {
    resetCounters();
    CampaignScene s;
    // The path stops two units short of the base, so a column walking on to the base would be seen.
    s.load(sceneText({
        baseEntity("target", baseFields("neutral", "ground", 2, 1), {5, 0, 0}),
        R"({"id": "road", "name": "Road", "children": [{"name": "wp0", "position": [1, 0, 1]},
                                                        {"name": "wp1", "position": [3, 0, 0]}]})",
    }));
    s.runFrames(1);
    troopMover& m =
        spawnColumn(s.world, Side::player, Type::ground, 6, {0, 0, 0}, &s.entity("target"), &s.entity("road"));
    Ref<Entity> column = &m.entity();
    const std::string nameBefore = s.entity("target").name();
    LogCapture log;
    Vec3 last;
    // Starts at the spawn position and can only grow.
    float furthestX = 0;
    double startedAt = s.world.time.time;
    runUntilGone(s, column, 600, &last, &furthestX);
    ASSERT_FALSE(column) << "the column arrived";
    // Each waypoint counts as reached 0.1 before it.
    double travelled = std::sqrt(2.0) + std::sqrt(5.0) - 2 * 0.1;
    EXPECT_NEAR(s.world.time.time - startedAt, 0.05 + travelled, 0.1) << "it walks at speed 1 along the road";
    EXPECT_LE(furthestX, 3.0f + 0.1f) << "it never went past the last waypoint";
    EXPECT_NEAR(last.x, 3, 0.15);
    EXPECT_NEAR(last.z, 0, 0.15);
    // The waypoints lie at y = 0, yet the column keeps its own marching height.
    EXPECT_FLOAT_EQ(last.y, troopMover::groundHeight);
    EXPECT_EQ(s.base("target").baseAlliance, baseManager::baseSide::captured);
    // 6 attackers less 2 neutrals.
    EXPECT_EQ(s.base("target").baseCurrentPopulation, 4);
    EXPECT_TRUE(
        log.contains("We have 6 unit inside and have reached to our destinaton base: " + nameBefore + ". What's next?"))
        << "the arrival line names the base as it was before the capture";
    EXPECT_EQ(gameManager::baseCaptured, 1);
}

TEST(TroopMovement, WaypointsComeFromThePathChildrenInOrder) {
    CampaignScene s;
    s.load(sceneText({
        baseEntity("target", baseFields("neutral", "ground", 2, 1), {5, 0, 0}),
        R"({"id": "road", "name": "Road", "children": [{"name": "a", "position": [0, 0, 2]},
                                                        {"name": "b", "position": [4, 0, 2]},
                                                        {"name": "c", "position": [5, 0, 0]}]})",
    }));
    s.runFrames(1);
    troopMover& m = spawnColumn(s.world, Side::player, Type::ground, 6, {}, &s.entity("target"), &s.entity("road"));
    // The waypoint list is filled once the short starting wait is over, so it cannot be read
    // straight after the spawn.
    s.runFrames(4);
    ASSERT_EQ(m.waypoints.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.waypoints[i].get(), s.entity("road").child(i));
    EXPECT_EQ(m.currentWaypoint(), 0);
    s.runFrames(130);  // 2.2 s: past the first waypoint, on the way to the second
    EXPECT_EQ(m.currentWaypoint(), 1);
    // The first waypoint counts as reached at z = 1.9, after which the column turns towards b and
    // z creeps up to 2. The tolerance spans just that stretch.
    EXPECT_NEAR(m.entity().position().z, 1.95, 0.06) << "it walks on from a towards b";
}

TEST(TroopMovement, AerialColumnFliesStraightAtItsSpeed) {
    resetCounters();
    CampaignScene s;
    s.load(sceneText({baseEntity("target", baseFields("enemy", "aerial", 1, 1), {4, 0, 3})}));
    s.runFrames(1);
    troopMover& m = spawnColumn(s.world, Side::player, Type::aerial, 9, {0, 0, 0}, &s.entity("target"), nullptr, 2);
    Ref<Entity> column = &m.entity();
    s.runFrames(6);  // 0.1 s: marching
    // Measuring starts only once the column marches, so the starting wait does not lower the speed
    // found.
    ASSERT_TRUE(m.isActiveToMove());
    Vec3 a = column->position();
    double ta = s.world.time.time;
    s.runFrames(60);
    Vec3 b = column->position();
    double tb = s.world.time.time;
    Vec3 step = b - a;
    EXPECT_NEAR(step.length() / (tb - ta), 2, 0.05);
    // The base lies at x = 4, z = 3, so any step along the line has x to z as 4 to 3 and this
    // difference vanishes.
    EXPECT_NEAR(step.x * 3 - step.z * 4, 0, 1e-3) << "on the line from the start to the base";
    EXPECT_FLOAT_EQ(b.y, troopMover::aerialHeight);
    runUntilGone(s, column, 300);
    EXPECT_FALSE(column);
    EXPECT_EQ(s.base("target").baseAlliance, baseManager::baseSide::captured);
    // Both are aerial, so the defence is not doubled and 9 - 1 = 8 remain.
    EXPECT_EQ(s.base("target").baseCurrentPopulation, 8);
}

TEST(TroopMovement, GroundColumnWithoutAPathWalksStraightToTheBase) {
    CampaignScene s;
    s.load(sceneText({baseEntity("target", baseFields("captured", "ground", 1, 1), {0, 0, 2})}));
    s.runFrames(1);
    troopMover& m = spawnColumn(s.world, Side::player, Type::ground, 3, {}, &s.entity("target"));
    Ref<Entity> column = &m.entity();
    int frames = runUntilGone(s, column, 300);
    EXPECT_FALSE(column);
    // Counts the wait of 0.05 s and then 1.9 units, because the arrival triggers 0.1 before the
    // base.
    EXPECT_NEAR(frames * test::frameSeconds, 0.05 + 1.9, 0.1) << "2 units at speed 1, arriving 0.1 short";
    EXPECT_EQ(s.base("target").baseCurrentPopulation, 4);
}

TEST(TroopMovement, NothingMovesBeforeTheFirstTickWait) {
    CampaignScene s;
    s.load(sceneText({baseEntity("target", baseFields("captured", "ground", 1, 1), {0, 0, 2})}));
    s.runFrames(1);
    troopMover& m = spawnColumn(s.world, Side::player, Type::ground, 3, {}, &s.entity("target"));
    // Still inside the wait of 0.05 s; two more frames make 0.067 s and are past it.
    s.runFrames(2);  // 0.033 s
    EXPECT_FALSE(m.isActiveToMove());
    EXPECT_EQ(m.entity().position(), Vec3(0, 0, 0));
    s.runFrames(2);
    EXPECT_TRUE(m.isActiveToMove());
}

TEST(TroopMovement, PathWithoutWaypointsLogsAndStopsForGood) {
    CampaignScene s;
    s.load(sceneText({baseEntity("target", baseFields("neutral", "ground", 1, 1), {3, 0, 0}),
                      R"({"id": "empty", "name": "EmptyRoad"})"}));
    s.runFrames(1);
    troopMover& m =
        spawnColumn(s.world, Side::enemy, Type::ground, 5, {0, 0, 0}, &s.entity("target"), &s.entity("empty"));
    Ref<Entity> column = &m.entity();
    LogCapture log;
    s.runFrames(6);
    // Logged once over six frames, so the column does not try again on each tick.
    EXPECT_EQ(log.count("No waypoints on TestColumn_enemy"), 1);
    EXPECT_FALSE(m.enabled());
    Vec3 stopped = column->position();
    m.troopPower = 0;  // a column that still ticked would now destroy itself
    s.runFrames(300);
    ASSERT_TRUE(column) << "it stays on the map";
    EXPECT_EQ(column->position(), stopped);
    EXPECT_EQ(s.base("target").baseAlliance, baseManager::baseSide::neutral);
}

TEST(TroopMovement, ColumnWithoutPowerIsDestroyedOnItsNextTick) {
    // Zero and a negative power are treated alike.
    for (int power : {0, -3}) {
        SCOPED_TRACE(power);
        CampaignScene s;
        // The base is 0.05 away, inside the arrival distance. A column that checked for its
        // arrival before its power would unload here, so this fixes the order.
        s.load(sceneText({baseEntity("target", baseFields("neutral", "ground", 1, 1), {0, 0, 0.05f})}));
        s.runFrames(1);
        troopMover& m = spawnColumn(s.world, Side::player, Type::ground, power, {}, &s.entity("target"));
        Ref<Entity> column = &m.entity();
        LogCapture log;
        s.runFrames(1);
        EXPECT_FALSE(column);
        s.runFrames(10);
        // Position 0 from this search means the line starts with the arrival text.
        for (const std::string& line : log.lines) EXPECT_NE(line.rfind("We have", 0), 0u) << "it never arrives";
        EXPECT_EQ(s.base("target").baseCurrentPopulation, 1);
    }
}

TEST(TroopMovement, LabelFollowsThePower) {
    CampaignScene s;
    s.load(sceneText({baseEntity("target", baseFields("neutral", "ground", 1, 1), {0, 0, 9})}));
    s.runFrames(1);
    troopMover& m = spawnColumn(s.world, Side::player, Type::ground, 12, {}, &s.entity("target"));
    s.runFrames(1);
    EXPECT_EQ(m.troopNumberIndicator->get<TextMesh>()->text, "12");
    // Changed from outside while marching; the label has to catch up on the next tick, so it
    // cannot be written just once at the start.
    m.troopPower = 7;
    s.runFrames(1);
    EXPECT_EQ(m.troopNumberIndicator->get<TextMesh>()->text, "7");
}

// ---- Heading sprite -------------------------------------------------------------------------------------

TEST(TroopHeading, YawPicksTheFrameOfTheSheet) {
    // Each frame covers 10 degrees and the count is shifted by one: the frame is the yaw divided
    // by 10, cut, plus 1, modulo 36. So 95 gives 9 + 1 = 10, and 350 gives 36, which wraps to 0.
    // The values at 9.9 and 10, and at 349.9 and 350, pin both edges.
    const struct {
        float yaw;
        int frame;
    } cases[] = {{0, 1},    {5, 1},    {9.9f, 1},    {10, 2},  {95, 10}, {180, 19},  {185, 19},
                 {275, 28}, {345, 35}, {349.9f, 35}, {350, 0}, {355, 0}, {359.9f, 0}};
    for (const auto& c : cases) EXPECT_EQ(troopMover::frameForYaw(c.yaw, 36), c.frame) << c.yaw;
}

TEST(TroopHeading, TheHeadingsYawIsWhatTheRotationDummyTurnedAlongItWouldReadBack) {
    // A fixed seed, so a failing heading comes up again on the next run.
    Random draws(9);
    for (int i = 0; i < 20000; ++i) {
        // Headings of a smoothed march, some with a little climb left from a turned spawn.
        Vec3 h{draws.range(-0.04f, 0.04f), i % 4 == 0 ? draws.range(-0.01f, 0.01f) : 0, draws.range(-0.04f, 0.04f)};
        // A heading this close to zero has no usable direction.
        if (h.sqrLength() < 1e-8f) continue;
        float readBack = Quat::lookRotation(h).eulerAngles().y;
        // Frames are compared, not angles, because the two calculations may differ in the last
        // digits while the picture shown is what counts.
        ASSERT_EQ(troopMover::frameForYaw(troopMover::yawOf(h), 36), troopMover::frameForYaw(readBack, 36))
            << h.x << ", " << h.y << ", " << h.z;
    }
    // Fixes the convention that yaw 0 looks along +z and grows towards +x.
    for (auto [h, yaw] :
         {std::pair{Vec3{0, 0, 1}, 0.0f}, {Vec3{1, 0, 0}, 90.0f}, {Vec3{0, 0, -1}, 180.0f}, {Vec3{-1, 0, 0}, 270.0f}})
        EXPECT_EQ(troopMover::yawOf(h), yaw);
}

TEST(TroopHeading, MarchingColumnShowsTheFrameOfItsHeading) {
    // Yaws in the middle of a frame, so rounding cannot tip the result.
    const struct {
        float yaw;
        // The sheet is 6 by 6 and v counts from the bottom: u is the frame modulo 6 over 6, and v
        // is 5 less the row, over 6. Frame 28 is column 4, row 4, which gives 4/6 and 1/6.
        float u, v;
    } cases[] = {
        {5, 1 / 6.0f, 5 / 6.0f},    // frame 1: column 1, top row
        {95, 4 / 6.0f, 4 / 6.0f},   // frame 10: column 4, row 1
        {185, 1 / 6.0f, 2 / 6.0f},  // frame 19: column 1, row 3
        {275, 4 / 6.0f, 1 / 6.0f},  // frame 28: column 4, row 4
        {355, 0, 5 / 6.0f},         // frame 0
        {345, 5 / 6.0f, 0},         // frame 35: last column, bottom row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaw);
        CampaignScene s;
        float rad = c.yaw * degToRad;
        // Sine goes to x and cosine to z because yaw 0 points along +z. At 20 units away the
        // column is still marching after the 60 frames.
        Vec3 far{std::sin(rad) * 20, 0, std::cos(rad) * 20};
        s.load(sceneText({baseEntity("target", baseFields("neutral", "ground", 1, 1), far)}));
        s.runFrames(1);
        troopMover& m = spawnColumn(s.world, Side::player, Type::ground, 3, {}, &s.entity("target"));
        s.runFrames(60);  // the smoothed heading has long caught up
        Material& body = m.troopBody->get<MeshRenderer>()->material;
        EXPECT_NEAR(body.textureOffset.x, c.u, 1e-4);
        EXPECT_NEAR(body.textureOffset.y, c.v, 1e-4);
        // One cell of the sheet in each direction; a wrong scale would show several frames or a
        // part of one.
        EXPECT_NEAR(body.textureScale.x, 1 / 6.0f, 1e-6);
        EXPECT_NEAR(body.textureScale.y, 1 / 6.0f, 1e-6);
    }
}

// ---- Look -----------------------------------------------------------------------------------------------

TEST(TroopLook, TypeAndSidePickMaterialScaleEffectsAndColour) {
    const struct {
        Side side;
        Type type;
        const char* material;
        float scale;
        // The colour depends on the side alone and the material, scale and effects on the type;
        // the player appears with both types to show this.
        Color colour;
    } cases[] = {
        {Side::player, Type::ground, "troop_ground", 1.15f, {0.5f, 0.5f, 0.5f, 1}},
        {Side::enemy, Type::aerial, "troop_aerial", 0.85f, {1, 0, 0, 1}},
        {Side::outlander, Type::ground, "troop_ground", 1.15f, {1, 0.6f, 0, 1}},
        {Side::player, Type::aerial, "troop_aerial", 0.85f, {0.5f, 0.5f, 0.5f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(sideName(c.side)) + (c.type == Type::aerial ? " aerial" : " ground"));
        CampaignScene s;
        s.load(sceneText({baseEntity("target", baseFields("neutral", "ground", 1, 1), {0, 0, 9})}));
        s.runFrames(1);
        troopMover& m = spawnColumn(s.world, c.side, c.type, 3, {}, &s.entity("target"));
        // Read before the first tick, as the type's scale is applied to whatever the template came
        // with.
        Vec3 scaleBefore = m.troopBody->localScale();
        s.runFrames(4);
        Material& body = m.troopBody->get<MeshRenderer>()->material;
        EXPECT_EQ(body.name, c.material);
        EXPECT_EQ(body.color, c.colour);
        EXPECT_NEAR(m.troopBody->localScale().x, scaleBefore.x * c.scale, 1e-5);
        EXPECT_NEAR(m.troopBody->localScale().z, scaleBefore.z * c.scale, 1e-5);
        // Smoke belongs to ground columns and the two trails to aerial ones, so exactly one kind
        // is active.
        bool aerial = c.type == Type::aerial;
        EXPECT_EQ(m.smokeFX->activeSelf(), !aerial);
        EXPECT_EQ(m.trailFX_L->activeSelf(), aerial);
        EXPECT_EQ(m.trailFX_R->activeSelf(), aerial);
    }
}

// ---- Helpers --------------------------------------------------------------------------------------------

TEST(TroopHelpers, UpdateBaseMaterialUsesTheSideArrayAndLeavesNeutralAlone) {
    // The level asked for differs from the base's own fortification of 1 in the first two rows,
    // which shows that the argument is used. The neutral row asks for 3 and must still show f1.
    const struct {
        const char* side;
        const char* type;
        int level;
        const char* material;
    } cases[] = {
        {"enemy", "aerial", 3, "base_enemy_aerial_f3"},
        {"captured", "ground", 2, "base_player_ground_f2"},
        {"outlander", "aerial", 1, "base_outlander_aerial_f1"},
        {"neutral", "ground", 3, "base_neutral_ground_f1"},  // untouched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        CampaignScene s;
        s.load(sceneText({baseEntity("b", baseFields(c.side, c.type, 1, 1))}));
        troopMover::updateBaseMaterial(&s.entity("b"), c.level);
        EXPECT_EQ(s.entity("b").get<MeshRenderer>()->material.name, c.material);
    }
}

TEST(TroopHelpers, GetPathLooksAmongTheStartBasePaths) {
    CampaignScene s;
    s.load(sceneText({
        baseEntity("a", baseFields("captured", "ground", 1, 1) + R"(, "nodeID": 1, "pathsToNodesInReach": ["p12"])"),
        baseEntity("b", baseFields("neutral", "ground", 1, 1) + R"(, "nodeID": 2, "pathsToNodesInReach": ["p21"])"),
        test::pathEntity("p12", 1, 2),
        test::pathEntity("p21", 2, 1),
    }));
    // The destination comes first and the start second. Each base lists only its outgoing path, so
    // swapping the arguments finds the other one.
    EXPECT_EQ(troopMover::getPath(&s.entity("b"), &s.entity("a")), &s.entity("p12"));
    EXPECT_EQ(troopMover::getPath(&s.entity("a"), &s.entity("b")), &s.entity("p21"));
    EXPECT_EQ(troopMover::getPath(&s.entity("a"), &s.entity("a")), nullptr);
    // Without a start there is no list to search, and the answer is nullptr.
    EXPECT_EQ(troopMover::getPath(&s.entity("b"), nullptr), nullptr);
}

}  // namespace
}  // namespace crown
