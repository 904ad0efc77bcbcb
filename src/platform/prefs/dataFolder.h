#pragma once
// Where this user's saved files live.
#include <string>

namespace crown {

// $CROWNMARCH_DATA_DIR when set, else $XDG_DATA_HOME/Crownmarch, else $HOME/.local/share/Crownmarch.
// The folder is created when missing; if that fails the path is still returned and whoever opens a file
// there reports the problem.
std::string userDataFolder();

// The production preference file inside userDataFolder().
std::string defaultPreferencePath();

}  // namespace crown
