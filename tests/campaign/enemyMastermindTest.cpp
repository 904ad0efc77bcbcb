// The enemy commander's decisions: source, destination, amount and the column it sends, called directly on
// prepared scenes and once through the frame loop.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "campaign/enemyMastermind.h"
#include "campaign/gameManager.h"
#include "campaign/troopMover.h"
#include "commanderTestSupport.h"

namespace crown {
namespace {

using test::anyR;
using test::attackLine;
using test::CampaignScene;
using test::commanderEntity;
using test::DestinationCase;
using test::fixedBase;
using test::linesStartingWith;
using test::numberAfter;
using test::pathEntity;
using test::sceneOf;
using test::seedWhere;
using test::seedWithR;
using test::Split;

// Compared whole against the captured log, so it has to match the commander's text character for
// character, spelling included.
constexpr const char* waitLine = "I WANT TO WAIT ANOTHER TURN, for a better oppertunity ;)";

constexpr Split playerR{0.4f, 2};
constexpr Split outlanderR{0, 0.4f};
// Sits above the 0.4 split, so it takes the player branch. The case using it has no player base,
// which forces the fallback to an own base.
constexpr Split aboutHalfR{0.45f, 0.55f};
// This range and the next hug 0.4 from both sides, so a split moved by more than a few hundredths
// makes one of their two cases fail.
constexpr Split justAboveSplitR{0.4f, 0.43f};
constexpr Split justBelowSplitR{0.37f, 0.4f};

// A loaded scene with one enemy commander in it. The wild chance defaults to 0, so a test gets the
// regular choice of source unless it asks for the random one.
struct EnemyLevel : test::CommanderLevel<enemyMastermind> {
    // moreFields is pasted straight behind the number in the JSON text, so anything passed there
    // must begin with its own comma.
    explicit EnemyLevel(std::vector<std::string> entities, float chanceForWildSelection = 0,
                        const std::string& moreFields = "")
        : CommanderLevel(std::move(entities), R"("troops": "campaign/troops", "chanceForWildSelection": )" +
                                                  std::to_string(chanceForWildSelection) + moreFields) {}
};

// Each row gives the bases in reach, the range r must fall in and the expected destination, with
// nullptr for none. Neutral bases win whatever r is. Otherwise r picks one opponent, and if that
// side is absent the strongest own base is taken, never the other opponent: outlanders alone with
// r high give nothing.
const DestinationCase destinationCases[] = {
    {"equal neutral neighbours: the earlier one",
     {{"n2", "neutral", 5}, {"n3", "neutral", 5}, {"n4", "captured", 1}},
     anyR,
     "n2"},
    {"the least populated neutral comes before every other side",
     {{"n2", "captured", 0}, {"n3", "neutral", 7}, {"n4", "neutral", 3}},
     anyR,
     "n4"},
    {"no neutral, r high: the weakest player base",
     {{"n2", "outlander", 1}, {"n3", "captured", 4}, {"n4", "captured", 2}},
     playerR,
     "n4"},
    {"no neutral, r low: the weakest outlander base",
     {{"n2", "captured", 1}, {"n3", "outlander", 6}, {"n4", "outlander", 3}},
     outlanderR,
     "n4"},
    {"r = 0.5 with only outlanders and own bases: the strongest own base, the last among equals",
     {{"n2", "outlander", 1}, {"n3", "enemy", 4}, {"n4", "enemy", 4}, {"n5", "enemy", 2}},
     aboutHalfR,
     "n4"},
    {"r low with only players and own bases: the strongest own base",
     {{"n2", "captured", 1}, {"n3", "enemy", 3}},
     outlanderR,
     "n3"},
    {"r low with only players: nothing", {{"n2", "captured", 1}}, outlanderR, nullptr},
    {"r just above 0.4: the player", {{"n2", "captured", 1}, {"n3", "outlander", 1}}, justAboveSplitR, "n2"},
    {"r just below 0.4: the outlanders", {{"n2", "captured", 1}, {"n3", "outlander", 1}}, justBelowSplitR, "n3"},
    {"r high with only outlanders: nothing", {{"n2", "outlander", 1}}, playerR, nullptr},
    {"no neighbour at all", {}, anyR, nullptr},
};

TEST(EnemyMastermind, DestinationFollowsThePreferenceOrder) {
    test::expectDestinations<EnemyLevel>(destinationCases, "enemy");
}

// Both bases hold 5, so only the tie rule separates them. It is the last-largest rule that
// findMaxInArray is tested for below.
TEST(EnemyMastermind, EqualPopulationsMakeTheLaterBaseTheSource) {
    EnemyLevel level(
        {fixedBase("e1", "enemy", 1, 5, {3}), fixedBase("e2", "enemy", 2, 5, {3}), fixedBase("n3", "neutral", 3, 0)});
    level.decide(1);
    ASSERT_EQ(enemyMastermind::totalEnemyBase.size(), 2u);
    EXPECT_EQ(enemyMastermind::totalEnemyBase[1].get(), &level.s.entity("e2"));
    EXPECT_EQ(level.commander().chosenSource(), &level.s.entity("e2"));
}

// With a chance of 1 the source is drawn by index from the enemy bases, so e1 with 2 troops can be
// picked although e2 has 9.
TEST(EnemyMastermind, WildSelectionDrawsAnyOwnBase) {
    for (int wanted : {0, 1}) {
        SCOPED_TRACE(wanted);
        EnemyLevel level({fixedBase("e1", "enemy", 1, 2, {3}), fixedBase("e2", "enemy", 2, 9, {3}),
                          fixedBase("n3", "neutral", 3, 0)},
                         1.0f);
        // The probe repeats the commander's draws in order: first the value compared with the wild
        // chance, then the index from range(0, 2), whose upper bound is excluded. A change in the
        // order of draws inside the commander breaks this search.
        auto seed = seedWhere([&](Random& probe) { return probe.value() < 1.0f && probe.range(0, 2) == wanted; });
        ASSERT_TRUE(seed);
        level.decide(*seed);
        EXPECT_EQ(level.commander().chosenSource(), &level.s.entity(wanted == 0 ? "e1" : "e2"));
    }
}

// One source facing one destination. The amount may depend on a random divisor, so a row gives
// inclusive limits, which are equal where cutting to whole troops leaves a single result.
struct AmountCase {
    const char* what;
    int source;
    const char* side;
    int destination;
    Split r;
    int least;
    int most;
};

// k is source divided by destination in whole numbers, so 8 against 5 counts as 1. For k = 5, 10 /
// 2.5 = 4 and 10 / 1.5 = 6.67, cut to 6. For k = 3, 9 / 1.5 = 6 and 9 / 1.3 = 6.9, also cut to 6.
// A destination with 0 troops has no k and gets the three quarters share, as does an own base: 20
// sends 15 even though k would be 5.
const AmountCase amountCases[] = {
    {"k = 5 against the player: S / [1.5, 2.5]", 10, "captured", 2, playerR, 4, 6},
    {"k = 3: S / [1.3, 1.5]", 9, "captured", 3, playerR, 6, 6},
    {"k = 2 against the outlanders", 6, "outlander", 3, outlanderR, 4, 4},
    {"k = 1: three quarters", 8, "neutral", 5, anyR, 6, 6},
    {"a neutral base with 0: three quarters", 8, "neutral", 0, anyR, 6, 6},
    {"a player base with 0: three quarters", 9, "captured", 0, playerR, 6, 6},
    {"an own base: three quarters whatever the odds", 20, "enemy", 4, anyR, 15, 15},
};

TEST(EnemyMastermind, AmountFollowsTheOddsAndTheColumnCarriesIt) {
    for (const AmountCase& c : amountCases) {
        SCOPED_TRACE(c.what);
        // The source stands away from the origin, so the position check at the end can't pass on a
        // column left at a default place.
        EnemyLevel level({fixedBase("src", "enemy", 1, c.source, {2}, {"p12"}, {0, 0, -2}),
                          fixedBase("n2", c.side, 2, c.destination, {}, {}, {3, 0, 1}), pathEntity("p12", 1, 2)});
        LogCapture log;
        level.decide(seedWithR(c.r));
        ASSERT_EQ(level.columns().size(), 1u);
        Entity* column = level.columns()[0];
        troopMover* m = column->get<troopMover>();
        ASSERT_NE(m, nullptr);
        EXPECT_GE(m->troopPower, c.least);
        EXPECT_LE(m->troopPower, c.most);
        // Troops are moved, not copied: what the column carries is missing from the source right
        // after the decision.
        EXPECT_EQ(level.s.base("src").baseCurrentPopulation, c.source - m->troopPower);
        EXPECT_EQ(log.count(attackLine(level.s.world, m->troopPower)), 1);

        EXPECT_EQ(m->destination.get(), &level.s.entity("n2"));
        EXPECT_EQ(m->startPoint.get(), &level.s.entity("src"));
        EXPECT_EQ(m->pathToFollow.get(), &level.s.entity("p12"));
        EXPECT_EQ(m->troopAlliance, troopMover::troopSide::enemy);
        EXPECT_EQ(m->troopAppliance, troopMover::troopType::ground);
        EXPECT_EQ(m->speed, 1.0f);
        // The name ends in a number from 1 to 10000, so the test checks the prefix and the range
        // instead of a fixed name.
        int n = numberAfter(column->name(), "EnemyGroundTroop_");
        EXPECT_GE(n, 1) << column->name();
        EXPECT_LE(n, 10000) << column->name();
        EXPECT_EQ(column->position(), level.s.entity("src").position());
        EXPECT_EQ(column->rotation(), Quat::identity());
    }
}

// Runs many seeds at k = 5 to show that the divisor really varies. Each of 4, 5 and 6 must turn
// up, which a constant divisor inside the allowed limits would not achieve.
TEST(EnemyMastermind, CrushingOddsSendAVaryingShareBetweenFourAndSix) {
    EnemyLevel level({fixedBase("src", "enemy", 1, 10, {2}), fixedBase("p2", "captured", 2, 2)});
    std::set<int> amounts;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        // Replays the first two draws of the coming decision, the wild chance and then r, and
        // skips seeds whose r would not choose the player base.
        Random probe(seed);
        probe.value();
        if (!playerR.holds(probe.value())) continue;
        // Each decision takes troops away, so the source is refilled first. Otherwise later rounds
        // would run at lower odds and the 4 to 6 limits would no longer apply.
        level.s.base("src").baseCurrentPopulation = 10;
        level.decide(seed);
        int sent = 10 - level.s.base("src").baseCurrentPopulation;
        EXPECT_GE(sent, 4);
        EXPECT_LE(sent, 6);
        amounts.insert(sent);
    }
    EXPECT_EQ(amounts, (std::set<int>{4, 5, 6}));
}

// A source weaker than its target, where k is 0. The commander then either risks nearly everything
// or keeps its troops at home.
struct DareCase {
    int source;
    int destination;
    int sent;  // nine tenths, cut
};

// 3 * 0.9 = 2.7 sends 2, and 9 * 0.9 = 8.1 sends 8. The second row is outnumbered by a single
// troop, so even a narrow deficit counts.
const DareCase dareCases[] = {{3, 4, 2}, {9, 10, 8}};

// Predicts each turn from the seed and checks its outcome exactly, then checks that the share of
// daring turns lies near 0.3.
TEST(EnemyMastermind, OutnumberedSourceDaresThirtyPercentOfTheTimeElseWaits) {
    for (const DareCase& c : dareCases) {
        SCOPED_TRACE(testing::Message() << c.source << " against " << c.destination);
        EnemyLevel level({fixedBase("src", "enemy", 1, c.source, {2}), fixedBase("p2", "captured", 2, c.destination)});
        LogCapture log;
        constexpr int turns = 400;
        int played = 0, dared = 0;
        // Only seeds whose r selects the player count as turns, so the loop runs past 400 seeds
        // until 400 turns are played.
        for (uint64_t seed = 1; played < turns; ++seed) {
            Random probe(seed);
            probe.value();
            if (!playerR.holds(probe.value())) continue;
            // The third draw decides the dare. It must be taken after the wild chance and r, or
            // the prediction would read the wrong value.
            bool dares = probe.value() < 0.3f;
            ++played;
            level.s.base("src").baseCurrentPopulation = c.source;
            // Columns from earlier turns stay in the level, so the check compares with the count
            // before this decision, not with 0 or 1.
            size_t before = level.columns().size();
            log.clear();
            level.decide(seed);
            if (dares) {
                ++dared;
                ASSERT_EQ(level.columns().size(), before + 1) << "seed " << seed;
                EXPECT_EQ(level.s.base("src").baseCurrentPopulation, c.source - c.sent);
                EXPECT_EQ(log.lines, std::vector<std::string>{attackLine(level.s.world, c.sent)});
            } else {
                EXPECT_EQ(level.columns().size(), before) << "seed " << seed;
                EXPECT_EQ(level.s.base("src").baseCurrentPopulation, c.source);
                EXPECT_EQ(log.lines, std::vector<std::string>{waitLine});
            }
        }
        // About 120 of the 400 turns should dare, and 80 to 160 are accepted. The seeds run
        // upwards from 1, so the count is the same on every run.
        EXPECT_GT(dared, turns * 0.2);
        EXPECT_LT(dared, turns * 0.4);
    }
}

// Three quarters of 1 is 0.75, cut to 0. The attack line is written before or regardless of the
// empty amount, but no column appears and the source keeps its troop.
TEST(EnemyMastermind, AZeroAmountOnlyLogsTheAttackLine) {
    EnemyLevel level({fixedBase("src", "enemy", 1, 1, {2}), fixedBase("n2", "neutral", 2, 0)});
    LogCapture log;
    level.decide(1);
    EXPECT_EQ(log.lines, std::vector<std::string>{attackLine(level.s.world, 0)});
    EXPECT_TRUE(level.columns().empty());
    EXPECT_EQ(level.s.base("src").baseCurrentPopulation, 1);
}

TEST(EnemyMastermind, AttackLineCarriesTheTimeSinceTheGameStarted) {
    EnemyLevel level({fixedBase("src", "enemy", 1, 8, {2}), fixedBase("n2", "neutral", 2, 0)});
    // The two clocks differ on purpose: the line must show 12.5, the running time, where time
    // since the level loaded would give 2.5.
    level.s.world.time.time = 12.5;
    level.s.world.time.levelLoadTime = 10;
    LogCapture log;
    level.decide(1);
    EXPECT_TRUE(log.contains("Attack at (12.5) with (6) Unit")) << (log.lines.empty() ? "" : log.lines[0]);
}

// The path p12 does join source and destination, so its absence from the column comes from the
// aerial type alone. Aerial columns also move at 2, twice the ground speed.
TEST(EnemyMastermind, AerialSourceFliesStraightEvenWithAPath) {
    EnemyLevel level({fixedBase("src", "enemy", 1, 8, {2}, {"p12"}, {}, "aerial"), fixedBase("n2", "neutral", 2, 0),
                      pathEntity("p12", 1, 2)});
    level.decide(1);
    ASSERT_EQ(level.columns().size(), 1u);
    Entity* column = level.columns()[0];
    troopMover* m = column->get<troopMover>();
    EXPECT_FALSE(m->pathToFollow);
    EXPECT_EQ(m->troopAppliance, troopMover::troopType::aerial);
    EXPECT_EQ(m->speed, 2.0f);
    EXPECT_EQ(m->troopPower, 6);
    int n = numberAfter(column->name(), "EnemyAerialTroop_");
    EXPECT_GE(n, 1) << column->name();
    EXPECT_LE(n, 10000) << column->name();
}

// The only path listed leads to base 3, while the reach list allows only base 2. The column still
// leaves, with an empty path, instead of borrowing the wrong one or being dropped.
TEST(EnemyMastermind, GroundSourceWithoutAMatchingPathSendsAPathlessColumn) {
    EnemyLevel level({fixedBase("src", "enemy", 1, 8, {2}, {"p13"}), fixedBase("n2", "neutral", 2, 0),
                      fixedBase("n3", "neutral", 3, 9), pathEntity("p13", 1, 3)});
    level.decide(1);
    ASSERT_EQ(level.columns().size(), 1u);
    EXPECT_FALSE(level.columns()[0]->get<troopMover>()->pathToFollow);
}

// Unknown ids stand before and after the valid one, so skipping must neither end the search early
// nor leave an empty entry in the neighbour list.
TEST(EnemyMastermind, ReachIdNamingNoBaseIsSkipped) {
    EnemyLevel level({fixedBase("src", "enemy", 1, 8, {99, 2, 98}), fixedBase("n2", "neutral", 2, 3)});
    level.decide(1);
    const auto& neighbours = level.commander().chosenNeighbours();
    ASSERT_EQ(neighbours.size(), 1u);
    EXPECT_EQ(neighbours[0].get(), &level.s.entity("n2"));
    EXPECT_EQ(level.commander().chosenDestination(), &level.s.entity("n2"));
    EXPECT_EQ(level.columns().size(), 1u);
}

// Without a source the decision stops before logging anything, so not even the waiting line
// appears.
TEST(EnemyMastermind, NoEnemyBaseMeansNoDecision) {
    EnemyLevel level({fixedBase("p1", "captured", 1, 8, {2}), fixedBase("n2", "neutral", 2, 0)});
    LogCapture log;
    level.decide(1);
    EXPECT_EQ(level.commander().chosenSource(), nullptr);
    EXPECT_TRUE(log.lines.empty());
}

// Results are pairs packed in a Vec2: the value found, then its index in the array.
struct SearchCase {
    std::vector<int32_t> values;
    Vec2 smallest;
    Vec2 largest;
};

// An empty array returns the starting values with index -1: 1000000 for the minimum and 0 for the
// maximum. As the maximum starts at 0, {-3} finds nothing larger and gives (0, -1), while {0, 0}
// gives index 1 because an equal value replaces the earlier one.
const SearchCase searchCases[] = {
    {{}, {1000000, -1}, {0, -1}},   {{5}, {5, 0}, {5, 0}},
    {{3, 1, 1, 4}, {1, 1}, {4, 3}}, {{7, 2, 7}, {2, 1}, {7, 2}},  // the first smallest, the last largest
    {{0, 0}, {0, 0}, {0, 1}},       {{-3}, {-3, 0}, {0, -1}},     // the largest starts at 0
};

TEST(EnemyMastermind, MinimumTakesTheFirstSmallestMaximumTheLastLargest) {
    for (const SearchCase& c : searchCases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        EXPECT_EQ(enemyMastermind::findMinInArray(c.values), c.smallest);
        EXPECT_EQ(enemyMastermind::findMaxInArray(c.values), c.largest);
    }
}

// Bases a and b share node id 4, and the later one wins. An id that no base carries gives nullptr,
// which callers have to expect.
TEST(EnemyMastermind, FindObjectFromNodeIDTakesTheLastMatch) {
    EnemyLevel level({fixedBase("a", "enemy", 4, 1), fixedBase("b", "neutral", 4, 1), fixedBase("c", "neutral", 5, 1)});
    EXPECT_EQ(enemyMastermind::findObjectFromNodeID(4), &level.s.entity("b"));
    EXPECT_EQ(enemyMastermind::findObjectFromNodeID(5), &level.s.entity("c"));
    EXPECT_EQ(enemyMastermind::findObjectFromNodeID(6), nullptr);
}

TEST(EnemyMastermind, FullDebugWritesTheDecision) {
    EnemyLevel level({fixedBase("src", "enemy", 1, 8, {2, 3}), fixedBase("n2", "neutral", 2, 0),
                      fixedBase("p3", "captured", 3, 4), fixedBase("o4", "outlander", 4, 1)});
    // The report describes the last decision, so one has to be made first. It sends 6 of 8 troops
    // to n2, which is why the source is reported with 2.
    level.decide(1);
    // Capture starts after the decision, keeping its attack line out of the expected lines.
    LogCapture log;
    level.commander().fullDebug();
    const std::string& src = level.s.entity("src").name();
    const std::string& n2 = level.s.entity("n2").name();
    const std::string& p3 = level.s.entity("p3").name();
    // After the neighbours' names come their populations, 0 and 4. The minimums are pairs of value
    // and index, with the index counted within one side's neighbours: p3 is second in reach but
    // has index 0. The middle pair keeps its starting values because o4 is in the scene but not in
    // reach, so no outlander neighbour exists.
    std::vector<std::string> expected = {
        "////*******************************************************////",
        "Enemy AI reporting for duty:",
        "Total Bases in the scene: 4",
        "Total Neutral Bases in the scene: 1",
        "Total Player Bases in the scene: 1",
        "Total Enemy Bases in the scene: 1",
        "Total Outlander Bases in the scene: 1",
        "Selected base for action: " + src + " And it has 2 troop in it",
        "Selected base's Neighbours Are: ",
        n2,
        p3,
        "0",
        "4",
        "Minimums Are: (0, 0) - (1000000, -1) - (4, 0)",
        "AND THE POOR DESTINATION IS: " + n2 + " (Entity)",
        "////*******************************************************////",
    };
    EXPECT_EQ(log.lines, expected);
}

// ---- Through the frame loop -----------------------------------------------------------------------------

// The source stands far from the path, so its columns are still marching when the test ends.
std::vector<std::string> marchingLevel() {
    // One source, no wild selection and an empty neutral target make every amount three quarters
    // of what is left, so the frame loop needs no chosen seed.
    return {fixedBase("src", "enemy", 1, 8, {2}, {"p12"}, {0, 0, -30}),
            fixedBase("n2", "neutral", 2, 0, {}, {}, {1, 0, 0}), pathEntity("p12", 1, 2),
            commanderEntity("ai", "enemyMastermind",
                            R"("troops": "campaign/troops", "chanceForWildSelection": 0, "checkPeriod": 5)")};
}

// Steps one frame at a time and notes when each attack line appears. Thirteen seconds leave room
// for decisions near 2, 7 and 12, but not for a fourth near 17.
TEST(EnemyMastermindLoop, FirstDecisionOnTheFirstTickAfterTwoSecondsThenEveryPeriod) {
    gameManager::enemyLost = false;
    CampaignScene s;
    s.load(sceneOf(marchingLevel()));
    LogCapture log;
    std::vector<double> times;
    // The source is not refilled: 8 sends 6 and keeps 2, 2 sends 1 and keeps 1, and 1 sends 0,
    // which still logs a line and so still marks the time.
    const int amounts[] = {6, 1, 0};  // three quarters of 8, then of 2, then of 1
    while (s.world.time.time < 13) {
        s.runFrames(1);
        auto attacks = linesStartingWith(log, "Attack at (");
        if (attacks.size() == times.size()) continue;
        ASSERT_EQ(attacks.size(), times.size() + 1);
        // Guards the index into amounts, which has three entries.
        ASSERT_LT(times.size(), 3u);
        // The expected line is built from the current world time, which is why it is compared in
        // the very frame that logged it.
        EXPECT_EQ(attacks.back(), attackLine(s.world, amounts[times.size()]));
        times.push_back(s.world.time.time);
    }
    ASSERT_EQ(times.size(), 3u);
    // A timer can only fire on a frame, so a decision may come late by up to two frames. The tiny
    // extra term absorbs rounding in the summed times.
    constexpr double slack = 2 * test::frameSeconds + 1e-6;
    EXPECT_GT(times[0], 2.0);
    EXPECT_LE(times[0], 2.0 + slack);
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 5.0 - 1e-6);
        EXPECT_LE(times[i] - times[i - 1], 5.0 + slack);
    }
}

// Lets the first attack happen before setting the flag, proving that the commander was active and
// that the flag is what silences it.
TEST(EnemyMastermindLoop, NoAttackLineAfterTheEnemyHasLost) {
    gameManager::enemyLost = false;
    CampaignScene s;
    s.load(sceneOf(marchingLevel()));
    LogCapture log;
    while (linesStartingWith(log, "Attack at (").empty() && s.world.time.time < 4) s.runFrames(1);
    ASSERT_EQ(linesStartingWith(log, "Attack at (").size(), 1u);
    // The flag is static and outlives the scene. The checks that follow are EXPECT, which does not
    // leave the test on failure, so the reset at the end is still reached.
    gameManager::enemyLost = true;
    s.runFrames(12 * 60);
    EXPECT_EQ(linesStartingWith(log, "Attack at (").size(), 1u);
    EXPECT_FALSE(s.entity("ai").get<enemyMastermind>()->mayDecide());
    gameManager::enemyLost = false;
}

// Unlike the previous test, the match is over before the first frame, so even the first decision
// must not come and the source keeps all 8 troops.
TEST(EnemyMastermindLoop, NothingHappensOnceTheMatchIsDecided) {
    gameManager::enemyLost = false;
    CampaignScene s;
    s.load(sceneOf(marchingLevel()));
    // Set after loading and before any frame runs, so every tick of this test sees a finished
    // match. It is static too and is cleared again for later tests.
    gameManager::GameIsFinished = true;
    LogCapture log;
    s.runFrames(8 * 60);
    EXPECT_TRUE(linesStartingWith(log, "Attack at (").empty());
    EXPECT_EQ(s.base("src").baseCurrentPopulation, 8);
    gameManager::GameIsFinished = false;
}

}  // namespace
}  // namespace crown
