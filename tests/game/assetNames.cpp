#include "assetNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

namespace crown::test {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// "texture", "cursorTexture1", "rankTextures": a texture name or a list of them. Numbers such as
// "textureQuality" are never names, and only strings are collected.
bool isTextureKey(const std::string& key) {
    std::string k = lower(key);
    while (!k.empty() && std::isdigit(static_cast<unsigned char>(k.back()))) k.pop_back();
    return endsWith(k, "texture") || endsWith(k, "textures") || k == "buttonimage";
}

// "clip", "sfx", "menuTapSfx", "attackAudio", and the few clip fields named otherwise.
bool isClipKey(const std::string& key) {
    std::string k = lower(key);
    return k == "clip" || endsWith(k, "sfx") || endsWith(k, "clip") || endsWith(k, "audio") || k == "tauntarray" ||
           k == "tapopen" || k == "boomfx";
}

void collect(const nlohmann::json& value, NameUses& into, const std::string& file) {
    if (value.is_string()) {
        if (!value.get<std::string>().empty()) into.emplace(value.get<std::string>(), file);
    } else if (value.is_array()) {
        for (const auto& v : value)
            if (v.is_string()) collect(v, into, file);
    }
}

void walk(const nlohmann::json& node, AssetNames& names, const std::string& file) {
    if (node.is_object()) {
        // A button binding that plays a sound names its clip in the argument.
        if (node.contains("method") && node["method"].is_string() &&
            lower(node["method"].get<std::string>()) == "playsfx" && node.contains("argument"))
            collect(node["argument"], names.clips, file);
        for (const auto& [key, value] : node.items()) {
            if (lower(key) == "targettexture")
                collect(value, names.renderTextures, file);
            else if (isTextureKey(key))
                collect(value, names.textures, file);
            if (isClipKey(key)) collect(value, names.clips, file);
            walk(value, names, file);
        }
    } else if (node.is_array()) {
        for (const auto& v : node) walk(v, names, file);
    }
}

}  // namespace

AssetNames scanAssetNames(const std::string& assetsFolder) {
    AssetNames names;
    namespace fs = std::filesystem;
    for (const auto& entry : fs::recursive_directory_iterator(assetsFolder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        const std::string relative = fs::relative(entry.path(), assetsFolder).string();
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
        if (doc.is_discarded()) {
            ADD_FAILURE() << relative << " is not valid JSON";
            continue;
        }
        walk(doc, names, relative);
    }
    // A render texture's name, where a raw image shows it, is drawn by its camera.
    for (const auto& [name, file] : names.renderTextures) names.textures.erase(name);
    return names;
}

}  // namespace crown::test
