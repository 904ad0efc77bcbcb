// Growth of a base's population: paced in whole frames, stopped at capacity and when the match is over.
#include <gtest/gtest.h>

#include "campaign/baseManager.h"
#include "campaign/gameManager.h"
#include "campaignTestSupport.h"

namespace crown {
namespace {

using test::baseEntity;
using test::CampaignScene;
using test::sceneText;

struct GrowthCase {
    float speed;
    int frames;
    int gained;
};

// At 1/60 s a frame, speed 18 adds 0.3 a frame: 0.9 is not past one step, 1.2 is, and the 0.2 over is
// dropped, so every unit takes four frames (with the excess kept, the third would come a frame early).
// Speed 15 adds exactly 0.25 a frame: four frames reach one step but do not pass it, so a unit takes five.
// Speed 0.7 needs 86 frames a unit.
const GrowthCase growthCases[] = {
    {18, 3, 0}, {18, 4, 1}, {18, 7, 1},  {18, 8, 2},    {18, 11, 2},   {18, 12, 3},    {15, 4, 0},
    {15, 5, 1}, {15, 9, 1}, {15, 10, 2}, {0.7f, 85, 0}, {0.7f, 86, 1}, {0.7f, 171, 1}, {0.7f, 172, 2},
};

TEST(BaseProduction, OneUnitPerStepRoundedUpToWholeFramesExcessDropped) {
    for (const GrowthCase& c : growthCases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", " << c.frames << " frames");
        CampaignScene s;
        s.load(sceneText({baseEntity("b", R"("baseAlliance": "captured", "baseCapacity": 1000,
                                             "baseStartingPopulation": 5, "baseProductionSpeed": )" +
                                              std::to_string(c.speed))}));
        s.runFrames(c.frames);
        EXPECT_EQ(s.base("b").baseCurrentPopulation, 5 + c.gained);
    }
}

TEST(BaseProduction, EverySideButNeutralGrows) {
    struct SideCase {
        const char* side;
        bool grows;
    };
    for (SideCase c : {SideCase{"captured", true}, {"enemy", true}, {"outlander", true}, {"neutral", false}}) {
        SCOPED_TRACE(c.side);
        CampaignScene s;
        s.load(sceneText({baseEntity("b", std::string(R"("baseAlliance": ")") + c.side + R"(",
                                              "baseCapacity": 100, "baseStartingPopulation": 10,
                                              "baseProductionSpeed": 18)")}));
        s.runFrames(40);
        EXPECT_EQ(s.base("b").baseCurrentPopulation, c.grows ? 20 : 10);
    }
}

TEST(BaseProduction, StopsAtCapacityKeepsReinforcementsAboveAndResumesBelow) {
    CampaignScene s;
    s.load(sceneText({baseEntity("b", R"("baseAlliance": "captured", "baseCapacity": 30,
                                         "baseStartingPopulation": 28, "baseProductionSpeed": 18)")}));
    baseManager& b = s.base("b");
    s.runFrames(8);
    EXPECT_EQ(b.baseCurrentPopulation, 30);
    s.runFrames(40);
    EXPECT_EQ(b.baseCurrentPopulation, 30) << "grew past capacity";

    b.baseCurrentPopulation = 37;  // a reinforcement arrived
    s.runFrames(40);
    EXPECT_EQ(b.baseCurrentPopulation, 37) << "a base above capacity neither grows nor loses units";

    b.baseCurrentPopulation = 25;  // a column left
    s.runFrames(4);
    EXPECT_EQ(b.baseCurrentPopulation, 26);
    s.runFrames(100);
    EXPECT_EQ(b.baseCurrentPopulation, 30);
}

TEST(BaseProduction, NoBaseGrowsAfterTheMatchHasFinished) {
    CampaignScene s;
    s.load(sceneText({baseEntity("p", R"("baseAlliance": "captured", "nodeID": 1, "baseCapacity": 100,
                                         "baseStartingPopulation": 10, "baseProductionSpeed": 18)"),
                      baseEntity("e", R"("baseAlliance": "enemy", "nodeID": 2, "baseCapacity": 100,
                                         "baseStartingPopulation": 10, "baseProductionSpeed": 18)"),
                      baseEntity("o", R"("baseAlliance": "outlander", "nodeID": 3, "baseCapacity": 100,
                                         "baseStartingPopulation": 10, "baseProductionSpeed": 18)")}));
    s.runFrames(4);
    gameManager::GameIsFinished = true;
    s.runFrames(60);
    for (const char* id : {"p", "e", "o"}) EXPECT_EQ(s.base(id).baseCurrentPopulation, 11) << id;
}

TEST(BaseProduction, AMonitorCreatedForTheNextLevelClearsTheFinishedFlag) {
    gameManager::GameIsFinished = true;
    CampaignScene s;  // the fixture clears it too, so set it again after
    gameManager::GameIsFinished = true;
    // The enemy base keeps the match going past the monitor's first check.
    s.load(sceneText({R"({"name": "GameManager", "components": [{"type": "gameManager"}]})",
                      baseEntity("b", R"("baseAlliance": "captured", "baseCapacity": 100,
                                         "baseStartingPopulation": 10, "baseProductionSpeed": 18)"),
                      baseEntity("e", R"("baseAlliance": "enemy", "nodeID": 2)")}));
    EXPECT_FALSE(gameManager::GameIsFinished);
    s.runFrames(4);
    EXPECT_EQ(s.base("b").baseCurrentPopulation, 11);
}

}  // namespace
}  // namespace crown
