#pragma once
// The scene checker: loads scenes and templates without running them and reports every problem with file,
// entity, component, field and reason. Component classes add their own invariants through `check`.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/assets.h"

namespace crown {

class World;
class Entity;
class Component;

class CheckContext {
public:
    CheckContext(World& world, std::string file, std::vector<LoadIssue>& issues)
        : world(world), file(std::move(file)), issues(issues) {}

    World& world;
    const std::string file;
    // Set by the checker before each component's check.
    Entity* entity = nullptr;
    Component* component = nullptr;

    // Reports a broken invariant of the component being checked.
    void fail(const std::string& field, const std::string& reason);
    // Reports a problem of another entity (level-wide invariants).
    void failAt(const Entity* other, const std::string& componentName, const std::string& field,
                const std::string& reason);

private:
    std::vector<LoadIssue>& issues;
};

// A label for an entity in messages: its name, and its file id when it has one.
std::string describeEntity(const Entity* e);

// Runs the `check` of every component of every entity in `world`; problems name `file`.
void runComponentChecks(World& world, const std::string& file, std::vector<LoadIssue>& issues);

// A rule about one entity and what hangs below it, for what must hold wherever the entity is written: in a
// scene or in a template alone (a soldier's parts). Rules see every entity; ctx.component is null.
using EntityRule = std::function<void(Entity&, CheckContext&)>;
// Adds a rule under `name`, replacing an earlier one of that name; game folders add theirs at start-up.
void registerEntityRule(const std::string& name, EntityRule rule);
// Runs every entity rule on every entity of `world`; problems name `file`.
void runEntityRules(World& world, const std::string& file, std::vector<LoadIssue>& issues);

// Loads one scene file into a fresh world without waking it and runs the component checks. Templates and
// materials come from `assetsRoot`.
std::vector<LoadIssue> checkSceneFile(const std::string& path, const std::string& assetsRoot);

struct CheckCounts {
    int scenes = 0;
    int templates = 0;
    int animators = 0;  // animator controller files
};

// Checks a whole assets folder: the build list, the material library, every template (each instantiated into
// a fresh world) and every scene file (loaded into a fresh world, then the component checks). The component
// checks run on scenes only: their invariants are level-wide, and a template alone is not a level.
std::vector<LoadIssue> checkAssets(const std::string& assetsRoot, CheckCounts* counts = nullptr);

}  // namespace crown
