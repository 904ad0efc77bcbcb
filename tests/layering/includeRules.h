#pragma once
// The include rules of src/: which folder may include which. The rules come from a small text file (the
// repository's src/includeRules.txt); the check reads the #include lines of every source file and names each
// line that breaks them.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace crown::test {

struct IncludeRules {
    std::set<std::string> engineFolders;  // "platform"
    // Folders of the engine whose every sub-folder is a backend ("platform/backend": .../sdl, .../headless).
    std::set<std::string> backendFolders;
    // Each game folder and the other game folders it may include.
    std::map<std::string, std::set<std::string>> gameFolders;
    // Headers of libraries only the engine may include, as the start of the include path ("SDL2/", "sqlite3.h").
    std::vector<std::string> engineLibraries;
};

// Reads rules in the file's form; each problem (with `label` and the line number) goes into `errors`.
IncludeRules parseIncludeRules(std::string_view text, const std::string& label, std::vector<std::string>& errors);

struct SourceFile {
    std::string path;  // relative to src/, with '/' between folders
    std::string text;
};

// Every include line of `files` that breaks `rules`, one message each naming the file, the line and the rule.
// Quoted includes are found from src/ first and then from the including file's folder, as the build does.
std::vector<std::string> checkIncludes(const IncludeRules& rules, const std::vector<SourceFile>& files);

// Every C++ source and header under `srcRoot`, in path order.
std::vector<SourceFile> readSourceTree(const std::string& srcRoot);

}  // namespace crown::test
