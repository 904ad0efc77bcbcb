#pragma once
// The game's data on disk: the build list of scenes, scene files, templates and the material library.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/values.h"

namespace crown {

// One problem found while loading data: file, entity, component, field and reason.
struct LoadIssue {
    std::string file;
    std::string entity;
    std::string component;
    std::string field;
    std::string reason;
    std::string text() const;
};

struct TemplateAsset {
    std::string name;
    std::string path;
    std::shared_ptr<const void> parsed;  // the parsed file, owned by the loader
};

class Assets {
public:
    // `root` holds scenes/, templates/ and materials.json.
    explicit Assets(std::string root);

    const std::string& root() const { return rootDir; }
    // The build list, assets/scenes/build.json. Problems reading it are kept in buildIssues().
    const std::vector<std::string>& buildList() const { return scenes; }
    const std::vector<LoadIssue>& buildIssues() const { return buildProblems; }
    int buildIndexOf(std::string_view sceneName) const;  // -1 when not in the build
    std::string scenePath(std::string_view sceneName) const;

    // Templates by name ("campaign/troops" is assets/templates/campaign/troops.json); parsed once.
    // Null when missing or broken; the reason goes to `issues` when given.
    const TemplateAsset* findTemplate(std::string_view name, std::vector<LoadIssue>* issues = nullptr);
    std::vector<std::string> templateNames() const;
    std::vector<std::string> sceneFiles() const;  // every .json under scenes/ except build.json

    // Materials by name from materials.json.
    const Material* material(std::string_view name) const;
    const std::vector<LoadIssue>& materialIssues() const { return materialProblems; }

    // The assets folder next to the executable or in the source tree.
    static std::string locateDefaultRoot(const char* argv0);

private:
    std::string rootDir;
    std::vector<std::string> scenes;
    std::vector<LoadIssue> buildProblems;
    std::map<std::string, Material, std::less<>> materials;
    std::vector<LoadIssue> materialProblems;
    std::map<std::string, std::unique_ptr<TemplateAsset>, std::less<>> templates;
    std::map<std::string, std::vector<LoadIssue>, std::less<>> brokenTemplates;
};

}  // namespace crown
