/*
 * Reads a whole file into a string, but only a regular file of limited size. readRegularFile
 * checks the path's status, opens it, checks what was opened again and then reads in chunks,
 * holding the size limit throughout. Each failure comes back as a kind plus a phrase that says
 * what went wrong.
 */
#include "platform/os/regularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace crown {
namespace {

FileReadResult failed(FileReadFailure failure, std::string problem) {
    return {failure, std::move(problem)};
}

// ENOENT alone counts as missing; a path barred by permissions, for one, is unreadable.
FileReadResult systemError(const char* doing, int error) {
    return failed(error == ENOENT ? FileReadFailure::missing : FileReadFailure::unreadable,
                  std::string(doing) + ": " + std::strerror(error));
}

FileReadResult checkStatus(const struct stat& info, size_t maxBytes) {
    if (S_ISDIR(info.st_mode)) return failed(FileReadFailure::folder, "is a folder, not a file");
    if (!S_ISREG(info.st_mode)) return failed(FileReadFailure::notRegular, "is not a regular file");
    // The limit itself is still allowed: with maxBytes 100, a file of 100 bytes passes and one of
    // 101 fails.
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        return failed(FileReadFailure::tooLarge, "is " + std::to_string(info.st_size) + " bytes, more than the " +
                                                     std::to_string(maxBytes) + " bytes such a file may have");
    }
    return {};
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

}  // namespace

FileReadResult readRegularFile(const std::string& path, size_t maxBytes, std::string& text) {
    text.clear();
    struct stat info {};
    // Checked by name first, because merely opening a pipe or a device can block or have effects.
    if (::stat(path.c_str(), &info) != 0) return systemError("cannot open the file", errno);
    if (FileReadResult status = checkStatus(info, maxBytes); !status) return status;

    // Non-blocking, in case the file was swapped for a pipe since the check; the status of what was opened
    // is checked again.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.fd < 0) return systemError("cannot open the file", errno);
    if (::fstat(file.fd, &info) != 0) return systemError("cannot read the file", errno);
    if (FileReadResult status = checkStatus(info, maxBytes); !status) return status;

    // Only a first guess: the file can still change size while it is read.
    text.reserve(static_cast<size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
        ssize_t size = ::read(file.fd, chunk, sizeof chunk);
        if (size < 0 && errno == EINTR) continue;
        if (size < 0) return systemError("cannot read the file", errno);
        if (size == 0) break;
        // With maxBytes 100, a file that had 90 bytes at the check and now yields 120 stops here,
        // before the excess is appended.
        if (text.size() + static_cast<size_t>(size) > maxBytes) {
            text.clear();
            return failed(FileReadFailure::tooLarge,
                          "grew past the " + std::to_string(maxBytes) + " bytes such a file may have while being read");
        }
        text.append(chunk, static_cast<size_t>(size));
    }
    return {};
}

}  // namespace crown
