/*
 * Looks for what would keep a battle from working and reports each finding through the
 * CheckContext, mostly going on after a failure so that one pass shows as much as it can.
 * checkSoldierParts runs as an entity rule; checkEnemySpawner judges a spawner and its templates,
 * and goes on to checkBattleLevel when the world also holds a Manager. The level check covers the
 * managers, the ground, the walk area and both castles, and turns to the named parts of the match
 * screen only when a screen-space canvas exists. Templates are built in a world of their own,
 * apart from the level being checked.
 */
#include "battleground/battleChecks.h"

#include <string>
#include <vector>

#include "battleground/Castle.h"
#include "battleground/CharacterManager.h"
#include "battleground/Manager.h"
#include "battleground/WalkArea.h"
#include "battleground/enemySpawner.h"
#include "platform/core/componentClass.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/assets.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"
#include "platform/ui/uiComponents.h"

using crown::CheckContext;
using crown::Entity;

namespace {

constexpr const char* soldierClass = "Character";

// Compares the class name exactly and passes over destroyed components, so a part already taken
// off an entity does not count.
bool hasComponentNamed(const Entity& e, std::string_view className) {
    for (auto& c : e.components())
        if (!c->isDestroyed() && c->componentClass().name == className) return true;
    return false;
}

// By name, as the soldier finds its parts when it is created.
void checkSoldierParts(Entity& e, CheckContext& ctx) {
    // Entities that are no soldiers pass at once; the rule has nothing to say about them.
    if (!hasComponentNamed(e, soldierClass)) return;
    auto fail = [&](const char* field, const std::string& reason) { ctx.failAt(&e, soldierClass, field, reason); };
    if (!e.get<crown::NavMeshAgent>()) fail("agent", "a soldier needs a NavMeshAgent on its own entity to walk");
    Entity* health = e.findChild("Health");
    // The bar is looked for only below an existing "Health", so a missing "Health" gives one
    // report and not a second one about its bar.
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
    // The template is built in a scratch world so that its entities never show up in the level's
    // searches by name or tag, where an extra soldier or "Manager" would change the results. The
    // scratch world ends with this function, and root with it, so no pointer into it may be kept.
    crown::World scratch(ctx.world.assets());
    Entity* root = crown::instantiateTemplate(scratch, *asset, {}, crown::Quat::identity(), nullptr, {.wake = false});
    if (!root) return;
    // The tag is looked at only when the root is a soldier, so a template gets one of the two
    // reports at most.
    if (!hasComponentNamed(*root, soldierClass))
        ctx.fail(field, "template \"" + templ.name + "\" is no soldier: its root has no " + soldierClass);
    else if (root->tag() != "Enemy")
        ctx.fail(field, "template \"" + templ.name + "\" is tagged \"" + root->tag() +
                            "\"; the waves bring soldiers tagged \"Enemy\"");
}

// What the match screen must hold: the names the managers look up, and the widget each is used through.
enum class Widget { any, text, image, button, group, slider, spot, camera };

struct NamedPart {
    const char* name;
    Widget widget;
};

// Each name must match an entity's name exactly, case and spaces included. Widget::any asks only
// that the entity exists and is shown; the other values also ask for a component on that same
// entity, not on a child. A new Widget value needs a case in both widgetWord and hasWidget.
constexpr NamedPart matchScreenParts[] = {
    {"Start panel", Widget::group},
    {"Mission", Widget::any},
    {"Mission text", Widget::text},
    {"Game over panel", Widget::any},
    {"Victory panel", Widget::any},
    {"Game panel", Widget::any},
    {"Character panel", Widget::any},
    {"Show/hide units", Widget::button},
    {"Show/hide minimap", Widget::button},
    {"Amount of units label", Widget::text},
    {"Player castle strength text", Widget::text},
    {"Enemy castle strength text", Widget::text},
    {"Player castle strength bar", Widget::image},
    {"Enemy castle strength bar", Widget::image},
    {"Character selection button", Widget::button},
    {"Character buttons", Widget::any},
    {"gold text", Widget::text},
    {"added gold text", Widget::any},
    {"gold warning", Widget::any},
    {"Loading bar", Widget::image},
    {"Bomb button", Widget::button},
    {"Bomb range", Widget::spot},
    {"target", Widget::any},
    {"Minimap camera", Widget::camera},
};

const char* widgetWord(Widget w) {
    switch (w) {
        case Widget::text:
            return "a UiText";
        case Widget::image:
            return "a UiImage";
        case Widget::button:
            return "a UiButton";
        case Widget::group:
            return "a UiCanvasGroup";
        case Widget::slider:
            return "a UiSlider";
        case Widget::spot:
            return "a SpotLight";
        case Widget::camera:
            return "a Camera";
        case Widget::any:
            break;
    }
    // Reached for Widget::any, whose empty word never gets into a report because hasWidget accepts
    // any entity for it.
    return "";
}

bool hasWidget(const Entity& e, Widget w) {
    switch (w) {
        case Widget::text:
            return e.get<crown::UiText>() != nullptr;
        case Widget::image:
            return e.get<crown::UiImage>() != nullptr;
        case Widget::button:
            return e.get<crown::UiButton>() != nullptr;
        case Widget::group:
            return e.get<crown::UiCanvasGroup>() != nullptr;
        case Widget::slider:
            return e.get<crown::UiSlider>() != nullptr;
        case Widget::spot:
            return e.get<crown::SpotLight>() != nullptr;
        case Widget::camera:
            return e.get<crown::Camera>() != nullptr;
        case Widget::any:
            break;
    }
    // Widget::any asks for no component, so every entity passes.
    return true;
}

// Every entity, shown or hidden: the panels wait hidden until the match shows them, and the checker wakes
// nothing, so a search that sees active entities only would miss them.
std::vector<Entity*> allNamed(const crown::World& world, std::string_view name) {
    std::vector<Entity*> out;
    for (const auto& e : world.allEntities())
        if (!e->isDestroyed() && e->name() == name) out.push_back(e.get());
    return out;
}

bool hasCollider(const Entity& e) {
    // The cast accepts every kind of collider derived from crown::Collider, so a new shape needs
    // no change here.
    for (auto& c : e.components())
        if (!c->isDestroyed() && dynamic_cast<const crown::Collider*>(c.get())) return true;
    return false;
}

// Decides whether the level is held to the match screen rules. Only a canvas in screen space
// counts; a level whose canvases all use other render modes is checked without them.
bool hasScreenCanvas(const crown::World& world) {
    for (const auto& e : world.allEntities())
        if (const crown::Canvas* c = e->isDestroyed() ? nullptr : e->get<crown::Canvas>();
            c && c->renderMode == crown::CanvasRenderMode::screenSpace)
            return true;
    return false;
}

}  // namespace

void checkBattleLevel(CheckContext& ctx) {
    const crown::World& world = ctx.world;
    auto levelFail = [&](const std::string& field, const std::string& reason) {
        ctx.failAt(ctx.entity, "battle level", field, reason);
    };
    std::vector<Entity*> managers = allNamed(world, "Manager");
    // None and several are both failures: with none, the loop below has nothing to look at and
    // this is the only report on the managers; with two, each is checked for its components as
    // well.
    if (managers.size() != 1)
        levelFail("Manager", "the level has " + std::to_string(managers.size()) +
                                 " entities named \"Manager\"; the match is run by exactly one");
    for (Entity* m : managers) {
        if (!m->get<Manager>()) ctx.failAt(m, "Manager", "", "the entity \"Manager\" carries no Manager");
        if (!m->get<CharacterManager>())
            ctx.failAt(m, "CharacterManager", "", "the entity \"Manager\" carries no CharacterManager");
    }
    bool ground = false;
    // The tag is the navigation system's own constant, so this check follows if that tag changes.
    // One tagged entity with a collider is enough.
    for (Entity* g : world.findAllWithTag(crown::NavigationSystem::groundTag))
        if (hasCollider(*g)) ground = true;
    if (!ground)
        levelFail("ground", std::string("no entity tagged \"") + std::string(crown::NavigationSystem::groundTag) +
                                "\" has a collider to walk and deploy on");
    bool walkArea = false;
    for (const auto& e : world.allEntities())
        if (!e->isDestroyed() && e->get<WalkArea>()) walkArea = true;
    if (!walkArea) levelFail("walkArea", "the level has no WalkArea for idle soldiers to roam in");

    // Worked out before the castles, since the gate is asked for only on a level with a match
    // screen.
    const bool matchScreen = hasScreenCanvas(world);
    for (const char* side : {"Player Castle", "Enemy Castle"}) {
        int standing = 0;
        bool gate = false;
        for (Entity* part : world.findAllWithTag(side)) {
            const Castle* castle = part->get<Castle>();
            if (!castle) {
                ctx.failAt(part, "Castle", "", std::string("a part tagged \"") + side + "\" needs a Castle");
                // A part without a Castle has no lives to read, so it counts neither as standing
                // nor as the gate, and its collider is not looked at.
                continue;
            }
            // A part at zero lives or below is reported and not counted. A side with two parts at
            // 0 lives therefore gets two reports here and one more below for having nothing
            // standing.
            if (castle->lives > 0)
                ++standing;
            else
                ctx.failAt(part, "Castle", "lives", "is " + std::to_string(castle->lives) + "; a part starts standing");
            if (!hasCollider(*part))
                ctx.failAt(part, "Castle", "", "a castle part needs a collider to block the way and take taps");
            if (part->name() == "Castle gate") gate = true;
        }
        if (standing == 0) levelFail("castle", std::string("no standing part is tagged \"") + side + "\"");
        // With nothing standing the side has been reported just above, so the missing gate is not
        // added to it. The gate may be any part of that name that carries a Castle, even one
        // without lives.
        if (matchScreen && standing > 0 && !gate)
            levelFail("castle", std::string("no part tagged \"") + side + "\" is named \"Castle gate\"");
    }
    if (!matchScreen) return;
    for (const NamedPart& part : matchScreenParts) {
        std::vector<Entity*> found = allNamed(world, part.name);
        if (found.empty()) {
            levelFail("matchScreen", std::string("the match screen has no entity named \"") + part.name + "\"");
            // Without an entity there is nothing to test for being shown or for its widget, so the
            // next name follows.
            continue;
        }
        if (found.size() > 1)
            levelFail("matchScreen", std::to_string(found.size()) + " entities are named \"" + part.name +
                                         "\"; the managers would find only one of them");
        // When several entities share the name, this test and the widget test look at the first
        // one found only. Once the duplicates are gone, the one that stays may bring up new
        // reports.
        if (!found.front()->activeInHierarchy())
            ctx.failAt(found.front(), "battle level", "matchScreen",
                       std::string("\"") + part.name +
                           "\" is hidden in the level; it is looked up by name when the managers are created, "
                           "which finds shown entities, and hidden by them when it must wait");
        if (!hasWidget(*found.front(), part.widget))
            ctx.failAt(found.front(), "battle level", "matchScreen",
                       std::string("\"") + part.name + "\" needs " + widgetWord(part.widget));
    }
}

void checkEnemySpawner(EnemySpawner& spawner, CheckContext& ctx) {
    // An empty list is reported here and the loop is then skipped; the checks on spawn points and
    // wave sizes still run.
    if (spawner.enemies.empty()) ctx.fail("enemies", "is empty; the spawner needs at least one enemy template");
    for (size_t i = 0; i < spawner.enemies.size(); ++i) {
        const std::string field = "enemies[" + std::to_string(i) + "]";
        // The field carries the index, so the second entry is reported as "enemies[1]". An empty
        // entry stops here, as it has no name to look a template up by.
        if (spawner.enemies[i].empty())
            ctx.fail(field, "is empty; every entry must name an enemy template");
        else
            checkEnemyTemplate(spawner.enemies[i], field, ctx);
    }
    std::vector<Entity*> points = ctx.world.findAllWithTag(EnemySpawner::spawnPositionTag);
    if (points.empty())
        ctx.fail("spawnObjects", std::string("the level has no entity tagged \"") + EnemySpawner::spawnPositionTag +
                                     "\" to spawn the waves at");
    // Either number alone is enough to pass: 0 at the start with 2 more per wave brings soldiers
    // later, and 3 at the start with 0 more brings them from the beginning. Only when both are
    // zero or less is it a failure.
    if (spawner.startEnemyCount <= 0 && spawner.extraEnemiesPerWave <= 0)
        ctx.fail("startEnemyCount", "is " + std::to_string(spawner.startEnemyCount) + " and extraEnemiesPerWave is " +
                                        std::to_string(spawner.extraEnemiesPerWave) + ": no wave ever has a soldier");
    // Waves and a match manager make a level. (A spawner tried out alone, or a template, is not one.)
    bool managed = false;
    for (const auto& e : ctx.world.allEntities())
        if (!e->isDestroyed() && e->get<Manager>()) managed = true;
    // The level rules run once for each spawner checked, so a level with two spawners goes through
    // checkBattleLevel twice.
    if (managed) checkBattleLevel(ctx);
}

namespace crown {

// Registers the soldier rule alone. The spawner and level checks are not entity rules and run only
// where they are called.
void registerBattleChecks() {
    registerEntityRule("soldier parts", checkSoldierParts);
}

}  // namespace crown
