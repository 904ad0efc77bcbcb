// The base registry and the graph rules: node lookup, directional reach, highlighting, aerial reach, paths.
#include <gtest/gtest.h>

#include <vector>

#include "campaign/baseManager.h"
#include "campaign/sceneGraph.h"
#include "campaignTestSupport.h"
#include "platform/log/log.h"

namespace crown {
namespace {

using test::baseEntity;
using test::CampaignScene;
using test::pathEntity;
using test::sceneText;

// Builds small levels of bases and checks the shared registry and the lookups that read it: node
// id to base, reach from one base to another, highlighting and debug output. The registry is
// static, so it describes the level loaded last. Aerial bases compute their reach on the first
// frame, and tests that depend on it run a frame first. The second fixture needs no registry,
// because path lookup reads the list held by the starting base.
const std::string registry = R"({"id": "graph", "name": "___SceneGraph", "components": [{"type": "sceneGraph"}]})";

// Node 2 reaches 3 but not the other way; 3 names a node that does not exist.
class SceneGraph : public testing::Test {
protected:
    // The 9 given to aerial base a names no node. It is a marker that shows whether the authored
    // reach is still in place or has been computed.
    void SetUp() override {
        s.load(sceneText({
            registry,  // before the bases: the registry is filled once every entity of the level exists
            baseEntity("a",
                       R"("baseAlliance": "captured", "baseAppliance": "aerial", "nodeID": 1, "nodesInReach": [9])"),
            baseEntity("g2", R"("baseAlliance": "enemy", "nodeID": 2, "nodesInReach": [3])"),
            baseEntity("g3", R"("baseAlliance": "neutral", "nodeID": 3, "nodesInReach": [4, 99])"),
            baseEntity("c", R"("baseAlliance": "outlander", "baseAppliance": "aerial", "nodeID": 4)"),
        }));
    }

    Entity* e(const char* id) { return &s.entity(id); }

    CampaignScene s;
};

TEST_F(SceneGraph, ListsEveryBaseInTheOrderTheWorldReturnsThem) {
    std::vector<Entity*> expected = {e("a"), e("g2"), e("g3"), e("c")};
    ASSERT_EQ(sceneGraph::basesInTheScene.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(sceneGraph::basesInTheScene[i].get(), expected[i]) << i;

    // Loaded while the first scene is still alive, so the single entry must come from refilling
    // the registry and not from the old bases having been destroyed.
    CampaignScene next;
    next.load(sceneText({registry, baseEntity("only", R"("nodeID": 7)")}));
    ASSERT_EQ(sceneGraph::basesInTheScene.size(), 1u) << "a new level's registry starts afresh";
    EXPECT_EQ(sceneGraph::basesInTheScene[0].get(), &next.entity("only"));
}

TEST_F(SceneGraph, FindObjectFromNodeIdGivesTheBaseOrNone) {
    struct Case {
        int nodeId;
        const char* id;
    };
    // 42 and 0 belong to no base and give nullptr. The first element spells out Case so that the
    // list's type can be deduced for the rest.
    for (Case c : {Case{1, "a"}, {2, "g2"}, {3, "g3"}, {4, "c"}, {42, nullptr}, {0, nullptr}}) {
        SCOPED_TRACE(c.nodeId);
        EXPECT_EQ(sceneGraph::findObjectFromNodeID(c.nodeId), c.id ? e(c.id) : nullptr);
    }
}

TEST(SceneGraphDuplicates, FindObjectFromNodeIdLastMatchWins) {
    CampaignScene s;
    s.load(sceneText({registry, baseEntity("first", R"("nodeID": 5)"), baseEntity("other", R"("nodeID": 6)"),
                      baseEntity("last", R"("nodeID": 5)")}));
    // The search runs on after a match: nodes 5, 6, 5 give the third base, not the first.
    EXPECT_EQ(sceneGraph::findObjectFromNodeID(5), &s.entity("last"));
}

TEST_F(SceneGraph, AerialBaseReachesEveryOtherBaseOnItsFirstTick) {
    EXPECT_EQ(s.base("a").nodesInReach, std::vector<int32_t>{9}) << "authored until the first tick";
    s.runFrames(1);
    // The computed list replaces the authored 9 instead of adding to it, leaves out the base's own
    // node, and follows registry order.
    EXPECT_EQ(s.base("a").nodesInReach, (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(s.base("c").nodesInReach, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(s.base("g2").nodesInReach, std::vector<int32_t>{3}) << "ground reach is authored";
    EXPECT_EQ(s.base("g3").nodesInReach, (std::vector<int32_t>{4, 99}));
    // A hand-written list that survives another frame proves the computation is not repeated.
    s.base("a").nodesInReach = {2};
    s.runFrames(1);
    EXPECT_EQ(s.base("a").nodesInReach, std::vector<int32_t>{2}) << "only the first tick computes it";
}

TEST_F(SceneGraph, ReachIsDirectionalAndReadsOnlyTheSendersList) {
    // Without this frame a would still hold its authored 9, and the rows that send from a or c
    // would fail.
    s.runFrames(1);
    struct Case {
        const char* receiver;
        const char* sender;
        bool reachable;
    };
    // Receiver first, then sender. g2 lists 3, so it reaches g3, but g3 lists 4 and 99 and cannot
    // send back. a reaches the others and not itself.
    const Case cases[] = {
        {"g3", "g2", true}, {"g2", "g3", false}, {"c", "g3", true}, {"a", "g3", false},
        {"g2", "a", true},  {"c", "a", true},    {"a", "a", false}, {"a", "c", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sender << " -> " << c.receiver);
        EXPECT_EQ(sceneGraph::checkPathBetweenBases(e(c.receiver), e(c.sender)), c.reachable);
    }
    EXPECT_FALSE(sceneGraph::checkPathBetweenBases(nullptr, e("g2")));
    EXPECT_FALSE(sceneGraph::checkPathBetweenBases(e("g3"), nullptr));
    // An entity without a base component gives false, as a null one does.
    EXPECT_FALSE(sceneGraph::checkPathBetweenBases(e("g3"), e("graph"))) << "not a base";
}

TEST_F(SceneGraph, HighlightNeighboursMarksTheReachAndClearsNothing) {
    s.base("g2").isHighlighted = true;
    // Node 4 is c, which gets the mark; 99 finds no base and is passed over. The sender itself
    // stays unmarked.
    sceneGraph::highlightNeighbours(e("g3"));  // reach 4 and the unknown 99
    EXPECT_TRUE(s.base("c").isHighlighted);
    EXPECT_TRUE(s.base("g2").isHighlighted) << "earlier highlights stay";
    EXPECT_FALSE(s.base("a").isHighlighted);
    EXPECT_FALSE(s.base("g3").isHighlighted);
    // Passes if the call simply returns.
    sceneGraph::highlightNeighbours(nullptr);
}

TEST_F(SceneGraph, DebugBasesLogsEveryBaseNameInOrder) {
    // Started after the level has loaded, so the count of four sees nothing from loading.
    LogCapture log;
    sceneGraph::debugBases();
    ASSERT_EQ(log.lines.size(), 4u);
    const char* ids[] = {"a", "g2", "g3", "c"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(log.lines[i], e(ids[i])->name());
}

// ---- Path lookup ----------------------------------------------------------------------------------------

class PathLookup : public testing::Test {
protected:
    // Two paths lead from 1 to 2, which tests the tie. pWrongStart also ends at 2 and stands last
    // in the list, so a lookup that compared only the end would return it.
    void SetUp() override {
        s.load(sceneText({
            baseEntity("from", R"("nodeID": 1, "nodesInReach": [2, 3],
                                  "pathsToNodesInReach": ["pA", "pB", "pC", "pWrongStart"])"),
            baseEntity("to2", R"("nodeID": 2)"),
            baseEntity("to3", R"("nodeID": 3)"),
            baseEntity("to4", R"("nodeID": 4)"),
            pathEntity("pA", 1, 2),
            pathEntity("pB", 1, 3),
            pathEntity("pC", 1, 2),
            pathEntity("pWrongStart", 5, 2),
        }));
    }
    CampaignScene s;
};

TEST_F(PathLookup, LastMatchingPathWinsAndNoMatchGivesNone) {
    struct Case {
        const char* end;
        const char* path;
    };
    baseManager& from = s.base("from");
    for (Case c : {Case{"to2", "pC"}, {"to3", "pB"}, {"to4", nullptr}, {"from", nullptr}}) {
        SCOPED_TRACE(c.end);
        // The end comes first and the start second. For to2 both pA and pC fit and the later pC is
        // returned; to4 has no path, and neither does a base to itself.
        EXPECT_EQ(from.getPath(&s.entity(c.end), &s.entity("from")), c.path ? &s.entity(c.path) : nullptr);
    }
    // A null end or start gives no path instead of failing.
    EXPECT_EQ(from.getPath(nullptr, &s.entity("from")), nullptr);
    EXPECT_EQ(from.getPath(&s.entity("to2"), nullptr), nullptr);
}

}  // namespace
}  // namespace crown
