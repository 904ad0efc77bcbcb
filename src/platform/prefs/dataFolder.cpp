#include "platform/prefs/dataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace crown {
namespace {

constexpr const char* gameFolderName = "Crownmarch";
constexpr const char* preferenceFileName = "prefs.sqlite";

// Unset and empty variables both count as absent.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string homeFolder() {
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) return entry->pw_dir;
    return ".";
}

std::string chooseDataFolder() {
    if (std::string own = environment("CROWNMARCH_DATA_DIR"); !own.empty()) return withoutTrailingSlashes(own);
    // Relative values of XDG_DATA_HOME are invalid and must be ignored.
    if (std::string xdg = environment("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') {
        return withoutTrailingSlashes(xdg) + "/" + gameFolderName;
    }
    return withoutTrailingSlashes(homeFolder()) + "/.local/share/" + gameFolderName;
}

}  // namespace

std::string userDataFolder() {
    std::string folder = chooseDataFolder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::string defaultPreferencePath() {
    return userDataFolder() + "/" + preferenceFileName;
}

}  // namespace crown
