#pragma once
// The scene checker: loads scenes and templates without running them and reports every problem with file,
// entity, component, field and reason. Component classes add their own invariants through `check`.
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

}  // namespace crown
