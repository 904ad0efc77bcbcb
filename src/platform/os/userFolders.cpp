/*
 * Finds a user's home and base folders from the environment, with the password database as
 * fallback for home. A base folder's own variable is tried first, and home is looked up only when
 * that is unset, empty or relative.
 */
#include "platform/os/userFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace crown {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The root folder "/" keeps its only slash.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string homeFolder() {
    if (std::string home = environmentValue("HOME"); !home.empty()) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) return entry->pw_dir;
    return {};
}

std::string xdgBaseFolder(const char* xdgVariable, const char* homeRelative) {
    if (std::string xdg = environmentValue(xdgVariable); !xdg.empty() && xdg.front() == '/')
        return withoutTrailingSlashes(xdg);
    std::string home = homeFolder();
    if (home.empty()) return {};
    return withoutTrailingSlashes(home) + "/" + homeRelative;
}

}  // namespace crown
