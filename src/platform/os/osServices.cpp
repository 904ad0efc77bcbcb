/*
 * Carries out the game's requests on the desktop: web pages and clipboard texts go out through
 * child programs, and shares end in a notice. openUrl and quit do the shared checks and logging,
 * then hand over to the platform's overrides. The desktop services work through a ProcessSpawner,
 * whose system version starts a program, feeds it its input and remembers its pid until a later
 * reaping finds it ended. A recording version keeps requests in lists instead, and the last part
 * picks which services a run uses.
 */
#include "platform/os/osServices.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/log/log.h"

extern char** environ;

namespace crown {
namespace {

// A child that never reads its input must not hang the game.
constexpr int inputTimeoutSeconds = 1;

// Only `text` is lowered, so `prefix` must be given in lower case. The folding is plain ASCII,
// whatever the locale.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

void sendAll(int fd, std::string_view bytes) {
    timeval timeout{inputTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    while (!bytes.empty()) {
        // MSG_NOSIGNAL: a child that exits early must not kill the game with SIGPIPE.
        ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        // A timeout arrives here as EAGAIN, a child that has gone as EPIPE; both give up the
        // remaining bytes. The time limit holds for each send, so a slow child that keeps reading
        // is still served.
        if (sent <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
}

}  // namespace

bool isWebAddress(std::string_view address) {
    std::string_view rest;
    if (startsWithIgnoringCase(address, "https://"))
        rest = address.substr(8);
    else if (startsWithIgnoringCase(address, "http://"))
        rest = address.substr(7);
    else
        return false;
    // The cast lets bytes from 0x80 up, as in UTF-8, pass: as signed chars they would be negative
    // and count as below a space.
    for (char c : address)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    size_t hostEnd = rest.find_first_of("/?#");
    return hostEnd != 0 && !rest.empty();
}

// ---- OsServices ----------------------------------------------------------------------------------------

bool OsServices::openUrl(std::string_view address) {
    if (!isWebAddress(address)) {
        Log::write("Refused to open \"" + std::string(address) + "\": only http and https web addresses are opened");
        return false;
    }
    return openWebAddress(std::string(address));
}

void OsServices::quit() {
    Log::write("Quit requested");
    quitAsked = true;
    endApp();
}

void OsServices::showNotice(std::string text) {
    // Logged first, because the move below takes the text away.
    Log::write(text);
    notice = std::move(text);
    ++notices;
}

// ---- SystemProcessSpawner ------------------------------------------------------------------------------

SystemProcessSpawner::~SystemProcessSpawner() {
    reapEnded();
}

void SystemProcessSpawner::reapEnded() {
    std::erase_if(children, [](pid_t pid) {
        int status = 0;
        // waitpid gives 0 while the child runs, its pid once it has ended and -1 on an error such
        // as no such child; the last two leave the list. WNOHANG keeps this from waiting, so the
        // destructor leaves running programs alone.
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

bool SystemProcessSpawner::spawn(const std::vector<std::string>& argv, std::string_view input, std::string& error) {
    reapEnded();
    if (argv.empty() || argv[0].empty()) {
        error = "no program named";
        return false;
    }
    int pipeEnds[2] = {-1, -1};
    // A socket pair rather than a pipe, since the send timeout and MSG_NOSIGNAL work only on
    // sockets. Close-on-exec leaves the child just the copy dup2 makes; if it also held our end,
    // it would never see its input finish.
    if (!input.empty() && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) {
        error = std::string("cannot make its input: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input.empty())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDIN_FILENO);
    // Our standard output is the game's log; what the program prints has no place there.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns the error number instead of setting errno, hence strerror(result)
    // below.
    int result = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy. Kept open here, this end would hide the child's exit from send.
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
    if (result != 0) {
        if (pipeEnds[0] >= 0) close(pipeEnds[0]);
        error = argv[0] + " did not start: " + std::strerror(result);
        return false;
    }
    children.push_back(pid);
    if (pipeEnds[0] >= 0) {
        sendAll(pipeEnds[0], input);
        // Closing marks the end of the input, which wl-copy and xclip read up to.
        close(pipeEnds[0]);
    }
    return true;
}

bool SystemProcessSpawner::hasProgram(std::string_view program) const {
    auto executable = [](const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    if (program.empty()) return false;
    if (program.find('/') != std::string_view::npos) return executable(std::string(program));
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        size_t colon = folders.find(':');
        // An empty entry stands for the current folder: "/usr/bin::/bin" gives "/usr/bin", "." and
        // "/bin". At the last entry colon is npos and substr takes all that is left.
        std::string_view folder = folders.substr(0, colon);
        std::string dir = folder.empty() ? "." : std::string(folder);
        if (executable(dir + "/" + std::string(program))) return true;
        if (colon == std::string_view::npos) return false;
        folders.remove_prefix(colon + 1);
    }
}

// ---- DesktopOsServices ---------------------------------------------------------------------------------

DesktopOsServices::DesktopOsServices() : spawner(ownSpawner) {}

// The given spawner is referenced, not owned, and must outlive this object; ownSpawner then starts
// nothing.
DesktopOsServices::DesktopOsServices(ProcessSpawner& spawner) : spawner(spawner) {}

bool DesktopOsServices::openWebAddress(const std::string& address) {
    std::string error;
    // Success means xdg-open started, not that a page appeared: its exit status is not looked at.
    if (!spawner.spawn({"xdg-open", address}, {}, error)) {
        Log::write("Could not open " + address + ": " + error);
        return false;
    }
    Log::write("Opening " + address);
    return true;
}

bool DesktopOsServices::copyWithTool(std::string_view text) {
    // Wayland comes first because such a session often sets DISPLAY too, for X11 programs. The
    // text goes in as input, not as an argument.
    std::vector<std::string> command;
    if (environmentSet("WAYLAND_DISPLAY") && spawner.hasProgram("wl-copy"))
        command = {"wl-copy"};
    else if (environmentSet("DISPLAY") && spawner.hasProgram("xclip"))
        command = {"xclip", "-selection", "clipboard"};
    else
        return false;
    std::string error;
    if (spawner.spawn(command, text, error)) return true;
    Log::write("Could not copy to the clipboard: " + error);
    return false;
}

void DesktopOsServices::shareText(std::string_view, std::string_view text, std::string_view) {
    bool copied = (clipboard && clipboard(text)) || copyWithTool(text);
    if (copied)
        showNotice("Copied to the clipboard: " + std::string(text));
    else
        showNotice("No clipboard to copy to (install wl-copy or xclip); the text is: " + std::string(text));
}

// ---- RecordingOsServices -------------------------------------------------------------------------------

bool RecordingOsServices::openWebAddress(const std::string& address) {
    openedAddresses.push_back(address);
    Log::write("Opening " + address);
    // Reports success, so openUrl's callers carry on as if the browser had opened.
    return true;
}

void RecordingOsServices::shareText(std::string_view subject, std::string_view text, std::string_view chooserTitle) {
    shares.push_back({std::string(subject), std::string(text), std::string(chooserTitle)});
    showNotice("Sharing \"" + std::string(subject) + "\" through \"" + std::string(chooserTitle) +
               "\": " + std::string(text));
}

// ---- The run's choice ----------------------------------------------------------------------------------

namespace {
OsServices* chosenServices = nullptr;
}

OsServices& defaultOsServices() {
    if (chosenServices) return *chosenServices;
    // Made on the first call that finds no choice, then kept until the program ends.
    static DesktopOsServices desktop;
    return desktop;
}

void setDefaultOsServices(OsServices* services) {
    chosenServices = services;
}

}  // namespace crown
