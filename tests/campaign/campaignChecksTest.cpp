// The level rules the scene checker enforces for bases and the base graph.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "campaignTestSupport.h"
#include "platform/core/componentClass.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"

namespace crown {
namespace {

using test::baseEntity;
using test::CampaignScene;
using test::pathEntity;
using test::sceneText;

// Loads without waking anything, as the checker does, and runs every component's level rules.
std::vector<LoadIssue> checkScene(const std::string& text) {
    // One issues list serves both phases. Problems found while loading become test failures here,
    // so the returned list holds only what the level rules reported.
    CampaignScene s;
    std::vector<LoadIssue> issues;
    // EXPECT is used because a fatal ASSERT cannot return from a function that has a result; the
    // rules still run on whatever was loaded.
    EXPECT_TRUE(loadSceneText(s.world, text, "inline", issues, {.wake = false}));
    for (const LoadIssue& issue : issues) ADD_FAILURE() << "load: " << issue.text();
    // Without this a load problem would also be counted as a rule violation, and expectOnlyIssue
    // would see one entry too many.
    issues.clear();
    CheckContext ctx(s.world, "inline", issues);
    for (auto& e : s.world.allEntities())
        for (auto& c : e->components()) {
            // A component class may come without level rules; its check is then empty and must not
            // be called.
            const ComponentClass& cls = c->componentClass();
            if (!cls.check) continue;
            // The context is shared by the whole walk, so entity and component have to be set
            // again before each check; otherwise a rule would run with the previous component's
            // place.
            ctx.entity = e.get();
            ctx.component = c.get();
            cls.check(*c, ctx);
        }
    return issues;
}

// One broken scene and the single problem it must cause. The field is empty when the problem
// concerns the component as a whole, and reasonPart needs to be only a piece of the message, so
// wording around it can change.
struct RuleCase {
    const char* what;
    std::string scene;
    const char* component;  // of the reported problem
    const char* field;
    const char* reasonPart;
};

// Requires exactly one issue, so a scene that trips a second rule fails as well. The size is a
// fatal check because issues[0] is read below; it leaves only this function, and the caller's loop
// goes on with the next case. The lambda that lists all issues runs only when the sizes differ.
void expectOnlyIssue(const RuleCase& c, const std::vector<LoadIssue>& issues) {
    ASSERT_EQ(issues.size(), 1u) << [&] {
        std::string all;
        for (auto& i : issues) all += "\n  " + i.text();
        return all;
    }();
    EXPECT_EQ(issues[0].component, c.component);
    EXPECT_EQ(issues[0].field, c.field);
    EXPECT_NE(issues[0].reason.find(c.reasonPart), std::string::npos) << issues[0].reason;
}

// The closing bracket is left off on purpose, so that a case can shorten or extend the list before
// closing it. Cutting at the last comma drops the sixth name and leaves five; appending one more
// name gives seven.
const std::string sixNeutral = R"(["base_neutral_ground_f1", "base_neutral_aerial_f1", "base_neutral_ground_f2",
                                   "base_neutral_aerial_f2", "base_neutral_ground_f3", "base_neutral_aerial_f3")";

// Each scene holds a single base with one bad field, so the one expected issue can come from that
// field alone. Values sit just outside the limits: 0 and 1000001 for capacity, 0 and 4 for
// fortification.
TEST(BaseChecks, MaterialsCapacityAndFortificationMustBeInRange) {
    const RuleCase cases[] = {
        {"five materials",
         sceneText({baseEntity("b", R"("neutralBaseMeterial": )" + sixNeutral.substr(0, sixNeutral.rfind(',')) + "]")}),
         "baseManager", "neutralBaseMeterial", "has 5 materials"},
        {"seven materials",
         sceneText({baseEntity("b", R"("enemyBaseMeterial": )" + sixNeutral + R"(, "base_enemy_ground_f1"])")}),
         "baseManager", "enemyBaseMeterial", "has 7 materials"},
        {"capacity 0", sceneText({baseEntity("b", R"("baseCapacity": 0)")}), "baseManager", "baseCapacity",
         "between 1 and 1000000"},
        {"capacity too big", sceneText({baseEntity("b", R"("baseCapacity": 1000001)")}), "baseManager", "baseCapacity",
         "1000001"},
        {"fortification 0", sceneText({baseEntity("b", R"("baseFortification": 0)")}), "baseManager",
         "baseFortification", "1, 2 or 3"},
        {"fortification 4", sceneText({baseEntity("b", R"("baseFortification": 4)")}), "baseManager",
         "baseFortification", "is 4"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        expectOnlyIssue(c, checkScene(c.scene));
    }
}

// The counterpart of the failing cases: 1 and 1000000 for capacity and 1 and 3 for fortification
// are still allowed, which shows that both ends of each range are inclusive.
TEST(BaseChecks, BaseAtTheEdgesOfTheRangesPasses) {
    EXPECT_TRUE(checkScene(sceneText({baseEntity("b", R"("baseCapacity": 1, "baseFortification": 3)"),
                                      baseEntity("c", R"("baseCapacity": 1000000, "baseFortification": 1)")}))
                    .empty());
}

// Goes first into the graph scenes that need a correctly named registry. The last case below
// writes the same component under another name to break only the naming rule.
const std::string registry = R"({"id": "graph", "name": "___SceneGraph", "components": [{"type": "sceneGraph"}]})";

// A problem is reported on the component that holds the bad value: reach and path references on
// baseManager, the ends and waypoints of a road on pathManager.
TEST(GraphChecks, EveryGraphRuleNamesWhatIsBroken) {
    // Indexes in field names count from zero. With nodesInReach [2, 3] and a second base whose
    // nodeID is 2, only the 3 is unmatched, hence nodesInReach[1]. In the path cases the other end
    // is kept right, so only one end is at fault: the road from 2 to 2 starts wrongly for base 1
    // but ends on an existing base.
    const RuleCase cases[] = {
        {"duplicate node id",
         sceneText({registry, baseEntity("a", R"("nodeID": 1)"), baseEntity("b", R"("nodeID": 1)")}), "baseManager",
         "nodeID", "already used"},
        {"reach to no base",
         sceneText(
             {registry, baseEntity("a", R"("nodeID": 1, "nodesInReach": [2, 3])"), baseEntity("b", R"("nodeID": 2)")}),
         "baseManager", "nodesInReach[1]", "names no base"},
        {"path without pathManager",
         sceneText({registry, baseEntity("a", R"("nodeID": 1, "pathsToNodesInReach": ["p"])"),
                    R"({"id": "p", "children": [{"name": "wp0"}]})"}),
         "baseManager", "pathsToNodesInReach[0]", "has no pathManager"},
        {"empty path reference",
         sceneText({registry, baseEntity("a", R"("nodeID": 1, "pathsToNodesInReach": [null])")}), "baseManager",
         "pathsToNodesInReach[0]", "empty"},
        {"path without waypoints",
         sceneText({registry, baseEntity("a", R"("nodeID": 1, "nodesInReach": [2], "pathsToNodesInReach": ["p"])"),
                    baseEntity("b", R"("nodeID": 2)"), pathEntity("p", 1, 2, 0)}),
         "pathManager", "", "no waypoint"},
        {"path starting elsewhere",
         sceneText({registry, baseEntity("a", R"("nodeID": 1, "nodesInReach": [2], "pathsToNodesInReach": ["p"])"),
                    baseEntity("b", R"("nodeID": 2)"), pathEntity("p", 2, 2)}),
         "pathManager", "fromNodeID", "whose nodeID is 1"},
        {"path ending nowhere",
         sceneText({registry, baseEntity("a", R"("nodeID": 1, "nodesInReach": [2], "pathsToNodesInReach": ["p"])"),
                    baseEntity("b", R"("nodeID": 2)"), pathEntity("p", 1, 8)}),
         "pathManager", "toNodeID", "node id 8 names no base"},
        {"base without baseManager", sceneText({registry, R"({"id": "x", "name": "NotABase", "tag": "Base"})"}),
         "baseManager", "", "no baseManager"},
        {"registry misnamed",
         sceneText({R"({"id": "graph", "name": "Graph", "components": [{"type": "sceneGraph"}]})"}), "sceneGraph", "",
         "___SceneGraph"},
    };
    // In the case of the base without baseManager, the tagged entity has no components, so no
    // check runs for it directly. The report has to come from the registry's own check, although
    // it names baseManager as the component.
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        expectOnlyIssue(c, checkScene(c.scene));
    }
}

// Node 5 names no base, the same mistake that fails for the base in the graph cases above; here
// baseAppliance is aerial and the scene must pass.
TEST(GraphChecks, AerialReachIsNotCheckedAsItIsReplacedOnTheFirstTick) {
    EXPECT_TRUE(checkScene(sceneText({registry, baseEntity("a", R"("baseAppliance": "aerial", "nodeID": 1,
                                                                     "nodesInReach": [5])")}))
                    .empty());
}

// This scene only supplies the asset path. The level is read as text because checkScene takes text
// and builds a world of its own.
TEST(GraphChecks, DemoLevelPassesEveryRule) {
    CampaignScene s;
    std::string path = s.assets.scenePath("campaign_demo");
    std::string text;
    {
        std::ifstream in(path);
        // Stops here if the level cannot be opened; otherwise an empty text would go to the loader
        // and hide the real cause.
        ASSERT_TRUE(in) << path;
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    for (const LoadIssue& issue : checkScene(text)) ADD_FAILURE() << issue.text();
}

}  // namespace
}  // namespace crown
