/*
 * Reads the build list and material library once, in the constructor, and parses a template when
 * it is first asked for. Problems are collected as LoadIssue records, so a bad scene name or
 * material is left out while its neighbours stay. Templates are remembered by name whether they
 * parsed or not, so one Assets does not notice a template file that changes after its first
 * lookup. Folder listings go to the disk on every call instead.
 */
#include "platform/scene/assets.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "crownBuildPaths.h"
#include "platform/scene/sceneLoader.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace crown {

bool readTextFile(const std::string& path, std::string& text, std::vector<LoadIssue>& issues);
bool parseJsonText(const std::string& text, const std::string& label, json& out, std::vector<LoadIssue>& issues);

namespace {

bool readJsonFile(const std::string& path, json& out, std::vector<LoadIssue>& issues) {
    std::string text;
    return readTextFile(path, text, issues) && parseJsonText(text, path, out, issues);
}

bool readNumber(const json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    // The value is tested while still a double: 1e300 is finite but beyond float's range, and
    // converting it would be undefined. `out` is left alone on failure.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

bool readColor(const json& j, Color& c) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
    // Alpha starts at 1, so [0.2, 0.4, 0.6] becomes (0.2, 0.4, 0.6, 1). `c` is written only once
    // every part has been read.
    float v[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i)
        if (!readNumber(j[i], v[i])) return false;
    c = {v[0], v[1], v[2], v[3]};
    return true;
}

bool readVec2(const json& j, Vec2& v) {
    if (!j.is_array() || j.size() != 2) return false;
    float x, y;
    if (!readNumber(j[0], x) || !readNumber(j[1], y)) return false;
    v = {x, y};
    return true;
}

// A name made of '/'-separated parts (when `nested`), none empty, "." or "..", without control characters or
// backslashes: it stays inside its folder whatever it holds.
bool isPlainName(std::string_view name, bool nested) {
    if (name.empty()) return false;
    // Read as unsigned, so that bytes of 0x80 and up, as in UTF-8 names, don't turn negative and
    // pass for control characters.
    for (unsigned char ch : name)
        if (ch < 0x20 || ch == 0x7f || ch == '\\' || (!nested && ch == '/')) return false;
    size_t start = 0;
    while (true) {
        size_t slash = name.find('/', start);
        // For "a/b" the first turn takes "a" and the second "b", where npos as the length means
        // the rest of the name. A leading, doubled or trailing slash leaves an empty part and is
        // refused.
        std::string_view part = name.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

}  // namespace

// Every *.json entry below `base`, files or not, sorted; shared with the checker, which reports a folder named
// like a scene instead of skipping it.
std::vector<fs::path> jsonEntries(const fs::path& base, bool recursive) {
    std::vector<fs::path> out;
    std::error_code ec;
    // A missing folder gives an empty list, not an error.
    if (!fs::is_directory(base, ec)) return out;
    auto visit = [&](const fs::directory_entry& entry) {
        if (entry.path().extension() == ".json") out.push_back(entry.path());
    };
    if (recursive) {
        fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec), end;
        // increment(ec) reports a failure through `ec` where ++ would throw; the walk then ends
        // and the entries found so far are kept.
        for (; !ec && it != end; it.increment(ec)) visit(*it);
    } else {
        fs::directory_iterator it(base, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) visit(*it);
    }
    // Directory order is unspecified; sorting makes listings and reports come out the same on
    // every run.
    std::sort(out.begin(), out.end());
    return out;
}

std::string LoadIssue::text() const {
    // Empty parts are left out, so a record with only a file and a reason reads "a.json: reason".
    std::string out = file.empty() ? "<no file>" : file;
    if (!entity.empty()) out += ": entity \"" + entity + "\"";
    if (!component.empty()) out += ": component " + component;
    if (!field.empty()) out += ": field " + field;
    out += ": " + reason;
    // One issue is one line, whatever the names in the file hold.
    std::string line;
    line.reserve(out.size());
    // With a signed char, bytes from 0x80 up would test below 0x20 and be escaped too. A newline
    // comes out as the four characters \x0A.
    for (unsigned char ch : out) {
        if (ch < 0x20 || ch == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", ch);
            line += hex;
        } else {
            line += static_cast<char>(ch);
        }
    }
    return line;
}

// Reads a material description; shared with the scene loader through parseMaterialJson.
bool parseMaterialJson(const json& j, Material& m, std::string& reason) {
    if (!j.is_object()) {
        reason = "a material is a name or an object";
        return false;
    }
    // Keys that are absent keep what `m` already holds. On failure `m` may be partly filled, so
    // the caller should drop it. Unknown keys are refused, which turns a misspelt key into an
    // issue instead of a silently ignored setting.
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
    // A missing build list is no issue here and leaves the list empty; the checker reports it.
    if (fs::exists(buildPath, ec)) {
        if (readJsonFile(buildPath, build, buildProblems)) {
            // The order matters: operator[] with a text key throws on an array and would insert a
            // null for a key that is absent, so both are ruled out first.
            if (!build.is_object() || !build.contains("scenes") || !build["scenes"].is_array()) {
                buildProblems.push_back({buildPath, "", "", "", "expected {\"scenes\": [names...]}"});
            } else {
                for (auto& s : build["scenes"]) {
                    if (!s.is_string()) {
                        buildProblems.push_back({buildPath, "", "", "", "every scene in the build list is a name"});
                        // Skipped entries take no index: ["a", 5, "b"] gives "b" index 1.
                        continue;
                    }
                    const std::string& name = s.get_ref<const std::string&>();
                    if (!isPlainName(name, false)) {
                        buildProblems.push_back(
                            {buildPath, "", "", "", "scene name \"" + name + "\" is not a plain file name"});
                        continue;
                    }
                    scenes.push_back(name);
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
                    // The material's name also goes into the entity part of an issue below, so the
                    // message says which material is at fault.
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
    // The build list may name a scene twice; the first position wins.
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == sceneName) return static_cast<int>(i);
    return -1;
}

std::string Assets::scenePath(std::string_view sceneName) const {
    return rootDir + "/scenes/" + std::string(sceneName) + ".json";
}

const TemplateAsset* Assets::findTemplate(std::string_view name, std::vector<LoadIssue>* issues) {
    if (auto it = templates.find(name); it != templates.end()) return it->second.get();
    // A broken template is not parsed again, but its stored issues are handed to each caller that
    // asks for them.
    if (auto it = brokenTemplates.find(name); it != brokenTemplates.end()) {
        if (issues) issues->insert(issues->end(), it->second.begin(), it->second.end());
        return nullptr;
    }
    std::string n(name);
    std::vector<LoadIssue> found;
    // Names are paths below templates/; nothing may climb out of it.
    if (!isPlainName(n, true)) {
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
            // Taken before the move. The map owns the asset through a unique_ptr, so this pointer
            // stays good when other templates are added.
            auto* raw = asset.get();
            templates.emplace(n, std::move(asset));
            return raw;
        }
    }
    // Copied out before the move into brokenTemplates empties `found`.
    if (issues) issues->insert(issues->end(), found.begin(), found.end());
    brokenTemplates.emplace(n, std::move(found));
    return nullptr;
}

std::vector<std::string> Assets::templateNames() const {
    std::vector<std::string> out;
    std::error_code ec;
    fs::path base = fs::path(rootDir) / "templates";
    for (auto& path : jsonEntries(base, true)) {
        if (!fs::is_regular_file(path, ec)) continue;
        // templates/campaign/troops.json becomes "campaign/troops", the form findTemplate takes.
        // Only the last extension goes, so "a.b.json" gives "a.b".
        fs::path rel = path.lexically_relative(base);
        rel.replace_extension();
        out.push_back(rel.generic_string());
    }
    return out;
}

std::vector<std::string> Assets::sceneFiles() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& path : jsonEntries(fs::path(rootDir) / "scenes", false)) {
        // build.json lies among the scenes but is the list of them, not a scene.
        if (!fs::is_regular_file(path, ec) || path.filename() == "build.json") continue;
        out.push_back(path.string());
    }
    return out;
}

const Material* Assets::material(std::string_view name) const {
    auto it = materials.find(name);
    return it == materials.end() ? nullptr : &it->second;
}

std::string Assets::locateDefaultRoot(const char* argv0) {
    // A non-empty environment variable beats every other choice and is returned without checking
    // that the folder exists.
    if (const char* env = std::getenv("CROWNMARCH_ASSETS"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // argv[0] is only the fallback when the link can't be read. It may be relative, and the walk
    // below needs the full chain of parent folders.
    if (ec && argv0) exe = fs::absolute(argv0, ec);
    if (!exe.empty()) {
        // For /game/build/bin/app this tries /game/build/bin, /game/build, /game and then /, so a
        // program run from a build folder finds the assets above it.
        for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (fs::exists(dir / "assets" / "scenes" / "build.json", ec)) return (dir / "assets").string();
            // The parent of the root is the root itself, so without this the loop would never end.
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
