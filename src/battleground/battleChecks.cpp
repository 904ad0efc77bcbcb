#include "battleground/battleChecks.h"

#include <string>
#include <vector>

#include "battleground/enemySpawner.h"
#include "platform/core/componentClass.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/scene/assets.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"
#include "platform/ui/uiComponents.h"

using crown::CheckContext;
using crown::Entity;

namespace {

constexpr const char* soldierClass = "Character";

bool hasComponentNamed(const Entity& e, std::string_view className) {
    for (auto& c : e.components())
        if (!c->isDestroyed() && c->componentClass().name == className) return true;
    return false;
}

// By name, as the soldier finds its parts when it is created.
void checkSoldierParts(Entity& e, CheckContext& ctx) {
    if (!hasComponentNamed(e, soldierClass)) return;
    auto fail = [&](const char* field, const std::string& reason) { ctx.failAt(&e, soldierClass, field, reason); };
    if (!e.get<crown::NavMeshAgent>()) fail("agent", "a soldier needs a NavMeshAgent on its own entity to walk");
    Entity* health = e.findChild("Health");
    if (!health) {
        fail("health", "a soldier needs a child \"Health\" that holds its health bar");
    } else {
        Entity* bar = health->findChild("Healthbar");
        if (!bar)
            fail("healthbar", "the child \"Health\" needs a child \"Healthbar\" with a UiSlider");
        else if (!bar->get<crown::UiSlider>())
            fail("healthbar", "\"Health/Healthbar\" has no UiSlider to show the lives on");
    }
    if (!e.findChild("selected object"))
        fail("selectedObject", "a soldier needs a child \"selected object\" to show while it is selected");
}

// A wave brings the enemy's soldiers: a template of another side, or of no soldier, would fight for nobody.
void checkEnemyTemplate(const crown::TemplateRef& templ, const std::string& field, CheckContext& ctx) {
    const crown::TemplateAsset* asset = ctx.world.assets().findTemplate(templ.name);
    if (!asset) return;  // the loader has reported it already
    crown::World scratch(ctx.world.assets());
    Entity* root = crown::instantiateTemplate(scratch, *asset, {}, crown::Quat::identity(), nullptr, {.wake = false});
    if (!root) return;
    if (!hasComponentNamed(*root, soldierClass))
        ctx.fail(field, "template \"" + templ.name + "\" is no soldier: its root has no " + soldierClass);
    else if (root->tag() != "Enemy")
        ctx.fail(field, "template \"" + templ.name + "\" is tagged \"" + root->tag() +
                            "\"; the waves bring soldiers tagged \"Enemy\"");
}

}  // namespace

void checkEnemySpawner(EnemySpawner& spawner, CheckContext& ctx) {
    if (spawner.enemies.empty()) ctx.fail("enemies", "is empty; the spawner needs at least one enemy template");
    for (size_t i = 0; i < spawner.enemies.size(); ++i) {
        const std::string field = "enemies[" + std::to_string(i) + "]";
        if (spawner.enemies[i].empty())
            ctx.fail(field, "is empty; every entry must name an enemy template");
        else
            checkEnemyTemplate(spawner.enemies[i], field, ctx);
    }
    std::vector<Entity*> points = ctx.world.findAllWithTag(EnemySpawner::spawnPositionTag);
    if (points.empty())
        ctx.fail("spawnObjects", std::string("the level has no entity tagged \"") + EnemySpawner::spawnPositionTag +
                                     "\" to spawn the waves at");
    if (spawner.startEnemyCount <= 0 && spawner.extraEnemiesPerWave <= 0)
        ctx.fail("startEnemyCount", "is " + std::to_string(spawner.startEnemyCount) + " and extraEnemiesPerWave is " +
                                        std::to_string(spawner.extraEnemiesPerWave) + ": no wave ever has a soldier");
}

namespace crown {

void registerBattleChecks() {
    registerEntityRule("soldier parts", checkSoldierParts);
}

}  // namespace crown
