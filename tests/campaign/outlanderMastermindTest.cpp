// The outlander commander's decisions: its own preferences and its big shares, called directly on prepared
// scenes and once through the frame loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/gameManager.h"
#include "campaign/outlanderMastermind.h"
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

// Places a few bases around an outlander commander, calls its decision with a chosen random seed
// and checks the source, the destination, the number sent and the column that results. Seeds are
// searched for so that the draw r falls in a wanted range, which makes random choices repeatable.
// The loop tests run whole frames instead and read the timing of decisions from the captured log.
// They also set gameManager::outlanderLost, a static flag that outlives a scene and so must be
// reset.
constexpr const char* waitLine = "I WANT TO WAIT ANOTHER TURN, for a better oppertunity ;)";

// Each pair is the lower and upper bound for the draw r. The upper half prefers the enemy and the
// lower half the player; the two narrow ranges below sit on either side of 0.5 to pin the
// switch-over.
constexpr Split enemyR{0.5f, 2};
constexpr Split playerR{0, 0.5f};
constexpr Split aboutSevenTenthsR{0.65f, 0.75f};
constexpr Split justAboveSplitR{0.5f, 0.53f};
constexpr Split justBelowSplitR{0.47f, 0.5f};

// The wild chance is 0 here so that the source follows from the populations alone. The one test
// that wants a wild pick raises the field after loading.
struct OutlanderLevel : test::CommanderLevel<outlanderMastermind> {
    explicit OutlanderLevel(std::vector<std::string> entities)
        : CommanderLevel(std::move(entities),
                         R"("troops": "campaign/troops", "outlanderIsInTheScene": true, "chanceForWildSelection": 0)") {
    }
};

// Each row lists neighbours as id, side and population, then the range of r and the expected id,
// or nullptr for no destination. A neutral neighbour wins whatever r is; otherwise r picks enemy
// or player, and an own base is the fallback when the picked side has none. Ties differ: of two
// neutrals with 4 the earlier is taken, of two own bases with 4 the later.
const DestinationCase destinationCases[] = {
    {"equal neutral neighbours: the earlier one",
     {{"n2", "enemy", 0}, {"n3", "neutral", 4}, {"n4", "neutral", 4}},
     anyR,
     "n3"},
    {"no neutral, r high: the weakest enemy base",
     {{"n2", "captured", 1}, {"n3", "enemy", 5}, {"n4", "enemy", 2}},
     enemyR,
     "n4"},
    {"no neutral, r low: the weakest player base",
     {{"n2", "enemy", 1}, {"n3", "captured", 6}, {"n4", "captured", 3}},
     playerR,
     "n4"},
    {"r = 0.7 with only players and own bases: the strongest own base, the last among equals",
     {{"n2", "captured", 1}, {"n3", "outlander", 4}, {"n4", "outlander", 4}, {"n5", "outlander", 1}},
     aboutSevenTenthsR,
     "n4"},
    {"r low with only enemies and own bases: the strongest own base",
     {{"n2", "enemy", 1}, {"n3", "outlander", 3}},
     playerR,
     "n3"},
    {"r low with only enemies: nothing", {{"n2", "enemy", 1}}, playerR, nullptr},
    {"r just at 0.5: the enemy", {{"n2", "captured", 1}, {"n3", "enemy", 1}}, justAboveSplitR, "n3"},
    {"r just below 0.5: the player", {{"n2", "captured", 1}, {"n3", "enemy", 1}}, justBelowSplitR, "n2"},
    {"r high with only players: nothing", {{"n2", "captured", 1}}, enemyR, nullptr},
    {"no neighbour at all", {}, anyR, nullptr},
};

TEST(OutlanderMastermind, DestinationFollowsThePreferenceOrder) {
    test::expectDestinations<OutlanderLevel>(destinationCases, "outlander");
}

struct AmountCase {
    const char* what;
    int source;
    const char* side;
    int destination;
    Split r;
    int sent;
};

// k is the source population divided by the destination's, cut to a whole number. 9 against 2
// gives k = 4 and half of 9, 4.5, is cut to 4. 13 against 5 gives k = 2 and 13 / 1.4 = 9.28 is cut
// to 9. 7 against 5 gives k = 1 and sends all 7. The row with an empty neutral matters because
// there is no quotient to take.
const AmountCase amountCases[] = {
    {"k = 4 against the enemy: half, cut", 9, "enemy", 2, enemyR, 4},
    {"k = 2 against the player: S / 1.4, cut", 5, "captured", 2, playerR, 3},
    {"k = 2 against the enemy", 13, "enemy", 5, enemyR, 9},
    {"k = 1 against a neutral: everything", 6, "neutral", 6, anyR, 6},
    {"k = 1 against the player: everything", 7, "captured", 5, playerR, 7},
    {"a neutral with 0: everything", 8, "neutral", 0, anyR, 8},
    {"an own base: the whole garrison", 7, "outlander", 3, anyR, 7},
};

TEST(OutlanderMastermind, AmountFollowsTheOddsAndTheColumnCarriesIt) {
    for (const AmountCase& c : amountCases) {
        SCOPED_TRACE(c.what);
        OutlanderLevel level({fixedBase("src", "outlander", 1, c.source, {2}, {"p12"}, {0, 0, -2}),
                              fixedBase("n2", c.side, 2, c.destination, {}, {}, {3, 0, 1}), pathEntity("p12", 1, 2)});
        LogCapture log;
        level.decide(seedWithR(c.r));
        // Fatal, because the next line indexes the list.
        ASSERT_EQ(level.columns().size(), 1u);
        Entity* column = level.columns()[0];
        troopMover* m = column->get<troopMover>();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->troopPower, c.sent);
        // The troops leave the garrison at the decision, not when the column arrives: 9 with 4
        // sent leaves 5.
        EXPECT_EQ(level.s.base("src").baseCurrentPopulation, c.source - c.sent);
        EXPECT_EQ(log.lines, std::vector<std::string>{attackLine(level.s.world, c.sent)});

        // The mover takes its whole order from these fields, so each one the commander fills in is
        // checked.
        EXPECT_EQ(m->destination.get(), &level.s.entity("n2"));
        EXPECT_EQ(m->startPoint.get(), &level.s.entity("src"));
        EXPECT_EQ(m->pathToFollow.get(), &level.s.entity("p12"));
        EXPECT_EQ(m->troopAlliance, troopMover::troopSide::outlander);
        EXPECT_EQ(m->troopAppliance, troopMover::troopType::ground);
        EXPECT_EQ(m->speed, 1.0f);
        int n = numberAfter(column->name(), "OutlanderGroundTroop_");
        EXPECT_GE(n, 1) << column->name();
        EXPECT_LE(n, 10000) << column->name();
        EXPECT_EQ(column->position(), level.s.entity("src").position());
    }
}

TEST(OutlanderMastermind, OutnumberedSourceDaresWithEverythingThirtyPercentOfTheTime) {
    OutlanderLevel level({fixedBase("src", "outlander", 1, 3, {2}), fixedBase("n2", "neutral", 2, 5)});
    LogCapture log;
    int dared = 0;
    constexpr int turns = 400;
    for (uint64_t seed = 1; seed <= turns; ++seed) {
        // A second generator with the same seed foretells the outcome: the decision takes two
        // draws before the one that settles the dare. Adding, removing or reordering a draw in the
        // commander breaks this match.
        Random probe(seed);
        probe.value();
        probe.value();
        bool dares = probe.value() < 0.3f;
        // A dare empties the base, so 3 against 5 has to be set up again for every seed.
        level.s.base("src").baseCurrentPopulation = 3;
        log.clear();
        level.decide(seed);
        if (dares) {
            ++dared;
            EXPECT_EQ(level.s.base("src").baseCurrentPopulation, 0) << "seed " << seed;
            EXPECT_EQ(log.lines, std::vector<std::string>{attackLine(level.s.world, 3)});
        } else {
            EXPECT_EQ(level.s.base("src").baseCurrentPopulation, 3) << "seed " << seed;
            EXPECT_EQ(log.lines, std::vector<std::string>{waitLine});
        }
    }
    // With a chance of 0.3 about 120 of the 400 seeds should dare; 80 to 160 is accepted. This
    // guards against a run in which one branch was hardly tested.
    EXPECT_GT(dared, turns * 0.2);
    EXPECT_LT(dared, turns * 0.4);
}

TEST(OutlanderMastermind, AerialSourceFliesStraight) {
    OutlanderLevel level({fixedBase("src", "outlander", 1, 8, {2}, {"p12"}, {}, "aerial"),
                          fixedBase("n2", "neutral", 2, 0), pathEntity("p12", 1, 2)});
    level.decide(1);
    ASSERT_EQ(level.columns().size(), 1u);
    Entity* column = level.columns()[0];
    troopMover* m = column->get<troopMover>();
    // The base lists p12, which does join the two nodes, yet an aerial column must not be given
    // it.
    EXPECT_FALSE(m->pathToFollow);
    EXPECT_EQ(m->troopAppliance, troopMover::troopType::aerial);
    EXPECT_EQ(m->speed, 2.0f);
    EXPECT_EQ(m->troopPower, 8);
    int n = numberAfter(column->name(), "OutlanderAerialTroop_");
    EXPECT_GE(n, 1) << column->name();
    EXPECT_LE(n, 10000) << column->name();
}

TEST(OutlanderMastermind, EqualPopulationsMakeTheLaterBaseTheSourceUnlessTheWildDrawPicks) {
    OutlanderLevel level({fixedBase("o1", "outlander", 1, 5, {3}), fixedBase("o2", "outlander", 2, 5, {3}),
                          fixedBase("n3", "neutral", 3, 0)});
    level.decide(1);
    // Both hold 5, and the later base wins the tie.
    EXPECT_EQ(level.commander().chosenSource(), &level.s.entity("o2"));

    level.commander().chanceForWildSelection = 1;
    // With the chance at 1 the first draw passes, and the second, 0 out of two candidates, names
    // o1. That is the base the tie rule would not choose, so the wild pick is visible.
    auto seed = seedWhere([](Random& probe) { return probe.value() < 1.0f && probe.range(0, 2) == 0; });
    ASSERT_TRUE(seed);
    // The first decision sent the garrison of o2 away against the empty neutral. Restoring both to
    // 5 brings the tie back, so that o1 can win by the draw alone.
    level.s.base("o1").baseCurrentPopulation = 5;
    level.s.base("o2").baseCurrentPopulation = 5;
    level.decide(*seed);
    EXPECT_EQ(level.commander().chosenSource(), &level.s.entity("o1"));
}

TEST(OutlanderMastermind, ReachIdNamingNoBaseIsSkipped) {
    OutlanderLevel level({fixedBase("src", "outlander", 1, 8, {2, 77}), fixedBase("n2", "neutral", 2, 3)});
    level.decide(1);
    const auto& neighbours = level.commander().chosenNeighbours();
    // Node 77 must leave no empty entry behind, since later steps go through this list.
    ASSERT_EQ(neighbours.size(), 1u);
    EXPECT_EQ(neighbours[0].get(), &level.s.entity("n2"));
    EXPECT_EQ(level.commander().chosenDestination(), &level.s.entity("n2"));
}

TEST(OutlanderMastermind, FindObjectFromNodeIDReadsItsOwnLevelsBases) {
    OutlanderLevel level({fixedBase("a", "outlander", 4, 1), fixedBase("b", "neutral", 4, 1)});
    // Two bases share node 4 and the later one is returned.
    EXPECT_EQ(level.commander().findObjectFromNodeID(4), &level.s.entity("b"));
    EXPECT_EQ(level.commander().findObjectFromNodeID(5), nullptr);
    // The result holds the value and its index. The minimum keeps the first of equals, index 1
    // here, and the maximum the last, index 2; this agrees with the tie rules in the destination
    // table.
    EXPECT_EQ(outlanderMastermind::findMinInArray({3, 1, 1}), Vec2(1, 1));
    EXPECT_EQ(outlanderMastermind::findMaxInArray({3, 1, 3}), Vec2(3, 2));
    // An empty list is recognised by the index -1; the value beside it is only the starting bound
    // of the search.
    EXPECT_EQ(outlanderMastermind::findMinInArray({}), Vec2(1000000, -1));
    EXPECT_EQ(outlanderMastermind::findMaxInArray({}), Vec2(0, -1));
}

TEST(OutlanderMastermind, FullDebugWritesTheDecision) {
    OutlanderLevel level({fixedBase("src", "outlander", 1, 8, {2, 3}), fixedBase("e2", "enemy", 2, 2),
                          fixedBase("p3", "captured", 3, 4), fixedBase("n4", "neutral", 4, 1)});
    // Decides before the log capture starts, so the attack line is not among the expected lines. 8
    // against 2 sends half, which is why the report says 4 are left.
    level.decide(seedWithR(enemyR));
    LogCapture log;
    level.commander().fullDebug();
    const std::string& e2 = level.s.entity("e2").name();
    // n4 is counted among the bases but is out of reach, so the neutral minimum stays at (1000000,
    // -1). The enemy's 2 and the player's 4 both show index 0 because each side has its own list.
    std::vector<std::string> expected = {
        "////*******************************************************////",
        "Outlander AI reporting for duty:",
        "Total Bases in the scene: 4",
        "Total Neutral Bases in the scene: 1",
        "Total Player Bases in the scene: 1",
        "Total Enemy Bases in the scene: 1",
        "Total Outlander Bases in the scene: 1",
        "Base Selection for action: " + level.s.entity("src").name() + " And it has 4 troop in it",
        "SelectedBase's Neighbours Are: ",
        e2,
        level.s.entity("p3").name(),
        "2",
        "4",
        "Minimums Are: (1000000, -1) - (2, 0) - (4, 0) - (1000000, -1)",
        "AND THE POOR DESTINATION IS: " + e2 + " (Entity)",
    };
    EXPECT_EQ(log.lines, expected);
}

TEST(OutlanderMastermind, DefaultsBeforeTheSceneSetsAnything) {
    // Created straight from the class registry, with no scene to override the fields.
    auto made = classOf<outlanderMastermind>().create();
    auto& c = static_cast<outlanderMastermind&>(*made);
    EXPECT_EQ(c.checkPeriod, 4.0f);
    EXPECT_EQ(c.chanceForWildSelection, 0.2f);
    EXPECT_FALSE(c.outlanderIsInTheScene);
    EXPECT_TRUE(c.troops.empty());
}

// ---- Through the frame loop -----------------------------------------------------------------------------

// The source stands far from the path, so its columns are still marching when the test ends.
std::vector<std::string> marchingLevel(const std::string& commanderFields) {
    // The path is listed so the ground column has a road. The caller's fields are appended to the
    // commander's JSON, so leaving one out tests its default.
    return {fixedBase("src", "outlander", 1, 8, {2}, {"p12"}, {0, 0, -30}),
            fixedBase("n2", "neutral", 2, 0, {}, {}, {1, 0, 0}), pathEntity("p12", 1, 2),
            commanderEntity("ai", "outlanderMastermind", R"("troops": "campaign/troops", )" + commanderFields)};
}

TEST(OutlanderMastermindLoop, FirstDecisionOnTheFirstTickAfterThreeSecondsThenEveryPeriod) {
    gameManager::outlanderLost = false;
    CampaignScene s;
    s.load(sceneOf(marchingLevel(R"("outlanderIsInTheScene": true, "chanceForWildSelection": 0)")));
    LogCapture log;
    std::vector<double> times;
    // An emptied base still attacks an empty neutral, with 0 troops, and still logs the line; that
    // is what lets the later decisions be timed.
    const int amounts[] = {8, 0, 0};  // the whole garrison, then what is left of it
    // Twelve seconds hold the decisions near 3, 7 and 11 seconds, while the next would come at
    // about 15.
    while (s.world.time.time < 12) {
        s.runFrames(1);
        auto attacks = linesStartingWith(log, "Attack at (");
        if (attacks.size() == times.size()) continue;
        ASSERT_EQ(attacks.size(), times.size() + 1);
        // Keeps the index into amounts in range should a fourth attack appear.
        ASSERT_LT(times.size(), 3u);
        EXPECT_EQ(attacks.back(), attackLine(s.world, amounts[times.size()]));
        times.push_back(s.world.time.time);
    }
    ASSERT_EQ(times.size(), 3u);
    // Decisions fall on whole frames, so each may come up to two frames late; the tiny extra
    // absorbs rounding.
    constexpr double slack = 2 * test::frameSeconds + 1e-6;
    EXPECT_GT(times[0], 3.0);
    EXPECT_LE(times[0], 3.0 + slack);
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 4.0 - 1e-6);  // the default period
        EXPECT_LE(times[i] - times[i - 1], 4.0 + slack);
    }
}

TEST(OutlanderMastermindLoop, WithoutOutlandersInTheLevelItNeverAttacks) {
    CampaignScene s;
    // The flag is left out, so the default false applies and the commander switches its own entity
    // off.
    s.load(sceneOf(marchingLevel(R"("chanceForWildSelection": 0)")));
    LogCapture log;
    // Ten seconds, well past the first decision at three and the one a period later.
    s.runFrames(10 * 60);
    EXPECT_TRUE(linesStartingWith(log, "Attack at (").empty());
    EXPECT_TRUE(s.world.findAllWithTag("Troop").empty());
    EXPECT_FALSE(s.entity("ai").activeSelf());
    EXPECT_EQ(s.base("src").baseCurrentPopulation, 8);
}

TEST(OutlanderMastermindLoop, NoAttackLineAfterTheOutlandersHaveLost) {
    gameManager::outlanderLost = false;
    CampaignScene s;
    s.load(sceneOf(marchingLevel(R"("outlanderIsInTheScene": true, "chanceForWildSelection": 0)")));
    LogCapture log;
    while (linesStartingWith(log, "Attack at (").empty() && s.world.time.time < 5) s.runFrames(1);
    ASSERT_EQ(linesStartingWith(log, "Attack at (").size(), 1u);
    // Set only after one attack has been seen, so the silence that follows comes from the flag and
    // not from a commander that never started.
    gameManager::outlanderLost = true;
    s.runFrames(10 * 60);
    EXPECT_EQ(linesStartingWith(log, "Attack at (").size(), 1u);
    // The flag is static and would silence commanders in later tests.
    gameManager::outlanderLost = false;
}

}  // namespace
}  // namespace crown
