#include "platform/scene/assets.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "platform/scene/sceneLoader.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace crown {
namespace {

bool readJsonFile(const std::string& path, json& out, std::vector<LoadIssue>& issues) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        issues.push_back({path, "", "", "", "cannot open the file"});
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        out = json::parse(text.str());
    } catch (const json::parse_error& e) {
        issues.push_back({path, "", "", "", std::string("not valid JSON: ") + e.what()});
        return false;
    }
    return true;
}

bool readColor(const json& j, Color& c) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
    for (auto& v : j)
        if (!v.is_number()) return false;
    c = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
    return true;
}

bool readVec2(const json& j, Vec2& v) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    v = {j[0].get<float>(), j[1].get<float>()};
    return true;
}

}  // namespace

std::string LoadIssue::text() const {
    std::string out = file.empty() ? "<no file>" : file;
    if (!entity.empty()) out += ": entity \"" + entity + "\"";
    if (!component.empty()) out += ": component " + component;
    if (!field.empty()) out += ": field " + field;
    out += ": " + reason;
    return out;
}

// Reads a material description; shared with the scene loader through parseMaterialJson.
bool parseMaterialJson(const json& j, Material& m, std::string& reason) {
    if (!j.is_object()) {
        reason = "a material is a name or an object";
        return false;
    }
    for (auto& [key, value] : j.items()) {
        if (key == "color") {
            if (!readColor(value, m.color)) {
                reason = "material color must be [r, g, b] or [r, g, b, a] numbers";
                return false;
            }
        } else if (key == "texture") {
            if (!value.is_string()) {
                reason = "material texture must be a text";
                return false;
            }
            m.texture = value.get<std::string>();
        } else if (key == "offset") {
            if (!readVec2(value, m.textureOffset)) {
                reason = "material offset must be [x, y]";
                return false;
            }
        } else if (key == "scale") {
            if (!readVec2(value, m.textureScale)) {
                reason = "material scale must be [x, y]";
                return false;
            }
        } else {
            reason = "unknown material key \"" + key + "\"";
            return false;
        }
    }
    return true;
}

Assets::Assets(std::string root) : rootDir(std::move(root)) {
    std::string buildPath = rootDir + "/scenes/build.json";
    json build;
    std::error_code ec;
    if (fs::exists(buildPath, ec)) {
        if (readJsonFile(buildPath, build, buildProblems)) {
            if (!build.is_object() || !build.contains("scenes") || !build["scenes"].is_array()) {
                buildProblems.push_back({buildPath, "", "", "", "expected {\"scenes\": [names...]}"});
            } else {
                for (auto& s : build["scenes"]) {
                    if (!s.is_string()) {
                        buildProblems.push_back({buildPath, "", "", "", "every scene in the build list is a name"});
                        continue;
                    }
                    scenes.push_back(s.get<std::string>());
                }
            }
        }
    }
    std::string materialPath = rootDir + "/materials.json";
    if (fs::exists(materialPath, ec)) {
        json lib;
        if (readJsonFile(materialPath, lib, materialProblems)) {
            if (!lib.is_object()) {
                materialProblems.push_back({materialPath, "", "", "", "expected an object of named materials"});
            } else {
                for (auto& [name, value] : lib.items()) {
                    Material m;
                    m.name = name;
                    std::string reason;
                    if (!parseMaterialJson(value, m, reason))
                        materialProblems.push_back({materialPath, name, "", "", reason});
                    else
                        materials.emplace(name, std::move(m));
                }
            }
        }
    }
}

int Assets::buildIndexOf(std::string_view sceneName) const {
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == sceneName) return static_cast<int>(i);
    return -1;
}

std::string Assets::scenePath(std::string_view sceneName) const {
    return rootDir + "/scenes/" + std::string(sceneName) + ".json";
}

const TemplateAsset* Assets::findTemplate(std::string_view name, std::vector<LoadIssue>* issues) {
    if (auto it = templates.find(name); it != templates.end()) return it->second.get();
    if (auto it = brokenTemplates.find(name); it != brokenTemplates.end()) {
        if (issues) issues->insert(issues->end(), it->second.begin(), it->second.end());
        return nullptr;
    }
    std::string n(name);
    std::vector<LoadIssue> found;
    // Names are paths below templates/; nothing may climb out of it.
    if (n.empty() || n.find("..") != std::string::npos || n.front() == '/' || n.find('\\') != std::string::npos) {
        found.push_back({"", "", "", "", "template name \"" + n + "\" is not a plain name"});
    } else {
        std::string path = rootDir + "/templates/" + n + ".json";
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            found.push_back({path, "", "", "", "template \"" + n + "\" does not exist"});
        } else if (auto parsed = parseTemplateFile(path, found)) {
            auto asset = std::make_unique<TemplateAsset>();
            asset->name = n;
            asset->path = path;
            asset->parsed = std::move(parsed);
            auto* raw = asset.get();
            templates.emplace(n, std::move(asset));
            return raw;
        }
    }
    if (issues) issues->insert(issues->end(), found.begin(), found.end());
    brokenTemplates.emplace(n, std::move(found));
    return nullptr;
}

std::vector<std::string> Assets::templateNames() const {
    std::vector<std::string> out;
    std::error_code ec;
    fs::path base = fs::path(rootDir) / "templates";
    if (!fs::exists(base, ec)) return out;
    for (auto& entry : fs::recursive_directory_iterator(base, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        fs::path rel = fs::relative(entry.path(), base, ec);
        rel.replace_extension();
        out.push_back(rel.generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> Assets::sceneFiles() const {
    std::vector<std::string> out;
    std::error_code ec;
    fs::path base = fs::path(rootDir) / "scenes";
    if (!fs::exists(base, ec)) return out;
    for (auto& entry : fs::directory_iterator(base, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        if (entry.path().filename() == "build.json") continue;
        out.push_back(entry.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

const Material* Assets::material(std::string_view name) const {
    auto it = materials.find(name);
    return it == materials.end() ? nullptr : &it->second;
}

std::string Assets::locateDefaultRoot(const char* argv0) {
    if (const char* env = std::getenv("CROWNMARCH_ASSETS"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec && argv0) exe = fs::absolute(argv0, ec);
    if (!exe.empty()) {
        for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (fs::exists(dir / "assets" / "scenes" / "build.json", ec)) return (dir / "assets").string();
            if (dir == dir.root_path()) break;
        }
    }
#ifdef CROWN_SOURCE_ASSETS
    return CROWN_SOURCE_ASSETS;
#else
    return "assets";
#endif
}

}  // namespace crown
