// The selection rule and the player's send: the column it spawns, the units it takes and the good retreat.
#include <gtest/gtest.h>

#include <string>

#include "campaign/baseManager.h"
#include "campaign/globalTouchManager.h"
#include "campaign/troopMover.h"
#include "campaignTestSupport.h"
#include "platform/log/log.h"

namespace crown {
namespace {

using test::baseEntity;
using test::CampaignScene;
using test::pathEntity;
using test::sceneText;

// Must match the logged text exactly, as the test counts this line.
constexpr const char* noTroopLine = "there is no troop in the base. please wait a little ;)";

struct SelectionCase {
    int population;
    bool half;
    bool full;
    // The count the base holds before the call, which shows whether the call overwrites it.
    int before;
    int selected;
};

const SelectionCase selectionCases[] = {
    {7, true, false, 0, 3},                                                  // half rounds down
    {1, true, false, 0, 0},                                                  // a single unit cannot be halved
    {8, true, false, 0, 4},  {7, false, true, 0, 7}, {7, true, true, 0, 7},  // full wins over half
    {7, false, false, 5, 5},                                                 // nothing selected keeps the last count
};

// Calls the rule directly without running a frame, so no tick can change the population or the
// flags between setting and checking them.
TEST(BaseSelection, HalfSelectionRoundsDownFullTakesEverything) {
    for (const SelectionCase& c : selectionCases) {
        SCOPED_TRACE(testing::Message() << c.population << " half " << c.half << " full " << c.full);
        CampaignScene s;
        s.load(sceneText({baseEntity("b", R"("baseAlliance": "captured", "baseCapacity": 100)")}));
        baseManager& b = s.base("b");
        b.baseCurrentPopulation = c.population;
        b.isHalfSelected = c.half;
        b.isDoubleSelected = c.full;
        b.totalSelectedUnit = c.before;
        b.getTotalSelectedUnits();
        EXPECT_EQ(b.totalSelectedUnit, c.selected);
    }
}

// A ground sender, a neutral receiver and the paths between them, with production off so sends see exact counts.
class BaseSend : public testing::Test {
protected:
    // The ground base lists two paths but reaches only node 2, so a send has to pick its path by
    // the nodes it joins. The frame at the end means that every test starts from bases that have
    // already ticked.
    void SetUp() override {
        s.load(sceneText({
            baseEntity("ground", R"("baseAlliance": "captured", "nodeID": 1, "nodesInReach": [2],
                                    "pathsToNodesInReach": ["p12", "p13"], "baseCapacity": 100,
                                    "baseStartingPopulation": 10, "baseProductionSpeed": 0)",
                       {1, 0, 2}),
            baseEntity("aerial", R"("baseAlliance": "captured", "baseAppliance": "aerial", "nodeID": 3,
                                    "baseCapacity": 100, "baseStartingPopulation": 10, "baseProductionSpeed": 0)",
                       {-4, 0, 1}),
            baseEntity("target", R"("baseAlliance": "neutral", "nodeID": 2, "baseCapacity": 100,
                                    "baseStartingPopulation": 4)",
                       {5, 0, 2}),
            pathEntity("p12", 1, 2),
            pathEntity("p13", 1, 3),
        }));
        s.runFrames(1);
    }

    // What the player commands leave behind before a send: the sender, the destination and the count.
    void order(const char* sender, int selected) {
        // The next tick acts on these values. The count is stored as given and not derived from
        // the population, which lets a test order 10 units from a base that holds 12.
        globalTouchManager::selectedBase = &s.entity(sender);
        globalTouchManager::objectTapped = &s.entity("target");
        s.base(sender).totalSelectedUnit = selected;
        s.base(sender).canCreateTroops = true;
    }

    // Searches the world afresh on each call, so it has to be called after the frame that spawns
    // the column.
    std::vector<Entity*> columns() { return s.world.findAllWithTag("Troop"); }

    CampaignScene s;
    LogCapture log;
};

// Turns PlayerGroundTroop_37 into 37. A wrong prefix gives -1, which fails the callers' lower
// bound of 1, and they print the name. Text after the prefix that does not start with a number
// makes stoi throw.
int numberAfter(const std::string& name, const std::string& prefix) {
    if (name.rfind(prefix, 0) != 0) return -1;
    return std::stoi(name.substr(prefix.size()));
}

// One frame carries out the whole order: 4 of the 10 units leave and 6 stay, so the base is not
// emptied and no good retreat opens. Path p12 is expected because it joins nodes 1 and 2.
TEST_F(BaseSend, GroundSendSpawnsAColumnOnThePathAndTakesTheUnits) {
    order("ground", 4);
    s.runFrames(1);
    EXPECT_TRUE(log.contains("troops created"));
    ASSERT_EQ(columns().size(), 1u);
    Entity* column = columns()[0];
    int number = numberAfter(column->name(), "PlayerGroundTroop_");
    EXPECT_GE(number, 1) << column->name();
    EXPECT_LE(number, 10000) << column->name();
    // Exact equality after the frame means the column has not yet moved in the frame that spawned
    // it.
    EXPECT_EQ(column->position(), s.entity("ground").position());
    EXPECT_EQ(column->rotation(), Quat::identity());

    troopMover* m = column->get<troopMover>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->destination.get(), &s.entity("target"));
    EXPECT_EQ(m->startPoint.get(), &s.entity("ground"));
    EXPECT_EQ(m->pathToFollow.get(), &s.entity("p12"));
    EXPECT_EQ(m->troopAlliance, troopMover::troopSide::player);
    EXPECT_EQ(m->troopAppliance, troopMover::troopType::ground);
    EXPECT_EQ(m->troopPower, 4);
    EXPECT_EQ(m->speed, 1.0f);

    EXPECT_EQ(s.base("ground").baseCurrentPopulation, 6);
    EXPECT_FALSE(s.base("ground").canCreateTroops);
    EXPECT_FALSE(s.base("ground").goodRetreatBonus);
}

// The speed is 2 against 1 for a ground column, and the path stays unset. Taking 5 of 10 leaves 5.
TEST_F(BaseSend, AerialSendFliesStraightAtDoubleSpeed) {
    order("aerial", 5);
    s.runFrames(1);
    ASSERT_EQ(columns().size(), 1u);
    Entity* column = columns()[0];
    int number = numberAfter(column->name(), "PlayerAerialTroop_");
    EXPECT_GE(number, 1) << column->name();
    EXPECT_LE(number, 10000) << column->name();
    troopMover* m = column->get<troopMover>();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->pathToFollow);
    EXPECT_EQ(m->troopAppliance, troopMover::troopType::aerial);
    EXPECT_EQ(m->speed, 2.0f);
    EXPECT_EQ(m->startPoint.get(), &s.entity("aerial"));
    EXPECT_EQ(s.base("aerial").baseCurrentPopulation, 5);
}

TEST_F(BaseSend, GroundSendWithoutAMatchingPathStillSendsAColumn) {
    // Held by reference so that the erase changes the base's own list.
    auto& paths = s.base("ground").pathsToNodesInReach;
    paths.erase(paths.begin());  // keeps only the path to node 3
    order("ground", 3);
    s.runFrames(1);
    ASSERT_EQ(columns().size(), 1u);
    EXPECT_FALSE(columns()[0]->get<troopMover>()->pathToFollow);
}

// A template that is not a column (broken level data) leaves nothing behind and the units at home, as the
// commanders' sends do.
TEST_F(BaseSend, TemplateWithoutAColumnKeepsTheUnitsHome) {
    baseManager& b = s.base("ground");
    b.troops = TemplateRef{"campaign/cloud"};
    // Taken before the order, so a leftover entity of any kind shows up as a difference.
    size_t before = s.world.entityCount();
    // Orders all 10 units, which would empty the base and open a good retreat if the failed send
    // still counted. Only the order itself is used up.
    order("ground", 10);
    s.runFrames(1);
    EXPECT_EQ(s.world.entityCount(), before);
    EXPECT_EQ(b.baseCurrentPopulation, 10);
    EXPECT_FALSE(b.goodRetreatBonus);
    EXPECT_FALSE(b.canCreateTroops);
}

TEST_F(BaseSend, NothingSelectedLogsAndConsumesTheOrder) {
    baseManager& b = s.base("ground");
    // Half of a single unit rounds down to 0, so this reaches an empty order through the selection
    // rule itself.
    b.baseCurrentPopulation = 1;
    b.isHalfSelected = true;
    b.getTotalSelectedUnits();
    ASSERT_EQ(b.totalSelectedUnit, 0);
    order("ground", b.totalSelectedUnit);
    s.runFrames(1);
    EXPECT_EQ(log.count(noTroopLine), 1);
    EXPECT_FALSE(log.contains("troops created"));
    EXPECT_TRUE(columns().empty());
    EXPECT_EQ(b.baseCurrentPopulation, 1);
    EXPECT_FALSE(b.canCreateTroops);
    // If the order were still pending, each of these frames would log the line again.
    s.runFrames(5);
    EXPECT_EQ(log.count(noTroopLine), 1) << "the order is used once";
}

// The bonus opens in the frame of the send, when 10 - 10 leaves 0. The checks at 1.9 s and 2.1 s
// bracket its end without depending on the exact frame.
TEST_F(BaseSend, EmptyingTheBaseOpensATwoSecondGoodRetreat) {
    baseManager& b = s.base("ground");
    order("ground", 10);
    s.runFrames(1);
    EXPECT_EQ(b.baseCurrentPopulation, 0);
    EXPECT_TRUE(b.goodRetreatBonus);
    s.runFrames(114);  // 1.9 s after the send
    EXPECT_TRUE(b.goodRetreatBonus);
    s.runFrames(12);  // 2.1 s
    EXPECT_FALSE(b.goodRetreatBonus);
}

// The same order of 10 that empties the base in the test above, but 12 are home when it is carried
// out. The column takes the 10 selected, 2 remain, and so no bonus opens.
TEST_F(BaseSend, UnitsGrownSinceTheSelectionStayBehindWithoutGoodRetreat) {
    baseManager& b = s.base("ground");
    order("ground", 10);
    // Production is off in this fixture, so the growth is written in by hand.
    b.baseCurrentPopulation = 12;
    s.runFrames(1);
    EXPECT_EQ(b.baseCurrentPopulation, 2);
    EXPECT_FALSE(b.goodRetreatBonus);
    ASSERT_EQ(columns().size(), 1u);
    EXPECT_EQ(columns()[0]->get<troopMover>()->troopPower, 10);
}

}  // namespace
}  // namespace crown
