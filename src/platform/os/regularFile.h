#pragma once
// Reading a whole file that a user or the game's data names: only a regular file, and only up to a size.
#include <cstddef>
#include <string>

namespace crown {

enum class FileReadFailure { none, missing, folder, notRegular, tooLarge, unreadable };

struct FileReadResult {
    FileReadFailure failure = FileReadFailure::none;
    // What went wrong, worded to follow the file's name ("is a folder, not a file"); empty on success.
    std::string problem;
    explicit operator bool() const { return failure == FileReadFailure::none; }
};

// Reads the file at `path` into `text`. Folders, pipes, devices and sockets are refused from their status,
// before anything opens them: a pipe without a writer would block the open, a device may never end. A file
// larger than `maxBytes` is refused before it is read, and so is one that grows past it while being read.
FileReadResult readRegularFile(const std::string& path, size_t maxBytes, std::string& text);

}  // namespace crown
