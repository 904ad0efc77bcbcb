// Experience and rank: the six ranks the rank update stores, and the experience bar's shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/gameManager.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/world.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/scene/assets.h"
#include "platform/scene/sceneLoader.h"
#include "progress/rankManager.h"
#include "progress/xpBarScaler.h"

namespace crown {
namespace {

// A fixed step lets the tests turn frame counts into time: 27 frames are 0.45 s and 33 frames are
// 0.55 s.
constexpr float frameSeconds = 1.0f / 60;

TEST(RankUpdate, StoresTheIndexAndLabelOfEachRank) {
    struct RankCase {
        int32_t exp;
        int32_t index;
        const char* label;
    };
    // Each threshold stands beside the value one below it, so a comparison that is off by one
    // shows: 3999 is still rank 0 and 4000 is rank 1. The 1000000 case checks that the top rank
    // has no upper end.
    const RankCase cases[] = {
        {0, 0, "Soldier [lvl 0]"},     {3999, 0, "Soldier [lvl 0]"},    {4000, 1, "Private [lvl 1]"},
        {7999, 1, "Private [lvl 1]"},  {8000, 2, "Lieutenant [lvl 2]"}, {11999, 2, "Lieutenant [lvl 2]"},
        {12000, 3, "Captain [lvl 3]"}, {15999, 3, "Captain [lvl 3]"},   {16000, 4, "Colonel [lvl 4]"},
        {19999, 4, "Colonel [lvl 4]"}, {20000, 5, "General [lvl 5]"},   {1000000, 5, "General [lvl 5]"},
    };
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.exp);
        // A new store for each case, so that an index left by the case before cannot pass for this
        // one's.
        MemoryPreferenceStore store;
        rankManager::updateRankState(store, c.exp);
        EXPECT_EQ(store.getInt("rankIndex"), c.index);
        EXPECT_EQ(store.getString("currentRank"), c.label);
    }
}

TEST(RankUpdate, NegativeExperienceLeavesTheStoredRank) {
    MemoryPreferenceStore store;
    rankManager::updateRankState(store, -1);
    EXPECT_FALSE(store.hasKey("rankIndex"));
    EXPECT_FALSE(store.hasKey("currentRank"));
    rankManager::updateRankState(store, 12500);
    // 12500 lies in the 12000 to 15999 band and stores rank 3. The negative call must neither
    // clear that nor drop it to rank 0.
    rankManager::updateRankState(store, -5000);
    EXPECT_EQ(store.getInt("rankIndex"), 3);
    EXPECT_EQ(store.getString("currentRank"), "Captain [lvl 3]");
}

TEST(RankUpdate, ThresholdsAndLabelsHoldTheirValuesAfterAnUpdate) {
    MemoryPreferenceStore store;
    // The thresholds and labels are read through the class, not an object, so an update that
    // altered them would carry over into the tests that run later in the process.
    rankManager::updateRankState(store, 1);
    EXPECT_EQ(rankManager::rank_lvl_1_min, 4000);
    EXPECT_EQ(rankManager::rank_lvl_2_min, 8000);
    EXPECT_EQ(rankManager::rank_lvl_3_min, 12000);
    EXPECT_EQ(rankManager::rank_lvl_4_min, 16000);
    EXPECT_EQ(rankManager::rank_lvl_5_min, 20000);
    EXPECT_EQ(rankManager::rank_lvl_0_lable, "Soldier [lvl 0]");
    EXPECT_EQ(rankManager::rank_lvl_5_lable, "General [lvl 5]");
}

// A bar and its arrow under one parent, as on the results panel.
class BarScene {
public:
    // The component types are registered before the scene text that names one is loaded, and the
    // store is attached and filled before any component can read it.
    explicit BarScene(int32_t storedExperience, bool campaignLevel) : assets(CROWN_SOURCE_ASSETS), world(assets) {
        registerGameComponents();
        world.setPreferenceStore(&prefs);
        // This flag is shared by the whole process, so it is lowered here in case an earlier test
        // left it raised.
        gameManager::GameIsFinished = false;
        prefs.setInt("userExperience", storedExperience);
        // The xp written in the scene, 12345, matches none of the stored totals in these tests, so
        // a bar that failed to read the store would be noticed. The ___SceneGraph entity is the
        // one difference between a campaign level and any other level here.
        const std::string text = std::string(R"({"entities": [
          {"id": "group", "name": "ExperienceBar", "children": [
            {"id": "bar", "name": "Bar", "position": [0.5, 0.25, 7], "scale": [0.4, 0.001, 3],
             "components": [{"type": "xpBarScaler", "fields": {"xp": 12345, "arrowObject": "arrow"}}]},
            {"id": "arrow", "name": "Arrow", "position": [1, 2, 7]}]})") +
                                 (campaignLevel ? R"(, {"id": "graph", "name": "___SceneGraph"})" : "") + "]}";
        std::vector<LoadIssue> issues;
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // load is recorded and the test runs on.
        EXPECT_TRUE(loadSceneText(world, text, "inline", issues));
        for (const LoadIssue& issue : issues) ADD_FAILURE() << issue.text();
    }
    void runFrames(int count) {
        for (int i = 0; i < count; ++i) world.runFrame(frameSeconds);
    }
    Entity& bar() { return *world.findByFileId("bar"); }
    Entity& arrow() { return *world.findByFileId("arrow"); }
    float xp() { return bar().get<xpBarScaler>()->xp; }

    // The order of these members matters. The world is built from the assets and keeps a pointer
    // to prefs, and members are destroyed in reverse, so both outlive it.
    Assets assets;
    MemoryPreferenceStore prefs;
    World world;
};

TEST(ExperienceBar, ShapeFollowsTheStoredExperienceUpToTheTopRank) {
    struct BarCase {
        int32_t experience;
        float length, centre, arrow;
    };
    // Length is experience / 2000, the bar's centre experience / 4650 - 4.3 and the arrow
    // experience / 2450 - 4.3, each with an upper stop. For 30000 the length stays at 10, the
    // centre at 0 and the arrow at 3.9 instead of about 7.94.
    const BarCase cases[] = {
        {0, 0, -4.3f, -4.3f},
        {4650, 2.325f, -3.3f, 4650.0f / 2450 - 4.3f},
        {10000, 5, 10000.0f / 4650 - 4.3f, 10000.0f / 2450 - 4.3f},
        {20000, 10, 0, 20000.0f / 2450 - 4.3f},
        {30000, 10, 0, 3.9f},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.experience);
        BarScene s(c.experience, false);
        s.runFrames(1);
        EXPECT_EQ(s.xp(), static_cast<float>(c.experience));
        EXPECT_NEAR(s.bar().localScale().z, c.length, 1e-4);
        EXPECT_NEAR(s.bar().localPosition().z, c.centre, 1e-4);
        EXPECT_NEAR(s.arrow().localPosition().z, c.arrow, 1e-4);
        // Only the z axis moves.
        EXPECT_EQ(s.bar().localScale().x, 0.4f);
        EXPECT_EQ(s.bar().localScale().y, 0.001f);
        EXPECT_EQ(s.bar().localPosition().x, 0.5f);
        EXPECT_EQ(s.bar().localPosition().y, 0.25f);
        EXPECT_EQ(s.arrow().localPosition().x, 1.0f);
        EXPECT_EQ(s.arrow().localPosition().y, 2.0f);
    }
}

TEST(ExperienceBar, ReadsTheNewTotalHalfASecondAfterACampaignMatchIsDecided) {
    BarScene s(1000, true);
    s.runFrames(1);
    EXPECT_EQ(s.xp(), 1000);
    s.prefs.setInt("userExperience", 5000);
    gameManager::GameIsFinished = true;
    // The new total must not be read yet at 0.45 s. Six more frames make 0.55 s, so the two checks
    // close in on the half second from both sides.
    s.runFrames(27);  // 0.45 s
    EXPECT_EQ(s.xp(), 1000);
    s.runFrames(6);
    EXPECT_EQ(s.xp(), 5000);
    EXPECT_NEAR(s.bar().localScale().z, 2.5f, 1e-4);
    // The reads started before the first one landed end within another half second; then no more come.
    s.runFrames(40);
    // Another change to the store, made once the pending reads are over. A bar that still polled
    // would pick up 9000 within the next second.
    s.prefs.setInt("userExperience", 9000);
    s.runFrames(60);
    EXPECT_EQ(s.xp(), 5000);
    gameManager::GameIsFinished = false;
}

TEST(ExperienceBar, OutsideACampaignLevelReadsOnlyWhenSwitchedOn) {
    BarScene s(1000, false);
    s.runFrames(1);
    s.prefs.setInt("userExperience", 5000);
    gameManager::GameIsFinished = true;
    // 90 frames are 1.5 s, three times the delay a campaign level needs, so the old value means
    // that no read came rather than a late one.
    s.runFrames(90);
    EXPECT_EQ(s.xp(), 1000);
    gameManager::GameIsFinished = false;
}

}  // namespace
}  // namespace crown
