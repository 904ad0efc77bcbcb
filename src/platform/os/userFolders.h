#pragma once
// The folders a user's files live in, as the desktop's conventions name them: one place for the rules that the
// data, cache and settings folders share.
#include <string>

namespace crown {

// An environment variable's value; unset and empty variables both read as empty.
std::string environmentValue(const char* name);

std::string withoutTrailingSlashes(std::string path);

// $HOME, else the user's entry in the password database; empty when neither names a folder.
std::string homeFolder();

// $`xdgVariable` when it holds an absolute path (relative values are invalid and ignored), else
// home/`homeRelative`; without trailing slashes, and empty when there is no home folder either.
std::string xdgBaseFolder(const char* xdgVariable, const char* homeRelative);

}  // namespace crown
