#pragma once
// Scene and template files into live entities.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/vec.h"
#include "platform/scene/assets.h"

namespace crown {

class World;
class Entity;

// Scene, template, build-list and material files larger than this are refused before they are read: the
// biggest shipped level is about 30 KB, and parsing a file of tens of megabytes costs gigabytes of memory.
constexpr size_t maxSceneFileBytes = 4 * 1024 * 1024;

struct LoadOptions {
    // Run "when created" on the new components (false for the checker, which only inspects).
    bool wake = true;
};

// Creates every entity of the scene file in `world`. Returns false when the file cannot be read or parsed or
// has problems; the problems go to `issues`. Nothing is created when the file is unusable as a whole.
bool loadSceneFile(World& world, const std::string& path, std::vector<LoadIssue>& issues, LoadOptions options = {});

// Parses a whole scene text (used by tests and the fuzzer); `fileLabel` names it in issues.
bool loadSceneText(World& world, const std::string& text, const std::string& fileLabel, std::vector<LoadIssue>& issues,
                   LoadOptions options = {});

// Instantiates a template; its root is placed at `position`/`rotation`. Null on failure.
Entity* instantiateTemplate(World& world, const TemplateAsset& asset, Vec3 position, Quat rotation,
                            std::vector<LoadIssue>* issues = nullptr, LoadOptions options = {});

// The rotation a template's root is written with: what spawning "with the template's own rotation" gives.
// Identity when it has none.
Quat templateRotation(const TemplateAsset& asset);
// The position a template's root is written with; the origin when it has none.
Vec3 templatePosition(const TemplateAsset& asset);

// A scene file read, parsed and checked, ready to be instantiated.
struct ParsedScene;
// Null when the file is unusable; every problem goes to `issues`. Checking happens here, so a broken scene
// never replaces a running one.
std::shared_ptr<const ParsedScene> parseSceneFile(Assets& assets, const std::string& path,
                                                  std::vector<LoadIssue>& issues);
// `beforeWake` runs once every entity is built and its fields are set, just before the new components are woken.
void instantiateParsedScene(World& world, const ParsedScene& scene, std::vector<LoadIssue>& issues,
                            LoadOptions options = {}, const std::function<void()>& beforeWake = {});
// "assets/scenes/CampaignOne_Level_1.json" -> "CampaignOne_Level_1".
std::string sceneNameFromPath(const std::string& path);

// Parses a template file (used by Assets).
std::shared_ptr<const void> parseTemplateFile(const std::string& path, std::vector<LoadIssue>& issues);

}  // namespace crown
