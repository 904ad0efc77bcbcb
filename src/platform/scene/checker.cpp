/*
 * Checks a whole assets folder, or a single scene, by loading each template and scene into a World
 * of its own and collecting the problems as LoadIssue records. One Assets is shared by the whole
 * run, so a template used by many scenes is parsed once. Registered entity rules and animator
 * reference checks run on what was loaded, and scenes get the components' own checks as well. The
 * rules sit in one table for the whole process, so they must be registered before a check starts.
 * Repeated issues are dropped last.
 */
#include "platform/scene/checker.h"

#include <exception>
#include <filesystem>
#include <map>
#include <set>

#include "platform/anim/animator.h"
#include "platform/anim/animatorController.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/scene/sceneLoader.h"

namespace fs = std::filesystem;

namespace crown {

std::vector<fs::path> jsonEntries(const fs::path& base, bool recursive);

namespace {

std::map<std::string, EntityRule>& entityRules() {
    // Built on first use, so a rule can be registered from another file's static initialiser
    // whatever the initialisation order.
    static std::map<std::string, EntityRule> rules;
    return rules;
}

// A broken template is reported by every scene that uses it; once is enough.
void dropRepeats(std::vector<LoadIssue>& issues) {
    std::set<std::string> seen;
    std::vector<LoadIssue> kept;
    kept.reserve(issues.size());
    for (auto& issue : issues)
        if (seen.insert(issue.text()).second) kept.push_back(std::move(issue));
    issues = std::move(kept);
}

void checkBuildList(const Assets& assets, std::vector<LoadIssue>& issues) {
    std::string buildPath = assets.root() + "/scenes/build.json";
    std::error_code ec;
    if (!fs::exists(buildPath, ec)) {
        issues.push_back({buildPath, "", "", "", "the build list is missing"});
        return;
    }
    issues.insert(issues.end(), assets.buildIssues().begin(), assets.buildIssues().end());
    std::set<std::string, std::less<>> listed;
    for (const std::string& name : assets.buildList()) {
        if (!listed.insert(name).second) {
            issues.push_back({buildPath, "", "", "scenes", "scene \"" + name + "\" is listed twice"});
            // The file test is skipped for a repeat, so a missing scene listed twice is reported
            // missing once.
            continue;
        }
        std::string path = assets.scenePath(name);
        if (!fs::is_regular_file(path, ec))
            issues.push_back({buildPath, "", "", "scenes", "scene \"" + name + "\" has no file " + path});
    }
}

void checkTemplate(Assets& assets, const std::string& name, std::vector<LoadIssue>& issues) {
    const TemplateAsset* asset = assets.findTemplate(name, &issues);
    if (!asset) return;
    World world(assets);
    // The rules run only when the template could be instantiated; otherwise there may be no
    // complete entities to judge.
    if (instantiateTemplate(world, *asset, {}, Quat::identity(), &issues, {.wake = false})) {
        runEntityRules(world, asset->path, issues);
        checkAnimatorReferences(world, asset->path, issues);
    }
}

void checkScene(Assets& assets, const std::string& path, std::vector<LoadIssue>& issues) {
    World world(assets);
    // The checks below run whatever the load reported, so one pass shows load problems together
    // with those of the entities that did load.
    loadSceneFile(world, path, issues, {.wake = false});
    runComponentChecks(world, path, issues);
    runEntityRules(world, path, issues);
    checkAnimatorReferences(world, path, issues);
}

}  // namespace

void CheckContext::fail(const std::string& field, const std::string& reason) {
    // `component` is null while an entity rule runs; the empty name then drops out of the issue's
    // text.
    issues.push_back(
        {file, describeEntity(entity), component ? component->componentClass().name : std::string(), field, reason});
}

void CheckContext::failAt(const Entity* other, const std::string& componentName, const std::string& field,
                          const std::string& reason) {
    issues.push_back({file, describeEntity(other), componentName, field, reason});
}

std::string describeEntity(const Entity* e) {
    if (!e) return "<none>";
    const std::string& id = e->fileId();
    const std::string& name = e->name();
    // Name "Gate" with id "g1" gives "Gate (g1)"; if either is empty or both are equal, one is
    // enough.
    if (id.empty() || id == name) return name;
    if (name.empty()) return id;
    return name + " (" + id + ")";
}

void runComponentChecks(World& world, const std::string& file, std::vector<LoadIssue>& issues) {
    CheckContext ctx(world, file, issues);
    // A check only reads; the list is copied anyway so one that spawns cannot pull the entities from under us.
    std::vector<Entity*> entities;
    for (auto& e : world.allEntities())
        if (!e->isDestroyed()) entities.push_back(e.get());
    for (Entity* e : entities) {
        // The index and a fresh size() each turn keep this valid if a check adds components to the
        // entity, where an iterator could dangle.
        for (size_t i = 0; i < e->components().size(); ++i) {
            Component* c = e->components()[i].get();
            const ComponentClass& cls = c->componentClass();
            if (c->isDestroyed() || !cls.check) continue;
            ctx.entity = e;
            ctx.component = c;
            // A check that throws becomes an issue of its own component, and the remaining checks
            // still run.
            try {
                cls.check(*c, ctx);
            } catch (const std::exception& ex) {
                ctx.fail("", std::string("the check stopped with an error: ") + ex.what());
            }
        }
    }
}

void registerEntityRule(const std::string& name, EntityRule rule) {
    // Registering a name again replaces the earlier rule.
    entityRules()[name] = std::move(rule);
}

void runEntityRules(World& world, const std::string& file, std::vector<LoadIssue>& issues) {
    if (entityRules().empty()) return;
    CheckContext ctx(world, file, issues);
    std::vector<Entity*> entities;
    for (auto& e : world.allEntities())
        if (!e->isDestroyed()) entities.push_back(e.get());
    for (Entity* e : entities)
        for (auto& [name, rule] : entityRules()) {
            ctx.entity = e;
            // Cleared so that fail() names no component: a rule judges the entity as a whole.
            ctx.component = nullptr;
            try {
                rule(*e, ctx);
            } catch (const std::exception& ex) {
                ctx.fail("", "the rule \"" + name + "\" stopped with an error: " + ex.what());
            }
        }
}

std::vector<LoadIssue> checkSceneFile(const std::string& path, const std::string& assetsRoot) {
    std::vector<LoadIssue> issues;
    Assets assets(assetsRoot);
    // `assets` gathers build list and material problems too, but only the scene's own issues are
    // returned here.
    checkScene(assets, path, issues);
    dropRepeats(issues);
    return issues;
}

std::vector<LoadIssue> checkAssets(const std::string& assetsRoot, CheckCounts* counts) {
    std::vector<LoadIssue> issues;
    CheckCounts local;
    CheckCounts& n = counts ? *counts : local;
    // Reset before the early return below, so the caller never sees counts from an earlier run.
    n = {};
    std::error_code ec;
    if (!fs::is_directory(assetsRoot, ec)) {
        issues.push_back({assetsRoot, "", "", "", "is not an assets folder"});
        return issues;
    }
    if (!fs::is_directory(fs::path(assetsRoot) / "scenes", ec))
        issues.push_back({assetsRoot, "", "", "", "has no scenes folder"});

    Assets assets(assetsRoot);
    checkBuildList(assets, issues);
    issues.insert(issues.end(), assets.materialIssues().begin(), assets.materialIssues().end());

    fs::path templateBase = fs::path(assetsRoot) / "templates";
    for (auto& path : jsonEntries(templateBase, true)) {
        fs::path rel = path.lexically_relative(templateBase);
        rel.replace_extension();
        // Taken from the raw listing, not templateNames(), so a folder named like a template is
        // looked up and counted too. Broken templates count as well.
        checkTemplate(assets, rel.generic_string(), issues);
        ++n.templates;
    }
    n.animators = checkAnimatorControllers(assetsRoot, issues);
    for (auto& path : jsonEntries(fs::path(assetsRoot) / "scenes", false)) {
        if (path.filename() == "build.json") continue;
        checkScene(assets, path.string(), issues);
        ++n.scenes;
    }
    dropRepeats(issues);
    return issues;
}

}  // namespace crown
