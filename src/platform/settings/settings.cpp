/*
 * Merges two JSON files, the shipped defaults and the user's own, into one flat map from dotted
 * keys to typed values. Each text goes through a size-limited read, a nesting check, the parser
 * and then flattening. The defaults must be laid down first, because that step empties the map and
 * because their kinds decide which user values are accepted. Problems are logged and loading goes
 * on with what is left. The getters only look keys up in the finished map.
 */
#include "platform/settings/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/log/log.h"
#include "platform/os/regularFile.h"
#include "platform/os/userFolders.h"

namespace crown {
namespace {

using Json = nlohmann::json;
using ValueMap = std::map<std::string, Settings::Value, std::less<>>;

constexpr const char* gameFolderName = "Crownmarch";
// Real settings nest two or three objects deep and take a few kilobytes; anything past these limits is a broken
// file, refused before it is parsed (flattening recurses once per level).
constexpr int maxSettingsDepth = 32;
constexpr size_t maxSettingsFileBytes = 1024 * 1024;
constexpr const char* settingsFileName = "settings.json";

// The wording fits a log sentence of the form "must be a number, not a text".
const char* kindName(Settings::Kind kind) {
    switch (kind) {
        case Settings::Kind::Bool:
            return "true or false";
        case Settings::Kind::Number:
            return "a number";
        case Settings::Kind::Text:
            return "a text";
    }
    return "?";
}

// nlohmann's message starts with its own code ("[json.exception.parse_error.101] parse error at line 2, ...");
// the player needs only the place and the reason.
std::string parseProblem(const Json::parse_error& e) {
    std::string what = e.what();
    size_t at = what.find("parse error ");
    return at == std::string::npos ? what : what.substr(at + 12);
}

// The deepest nesting of objects and arrays in a JSON text with comments, counted without parsing; stops
// counting once past `limit`.
int nestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    // `deepest` grows by one at a time, so the result is at most `limit` + 1, which is enough for
    // the caller to see that the limit was passed.
    for (size_t i = 0; i < text.size() && deepest <= limit; ++i) {
        const char ch = text[i];
        if (ch == '"') {
            // Brackets inside a string do not nest, so the string is skipped whole. A backslash
            // also skips the character after it, so \" does not end the string early.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (ch == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string_view::npos) break;
        } else if (ch == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = text.find("*/", i + 2);
            if (i == std::string_view::npos) break;
            ++i;
        } else if (ch == '{' || ch == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (ch == '}' || ch == ']') {
            --depth;
        }
    }
    return deepest;
}

// "[json.exception.out_of_range.406] number overflow parsing '2e308'" -> "number overflow parsing '2e308'".
std::string otherProblem(const Json::exception& e) {
    std::string what = e.what();
    size_t at = what.find("] ");
    return at == std::string::npos ? what : what.substr(at + 2);
}

// Returns the root object, or nothing after logging one line that ends with `consequence`, the
// caller's words for what happens next.
std::optional<Json> parseSettings(std::string_view text, const std::string& label, const char* consequence) {
    // Must come before the parse: both the parsed tree and `flatten` would otherwise go as deep as
    // the text does.
    if (nestingDepth(text, maxSettingsDepth) > maxSettingsDepth) {
        Log::write("Settings file " + label + " is malformed: it nests objects or lists deeper than " +
                   std::to_string(maxSettingsDepth) + " levels; " + consequence);
        return std::nullopt;
    }
    Json root;
    try {
        // The last two arguments make the parser throw on errors and skip comments. parse_error
        // derives from Json::exception, so its handler has to stand first.
        root = Json::parse(text.begin(), text.end(), nullptr, true, true);
    } catch (const Json::parse_error& e) {
        Log::write("Settings file " + label + " is malformed " + parseProblem(e) + "; " + consequence);
        return std::nullopt;
    } catch (const Json::exception& e) {
        // A number beyond a double's range is refused as out of range, not as a syntax error.
        Log::write("Settings file " + label + " is malformed: " + otherProblem(e) + "; " + consequence);
        return std::nullopt;
    }
    // A list at the top would otherwise be flattened under its indexes, as keys "0", "1" and so
    // on.
    if (!root.is_object()) {
        Log::write("Settings file " + label + " is malformed: it must hold one object of settings, not " +
                   root.type_name() + "; " + consequence);
        return std::nullopt;
    }
    return root;
}

// Objects become dotted keys; every leaf must be a text, a number or true/false.
void flatten(const Json& object, const std::string& prefix, const std::string& label, ValueMap& out) {
    for (auto& [name, value] : object.items()) {
        // {"links": {"store": "x"}} gives the key "links.store". An empty object adds no key at
        // all.
        std::string key = prefix.empty() ? name : prefix + "." + name;
        Settings::Value v;
        if (value.is_object()) {
            flatten(value, key, label, out);
            continue;
        } else if (value.is_boolean()) {
            v.kind = Settings::Kind::Bool;
            v.flag = value.get<bool>();
        } else if (value.is_number()) {
            v.kind = Settings::Kind::Number;
            v.number = value.get<double>();
        } else if (value.is_string()) {
            v.kind = Settings::Kind::Text;
            v.text = value.get<std::string>();
        } else {
            // Lists and nulls end up here. Only this key is dropped; its neighbours are still
            // read.
            Log::write("Settings file " + label + ": \"" + key + "\" holds " + value.type_name() +
                       ", which is not a setting; it is ignored");
            continue;
        }
        // A name that itself contains a dot can give the same key as a nested object; the one
        // visited later wins.
        out[key] = std::move(v);
    }
}

// `problem` is set only on failure, worded to follow the path in the caller's log line.
std::optional<std::string> readFile(const std::string& path, std::string& problem) {
    std::string text;
    FileReadResult read = readRegularFile(path, maxSettingsFileBytes, text);
    if (read) return text;
    problem = read.failure == FileReadFailure::missing ? "does not exist" : read.problem;
    return std::nullopt;
}

// Fills a map it does not own, so the map must outlive the loader. Call `defaults` before `user`.
class SettingsLoader {
public:
    explicit SettingsLoader(ValueMap& values) : values(values) {}

    void defaults(std::optional<std::string_view> text, const std::string& label) {
        // Clearing comes before the check, so a second load keeps nothing from the first, even
        // when the new defaults are absent or malformed.
        values.clear();
        if (!text) return;
        if (auto root = parseSettings(*text, label, "no settings are available")) flatten(*root, "", label, values);
    }

    void user(std::optional<std::string_view> text, const std::string& label) {
        if (!text) return;
        auto root = parseSettings(*text, label, "using the defaults");
        if (!root) return;
        // Flattened into a map of its own first, so each value can be compared with its default
        // before it replaces it.
        ValueMap own;
        flatten(*root, "", label, own);
        for (auto& [key, value] : own) {
            auto given = values.find(key);
            // If the default is the number 0.5 and the user wrote "loud", 0.5 stays. A key the
            // defaults lack is accepted with whatever kind it has.
            if (given != values.end() && given->second.kind != value.kind) {
                Log::write("Settings file " + label + ": \"" + key + "\" must be " + kindName(given->second.kind) +
                           ", not " + kindName(value.kind) + "; using the default");
                continue;
            }
            values[key] = value;
        }
    }

private:
    ValueMap& values;
};

}  // namespace

void Settings::load(const std::string& defaultsPath, const std::string& userPath) {
    SettingsLoader loader(values);
    std::string problem;
    std::optional<std::string> defaultsText = readFile(defaultsPath, problem);
    if (!defaultsText) Log::write("Settings file " + defaultsPath + " " + problem + "; no settings are available");
    loader.defaults(defaultsText, defaultsPath);

    std::error_code ec;
    // With an error code passed in, `exists` does not throw; a path that cannot be examined counts
    // as absent and is passed over without a log line.
    if (userPath.empty() || !std::filesystem::exists(userPath, ec)) return;
    std::optional<std::string> userText = readFile(userPath, problem);
    if (!userText) Log::write("Settings file " + userPath + " " + problem + "; using the defaults");
    loader.user(userText, userPath);
}

void Settings::loadTexts(std::string_view defaultsText, const std::string& defaultsLabel, std::string_view userText,
                         const std::string& userLabel) {
    SettingsLoader loader(values);
    loader.defaults(defaultsText, defaultsLabel);
    // Only the user text may be empty. Empty defaults still reach the parser and are logged as
    // malformed.
    if (!userText.empty()) loader.user(userText, userLabel);
}

// True for a value of any kind, so a getter may still return its fallback for a key that is
// present.
bool Settings::has(std::string_view key) const {
    return values.find(key) != values.end();
}

std::string Settings::getString(std::string_view key, std::string fallback) const {
    auto it = values.find(key);
    return it != values.end() && it->second.kind == Kind::Text ? it->second.text : fallback;
}

bool Settings::getBool(std::string_view key, bool fallback) const {
    auto it = values.find(key);
    return it != values.end() && it->second.kind == Kind::Bool ? it->second.flag : fallback;
}

int Settings::getInt(std::string_view key, int fallback) const {
    auto it = values.find(key);
    if (it == values.end() || it->second.kind != Kind::Number) return fallback;
    double n = it->second.number;
    // 3.0 reads as 3, while 2.5 and 3e9 give the fallback. The range test has to precede the cast,
    // since converting a double that does not fit an int is undefined; NaN fails the first
    // comparison.
    if (n != std::floor(n) || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(n);
}

double Settings::getNumber(std::string_view key, double fallback) const {
    auto it = values.find(key);
    return it != values.end() && it->second.kind == Kind::Number ? it->second.number : fallback;
}

// Built on first use and empty until `loadAtStartUp` runs; before that every getter returns its
// fallback.
Settings& Settings::global() {
    static Settings settings;
    return settings;
}

void Settings::loadAtStartUp(const std::string& assetsRoot) {
    global().load(assetsRoot + "/" + settingsFileName, userSettingsPath());
}

std::string userSettingsPath() {
    std::string folder = xdgBaseFolder("XDG_CONFIG_HOME", ".config");
    // Without a base folder the path becomes relative to the working directory.
    return (folder.empty() ? std::string("./.config") : folder) + "/" + gameFolderName + "/" + settingsFileName;
}

}  // namespace crown
