// scenecheck: loads scenes and templates without running them and prints every problem, one per line.
//   scenecheck --assets DIR               the whole assets folder
//   scenecheck --file PATH [--assets DIR] one scene file; templates and materials from DIR
// Exit status: 0 no problems, 1 problems found, 2 wrong usage.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/gameComponents.h"
#include "platform/log/log.h"
#include "platform/scene/assets.h"
#include "platform/scene/checker.h"

namespace {

constexpr int exitClean = 0;
constexpr int exitProblems = 1;
constexpr int exitUsage = 2;

int usage() {
    std::fprintf(stderr,
                 "usage: scenecheck --assets DIR\n"
                 "       scenecheck --file PATH [--assets DIR]\n");
    return exitUsage;
}

std::string plural(int n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// A scene file inside DIR/scenes takes its templates from DIR; elsewhere the game's own assets are used.
std::string assetsRootFor(const std::string& scenePath, const char* argv0) {
    namespace fs = std::filesystem;
    fs::path folder = fs::path(scenePath).parent_path();
    if (folder.filename() == "scenes") return folder.parent_path().empty() ? "." : folder.parent_path().string();
    return crown::Assets::locateDefaultRoot(argv0);
}

}  // namespace

int main(int argc, char** argv) {
    std::string assetsDir, filePath;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if ((arg == "--assets" || arg == "--file") && i + 1 < argc) {
            (arg == "--assets" ? assetsDir : filePath) = argv[++i];
        } else {
            return usage();
        }
    }
    if (assetsDir.empty() && filePath.empty()) return usage();

    crown::registerGameComponents();
    // Engine log lines (there should be none without waking) go to stderr, apart from the report.
    crown::Log::addStderr();

    crown::CheckCounts counts;
    std::vector<crown::LoadIssue> issues;
    if (!filePath.empty()) {
        issues = crown::checkSceneFile(filePath, assetsDir.empty() ? assetsRootFor(filePath, argv[0]) : assetsDir);
        counts.scenes = 1;
    } else {
        issues = crown::checkAssets(assetsDir, &counts);
    }

    for (auto& issue : issues) std::printf("%s\n", issue.text().c_str());
    if (!issues.empty()) {
        std::fprintf(stderr, "%s, %s: %s\n", plural(counts.scenes, "scene").c_str(),
                     plural(counts.templates, "template").c_str(),
                     plural(static_cast<int>(issues.size()), "problem").c_str());
        return exitProblems;
    }
    std::printf("%s, %s: no problems\n", plural(counts.scenes, "scene").c_str(),
                plural(counts.templates, "template").c_str());
    return exitClean;
}
