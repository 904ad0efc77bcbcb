// What the scene checker holds battle levels and soldiers to: a wave spawner that can spawn, the parts every
// soldier finds on itself, and the generated ground.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "battleground/battleChecks.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/world.h"
#include "platform/scene/assets.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"

namespace crown {
namespace {

// The path is built by dropping the last component of CROWN_SOURCE_ASSETS, so that constant must
// not end in a slash, or only the slash would be dropped. Templates named in the levels below,
// such as "waves/raider", are looked up under this folder and not in the game's own assets.
std::string fixtureRoot() {
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/battleground").string();
}

// Each issue starts on its own line, so the text can follow an assertion message directly. No
// issues give an empty string.
std::string describe(const std::vector<LoadIssue>& issues) {
    std::string all;
    for (const LoadIssue& i : issues) all += "\n  " + i.text();
    return all;
}

// Loads without waking anything, as the checker does, and runs the component checks and the entity rules.
std::vector<LoadIssue> checkLevel(const std::string& entities) {
    // Has to come before the load, which turns type names such as "EnemySpawner" into components.
    // It runs again for each level checked.
    registerGameComponents();
    Assets assets(fixtureRoot());
    World world(assets);
    std::vector<LoadIssue> issues;
    // EXPECT and not ASSERT, because an ASSERT returns without a value and so cannot stand in a
    // function that returns one.
    EXPECT_TRUE(loadSceneText(world, R"({"entities": [)" + entities + "]}", "level.json", issues, {.wake = false}));
    // A load issue means that the test's own JSON is wrong. It fails the test here and is then
    // cleared, so the returned list holds nothing but the checker's findings.
    for (const LoadIssue& issue : issues) ADD_FAILURE() << "load: " << issue.text();
    issues.clear();
    runComponentChecks(world, "level.json", issues);
    runEntityRules(world, "level.json", issues);
    return issues;
}

// Takes the bare members of the fields object, without braces. The name and id together give the
// label "Waves (w)" that the cases expect.
std::string spawner(const std::string& fields) {
    return R"({"id": "w", "name": "Waves", "components": [{"type": "EnemySpawner", "fields": {)" + fields + "}}]}";
}

const std::string points =
    R"({"name": "A", "tag": "Enemy spawn position"}, {"name": "B", "tag": "Enemy spawn position"})";
const std::string goodWaves = R"("enemies": ["waves/raider"], "startEnemyCount": 3, "extraEnemiesPerWave": 2)";

// One broken level and the single issue it must raise. The reason is matched by a part of its
// text, so the rest of the wording may change.
struct RuleCase {
    const char* what;
    std::string entities;
    const char* entity;
    const char* component;
    const char* field;
    const char* reasonPart;
};

// Exactly one issue is allowed, so a rule that reports the same fault twice fails too. The ASSERT
// leaves this function before issues[0] is read from an empty list, but the caller's loop still
// goes on to its next case.
void expectOnly(const RuleCase& c, const std::vector<LoadIssue>& issues) {
    ASSERT_EQ(issues.size(), 1u) << describe(issues);
    EXPECT_EQ(issues[0].file, "level.json");
    EXPECT_EQ(issues[0].entity, c.entity);
    EXPECT_EQ(issues[0].component, c.component);
    EXPECT_EQ(issues[0].field, c.field);
    EXPECT_NE(issues[0].reason.find(c.reasonPart), std::string::npos) << issues[0].reason;
}

TEST(BattleChecks, ASpawnerThatCannotSpawnIsAnError) {
    // Each level has one fault and is otherwise sound; a second fault would break the count in
    // expectOnly. List entries are numbered from zero, so the null after "waves/raider" is
    // "enemies[1]".
    const RuleCase cases[] = {
        {"no templates", spawner(R"("startEnemyCount": 3)") + ", " + points, "Waves (w)", "EnemySpawner", "enemies",
         "at least one enemy template"},
        {"an empty template entry",
         spawner(R"("enemies": ["waves/raider", null], "startEnemyCount": 3)") + ", " + points, "Waves (w)",
         "EnemySpawner", "enemies[1]", "is empty"},
        {"no spawn points", spawner(goodWaves), "Waves (w)", "EnemySpawner", "spawnObjects",
         "no entity tagged \"Enemy spawn position\""},
        {"a spawn point with the wrong tag", spawner(goodWaves) + R"(, {"name": "A", "tag": "Enemy spawn"})",
         "Waves (w)", "EnemySpawner", "spawnObjects", "no entity tagged"},
        {"waves that never hold a soldier",
         spawner(R"("enemies": ["waves/raider"], "startEnemyCount": 0, "extraEnemiesPerWave": -1)") + ", " + points,
         "Waves (w)", "EnemySpawner", "startEnemyCount", "no wave ever has a soldier"},
        {"a template of the player's side",
         spawner(R"("enemies": ["waves/raider", "waves/guard"], "startEnemyCount": 3)") + ", " + points, "Waves (w)",
         "EnemySpawner", "enemies[1]", "is tagged \"Knight\""},
        {"a template that is no soldier",
         spawner(R"("enemies": ["waves/grunt"], "startEnemyCount": 3)") + ", " + points, "Waves (w)", "EnemySpawner",
         "enemies[0]", "is no soldier"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        expectOnly(c, checkLevel(c.entities));
    }
}

TEST(BattleChecks, ASpawnerWithTemplatesAndPointsPasses) {
    EXPECT_TRUE(checkLevel(spawner(goodWaves) + ", " + points).empty());
    // Waves that start empty but grow are a level's choice.
    EXPECT_TRUE(checkLevel(spawner(R"("enemies": ["waves/raider"], "startEnemyCount": -2, "extraEnemiesPerWave": 1)") +
                           ", " + points)
                    .empty());
}

// A soldier written inline; each part can be left out or misnamed.
struct SoldierShape {
    // The defaults describe a complete soldier, so a case names just the part it spoils. A
    // misnamed child is still in the tree, which shows that the lookup goes by name and not by
    // position.
    bool agent = true;
    const char* health = "Health";
    const char* bar = "Healthbar";
    bool slider = true;
    const char* selected = "selected object";
};

// The bar is nested inside the health child, while the selection ring is that child's sibling.
// Renaming "Health" to "Life" therefore puts the bar out of reach as well.
std::string soldier(const SoldierShape& s) {
    std::string components = R"([{"type": "Character", "fields": {"attackTag": "Enemy"}})";
    if (s.agent) components += R"(, {"type": "NavMeshAgent"})";
    components += "]";
    std::string bar = R"({"name": ")" + std::string(s.bar) + R"(")" +
                      (s.slider ? R"(, "components": [{"type": "UiSlider"}])" : "") + "}";
    return R"({"id": "k", "name": "Knight", "tag": "Knight", "components": )" + components +
           R"(, "children": [{"name": ")" + s.health + R"(", "children": [)" + bar + R"(]}, {"name": ")" + s.selected +
           R"("}]})";
}

// A missing "Health" must give one issue and not a second one for the bar inside it. That is why
// the last check, with agent, health and ring all spoiled, counts three and not four.
TEST(BattleChecks, ASoldierWithoutItsAgentHealthBarOrSelectionRingIsAnError) {
    const RuleCase cases[] = {
        {"no agent", soldier({.agent = false}), "Knight (k)", "Character", "agent", "NavMeshAgent"},
        {"no Health", soldier({.health = "Life"}), "Knight (k)", "Character", "health", "child \"Health\""},
        {"no Healthbar", soldier({.bar = "Bar"}), "Knight (k)", "Character", "healthbar", "child \"Healthbar\""},
        {"a Healthbar that is no slider", soldier({.slider = false}), "Knight (k)", "Character", "healthbar",
         "no UiSlider"},
        {"no selected object", soldier({.selected = "selection"}), "Knight (k)", "Character", "selectedObject",
         "\"selected object\""},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        expectOnly(c, checkLevel(c.entities));
    }
    EXPECT_TRUE(checkLevel(soldier({})).empty());
    // Every missing part is its own problem.
    EXPECT_EQ(checkLevel(soldier({.agent = false, .health = "Life", .selected = "x"})).size(), 3u);
}

TEST(BattleChecks, GeneratedGroundNeedsAColliderAndSaneSizes) {
    // Fields left out keep the component's defaults. The case without a collider passes no fields
    // and expects one issue, so those defaults must themselves satisfy the size rules.
    auto ground = [](const std::string& fields, bool collider) {
        return R"({"id": "g", "name": "Ground", "tag": "Battle ground", "components": [{"type": "GroundMesh", )"
               R"("fields": {)" +
               fields + "}}" + (collider ? R"(, {"type": "MeshCollider"})" : "") + "]}";
    };
    // The missing collider concerns the whole component, so its field name is empty. The others
    // name the field at fault, and [40, 0] shows that one flat side is enough to fail.
    const RuleCase cases[] = {
        {"no collider", ground("", false), "Ground (g)", "GroundMesh", "", "needs a MeshCollider"},
        {"no cells", ground(R"("cells": 0)", true), "Ground (g)", "GroundMesh", "cells", "is 0"},
        {"too many cells", ground(R"("cells": 5000)", true), "Ground (g)", "GroundMesh", "cells", "is 5000"},
        {"flat size", ground(R"("size": [40, 0])", true), "Ground (g)", "GroundMesh", "size", "above 0"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        expectOnly(c, checkLevel(c.entities));
    }
    EXPECT_TRUE(checkLevel(ground(R"("cells": 20)", true)).empty());
}

}  // namespace
}  // namespace crown
