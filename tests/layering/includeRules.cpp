/*
 * Reads folder rules from text, then decides for the include lines of a set of files whether those
 * rules permit them. The parser fills the rule sets and collects mistakes as strings. The check
 * gives all file paths to one Checker, which places a path in a layer, resolves an include target
 * to another path and compares the two places. A target that matches none of the paths handed in
 * counts as a library header, so the list must be complete. Disk access is confined to the tree
 * reader; the rest works on text in memory.
 */
#include "includeRules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace crown::test {
namespace {

// The result is a view into the argument, so it must not outlive that string. '\r' is stripped as
// well because std::getline leaves it on lines that end in CRLF.
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    // substr clamps the length, so a text shorter than the prefix compares unequal instead of
    // reading past its end.
    return s.substr(0, prefix.size()) == prefix;
}

// A path lies in `folder` when it is the folder or starts with the folder and a '/'.
bool inFolder(std::string_view path, std::string_view folder) {
    // The length test guards the index after it. The '/' keeps sibling names apart:
    // "platform/core" lies in "platform", "platformer/core" does not.
    return startsWith(path, folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// "a/b/c.h" gives "a"; a path without a slash gives an empty string, which placeOf relies on to
// tell a file from a folder.
std::string topFolder(std::string_view path) {
    const auto slash = path.find('/');
    return std::string(slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash));
}

std::string parentFolder(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash));
}

// "a/./b/../c.h" -> "a/c.h"; empty when the path climbs out of src/.
std::string normalised(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // The bound is inclusive so that a path ending in '/' gets one last, empty part, which is
    // dropped below. After the last part start is size + 1, which ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return {};
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (auto part : parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

std::string joined(const std::set<std::string>& names) {
    if (names.empty()) return "none";
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// unknown stands for a path that no rule covers; checkIncludes reports such folders instead of
// judging their includes.
enum class Layer { engine, backend, game, unknown };

struct Place {
    Layer layer = Layer::unknown;
    std::string folder;  // the engine folder, the backend or the game folder
};

// Keeps a reference to the rules but copies the paths, so the rules must outlive it while the file
// list need not.
class Checker {
public:
    Checker(const IncludeRules& r, const std::vector<SourceFile>& files) : rules(r) {
        for (auto& f : files) known.insert(f.path);
    }

    // Backends are tried before engine folders because a backend folder lies inside an engine
    // folder and would otherwise be taken for plain engine code. With "platform/backend" as the
    // backends' folder, "platform/backend/sdl/glWindow.h" becomes the backend
    // "platform/backend/sdl". "platform/backend/shared.h" has no sub-folder of its own, so it
    // falls through to the engine folder "platform".
    Place placeOf(const std::string& path) const {
        for (auto& b : rules.backendFolders)
            if (inFolder(path, b) && path.size() > b.size() + 1) {
                const std::string rest = path.substr(b.size() + 1);
                const std::string backend = topFolder(rest);
                if (!backend.empty()) return {Layer::backend, b + "/" + backend};
            }
        for (auto& e : rules.engineFolders)
            if (inFolder(path, e)) return {Layer::engine, e};
        const std::string top = topFolder(path);
        if (rules.gameFolders.count(top)) return {Layer::game, top};
        // A file directly under src/ has no top folder, so its own name stands in and the message
        // still names something.
        return {Layer::unknown, top.empty() ? path : top};
    }

    // The file under src/ an include names, or empty when it names none (a library or a generated header).
    std::string resolve(const std::string& includer, const std::string& target) const {
        std::string fromRoot = normalised(target);
        if (known.count(fromRoot)) return fromRoot;
        // Folds relative targets: "../platform/a.h" included from "campaign/x.cpp" fails from the
        // root, as it climbs out, and becomes "platform/a.h" here.
        std::string fromHere = normalised(parentFolder(includer) + "/" + target);
        if (known.count(fromHere)) return fromHere;
        return {};
    }

    // Why `from` may not include `target`, or empty when it may.
    std::string breach(const std::string& from, const std::string& target) const {
        // Returns at the first broken rule, so an include line yields at most one message.
        const Place here = placeOf(from);
        const std::string file = resolve(from, target);
        // The library prefixes are tested only for targets that are not source files; a header of
        // the tree whose name starts like a library is judged by its folder.
        if (file.empty()) {
            if (here.layer == Layer::game && isEngineLibrary(target))
                return "game code (" + here.folder + ") includes a library header that only the engine may include";
            return {};
        }
        const Place there = placeOf(file);
        // A target in an unknown folder breaks nothing here. It is itself one of the checked
        // files, so checkIncludes reports its folder.
        switch (here.layer) {
            case Layer::engine:
                if (there.layer == Layer::game) return "the engine includes the game folder " + there.folder;
                if (there.layer == Layer::backend)
                    return "the engine outside its backends includes the backend " + there.folder +
                           "; code that every backend uses belongs in a neutral engine folder";
                break;
            case Layer::backend:
                if (there.layer == Layer::game)
                    return "the backend " + here.folder + " includes the game folder " + there.folder;
                if (there.layer == Layer::backend && there.folder != here.folder)
                    return "the backend " + here.folder + " includes another backend, " + there.folder;
                break;
            case Layer::game:
                if (there.layer == Layer::backend)
                    return "game code (" + here.folder + ") includes the backend " + there.folder;
                // at() cannot throw: placeOf gives the game layer only to folders that are keys of
                // gameFolders. Permission is not passed along: if progress may include campaign
                // and campaign may include ads, progress still may not include ads.
                if (there.layer == Layer::game && there.folder != here.folder &&
                    !rules.gameFolders.at(here.folder).count(there.folder))
                    return here.folder + " may not include " + there.folder +
                           " (it may include: " + joined(rules.gameFolders.at(here.folder)) + ")";
                break;
            case Layer::unknown:
                break;
        }
        return {};
    }

    // Plain, case-sensitive prefixes: "SDL" covers both "SDL2/SDL.h" and "SDL_timer.h".
    bool isEngineLibrary(const std::string& target) const {
        return std::any_of(rules.engineLibraries.begin(), rules.engineLibraries.end(),
                           [&](const std::string& prefix) { return startsWith(target, prefix); });
    }

private:
    const IncludeRules& rules;
    std::set<std::string> known;
};

}  // namespace

// A malformed line is reported and skipped while the rest is still read, so the returned rules may
// be partial and the caller must look at errors.
IncludeRules parseIncludeRules(std::string_view text, const std::string& label, std::vector<std::string>& errors) {
    IncludeRules rules;
    std::istringstream in{std::string(text)};
    int lineNumber = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++lineNumber;
        // Cuts the line at '#', so a comment may follow a rule. The view points into raw and holds
        // for this pass of the loop only.
        std::string_view line = trimmed(std::string_view(raw).substr(0, raw.find('#')));
        if (line.empty()) continue;
        auto fail = [&](const std::string& why) {
            errors.push_back(label + ":" + std::to_string(lineNumber) + ": " + why + ": " + std::string(line));
        };
        const auto w = words(line);
        const std::string& kind = w[0];
        if (kind == "engine" || kind == "backends" || kind == "library") {
            if (w.size() != 2) {
                fail("'" + kind + "' takes one folder or header");
                continue;
            }
            if (kind == "engine") rules.engineFolders.insert(w[1]);
            if (kind == "backends") rules.backendFolders.insert(w[1]);
            if (kind == "library") rules.engineLibraries.push_back(w[1]);
        } else if (kind == "game") {
            // The colon must touch the folder name: "game ads :" is refused because its second
            // word is "ads", and a lone ":" is refused for naming no folder.
            if (w.size() < 2 || w[1].back() != ':' || w[1].size() < 2) {
                fail("a game folder is written 'game folder: other folders it may include'");
                continue;
            }
            const std::string folder = w[1].substr(0, w[1].size() - 1);
            if (rules.gameFolders.count(folder)) {
                fail("the game folder " + folder + " is listed twice");
                continue;
            }
            // Creates the entry even when no other folder follows. The key alone makes "game ads:"
            // a game folder, with an empty set of permissions.
            auto& allowed = rules.gameFolders[folder];
            for (size_t i = 2; i < w.size(); ++i) allowed.insert(w[i]);
        } else {
            fail("unknown rule '" + kind + "' (engine, backends, library or game)");
        }
    }
    // Runs after the last line because a game folder may name one that is listed further down. The
    // sets keep no line numbers, so these messages carry just the label.
    for (auto& [folder, allowed] : rules.gameFolders)
        for (auto& other : allowed)
            if (!rules.gameFolders.count(other))
                errors.push_back(label + ": the game folder " + folder + " may include " + other +
                                 ", which is not a game folder of the rules");
    for (auto& b : rules.backendFolders)
        if (std::none_of(rules.engineFolders.begin(), rules.engineFolders.end(),
                         [&](const std::string& e) { return inFolder(b, e); }))
            errors.push_back(label + ": the backends' folder " + b + " lies in no engine folder");
    return rules;
}

std::vector<std::string> checkIncludes(const IncludeRules& rules, const std::vector<SourceFile>& files) {
    // Allows blanks before and after the '#', while a line commented out with // does not match.
    // Only the target in the second group is passed on, so angle brackets and quotes are judged
    // alike.
    static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    Checker checker(rules, files);
    std::vector<std::string> problems;
    std::set<std::string> unknownFolders;
    for (const SourceFile& f : files) {
        const Place place = checker.placeOf(f.path);
        if (place.layer == Layer::unknown) {
            // insert tells whether the folder is new, so a folder with many files is reported
            // once.
            if (unknownFolders.insert(place.folder).second)
                problems.push_back("src/" + place.folder +
                                   " is in no rule: name it in the rules as engine code or as a game folder with "
                                   "the game folders it may include");
            continue;
        }
        std::istringstream in(f.text);
        int lineNumber = 0;
        for (std::string line; std::getline(in, line);) {
            ++lineNumber;
            std::smatch m;
            // The plain search runs first, so the regex is tried just on lines that contain the
            // word.
            if (line.find("include") == std::string::npos || !std::regex_search(line, m, includeLine)) continue;
            const std::string why = checker.breach(f.path, m[2].str());
            if (!why.empty())
                problems.push_back("src/" + f.path + ":" + std::to_string(lineNumber) + ": " +
                                   std::string(trimmed(line)) + ": " + why);
        }
    }
    return problems;
}

std::vector<SourceFile> readSourceTree(const std::string& srcRoot) {
    namespace fs = std::filesystem;
    static const std::set<std::string> sourceExtensions{".h", ".hpp", ".cpp", ".cc", ".inl"};
    std::vector<SourceFile> files;
    for (auto& entry : fs::recursive_directory_iterator(srcRoot)) {
        if (!entry.is_regular_file() || !sourceExtensions.count(entry.path().extension().string())) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // generic_string writes '/' on every platform, which the folder comparisons and the rules
        // depend on.
        files.push_back({fs::relative(entry.path(), srcRoot).generic_string(), text.str()});
    }
    // Directory iteration has no specified order; sorting keeps the order of the messages the same
    // between runs.
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

}  // namespace crown::test
