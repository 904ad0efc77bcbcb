// The player's side of a battle: the troop list and values a level sets, deployment, income, the bomb, the
// selection rectangle and the unit buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battleground/CharacterManager.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"
#include "soldierTestSupport.h"

namespace crown {
namespace {

using test::BattleWorld;

std::string issuesText(const std::vector<LoadIssue>& issues) {
    std::string out;
    for (auto& i : issues) out += i.text() + "\n";
    return out;
}

TEST(CharacterManagerFields, ALevelSetsTroopsAndValues) {
    BattleWorld b;
    const std::string text = R"({"entities": [{"id": "m", "name": "Manager", "components": [
        {"type": "CharacterManager", "fields": {
            "troops": [{"deployableTroops": "battleground/swordsman_player", "troopCosts": 100,
                        "buttonImage": "unit_swordsman"},
                       {"deployableTroops": "battleground/archer_player", "troopCosts": 150}],
            "rectangleStyle": {"color": [0, 1, 0, 1], "borderWidth": 3},
            "BombRange": 24, "bombLoadingSpeed": 0.1, "deselectKey": "Q", "dragPreviewSize": 90}}]}]})";
    std::vector<LoadIssue> issues;
    ASSERT_TRUE(loadSceneText(b.world, text, "inline", issues)) << issuesText(issues);
    const CharacterManager* m = b.world.find("Manager")->get<CharacterManager>();
    ASSERT_EQ(m->troops.size(), 2u);
    EXPECT_EQ(m->troops[0].deployableTroops.name, "battleground/swordsman_player");
    EXPECT_EQ(m->troops[0].troopCosts, 100);
    EXPECT_EQ(m->troops[0].buttonImage, "unit_swordsman");
    EXPECT_EQ(m->troops[1].troopCosts, 150);
    EXPECT_TRUE(m->troops[1].buttonImage.empty());
    EXPECT_EQ(m->rectangleStyle.color, Color(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(m->rectangleStyle.borderWidth, 3);
    EXPECT_FLOAT_EQ(m->BombRange, 24);
    EXPECT_FLOAT_EQ(m->bombLoadingSpeed, 0.1f);
    EXPECT_EQ(m->deselectKey, "Q");
    EXPECT_EQ(m->dragPreviewSize, 90);
}

TEST(CharacterManagerFields, TheCheckerRefusesUnknownKeysAndTroopsWithoutSoldiers) {
    BattleWorld b;
    const std::string text = R"({"entities": [{"id": "m", "name": "Manager", "components": [
        {"type": "CharacterManager", "fields": {"troops": [{"troopCosts": 100}], "deselectKey": "Hyper"}}]}]})";
    std::vector<LoadIssue> issues;
    ASSERT_TRUE(loadSceneText(b.world, text, "inline", issues)) << issuesText(issues);
    runComponentChecks(b.world, "inline", issues);
    ASSERT_EQ(issues.size(), 2u) << issuesText(issues);
    EXPECT_EQ(issues[0].field, "deselectKey");
    EXPECT_EQ(issues[1].field, "troops[0].deployableTroops");
}

}  // namespace
}  // namespace crown
