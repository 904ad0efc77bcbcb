/*
 * Builds the path of the folder for saved files and of the preference file in it, trying to create
 * the folder on each request.
 */
#include "platform/prefs/dataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/os/userFolders.h"

namespace crown {
namespace {

constexpr const char* gameFolderName = "Crownmarch";
constexpr const char* preferenceFileName = "prefs.sqlite";

std::string chooseDataFolder() {
    if (std::string own = environmentValue("CROWNMARCH_DATA_DIR"); !own.empty()) return withoutTrailingSlashes(own);
    std::string base = xdgBaseFolder("XDG_DATA_HOME", ".local/share");
    // With no base found, the path is relative to the working directory:
    // ./.local/share/Crownmarch. The override above is returned without the game's folder name
    // added.
    return (base.empty() ? std::string("./.local/share") : base) + "/" + gameFolderName;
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
