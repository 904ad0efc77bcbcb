/*
 * Runs another program through fork and exec and keeps its life within this process's. The parent
 * prepares everything, forks, and hands the child's pid to a new object. From then on running, end
 * and the destructor learn the child's state through reap, which stores the wait status once;
 * after that the pid is neither waited for nor signalled, since the system may give the number to
 * another process.
 */
#include "platform/os/tiedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace crown {
namespace {

constexpr auto pollStep = std::chrono::milliseconds(10);
// Exclusive upper bound of the loop that closes descriptors one by one; the glibc branch uses
// close_range and leaves this unread.
[[maybe_unused]] constexpr int openFilesToClose = 1024;

// Whether `entry` ("NAME=value") sets the variable that `other` sets.
bool sameName(const std::string& entry, const char* other) {
    // An entry without '=' counts as a bare name. The '=' check after the prefix match keeps
    // "PATH=/x" from replacing "PATHS=1": four characters match, but the next one is 'S'.
    const size_t eq = entry.find('=');
    const size_t length = eq == std::string::npos ? entry.size() : eq;
    return std::strncmp(entry.c_str(), other, length) == 0 && other[length] == '=';
}

}  // namespace

std::unique_ptr<TiedProcess> TiedProcess::start(const std::vector<std::string>& argv,
                                                const std::vector<std::string>& extraEnvironment,
                                                const std::string& outputPath, std::string& error) {
    if (argv.empty() || argv[0].empty()) {
        error = "no program to start";
        return nullptr;
    }
    // Everything the child needs is made before the fork: between fork and exec only calls that are safe in a
    // copy of a threaded process are made.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; e && *e; ++e) {
        bool replaced = false;
        for (const std::string& extra : extraEnvironment) replaced = replaced || sameName(extra, *e);
        if (!replaced) env.push_back(*e);
    }
    for (const std::string& extra : extraEnvironment) env.push_back(const_cast<char*>(extra.c_str()));
    env.push_back(nullptr);

    const char* outputName = outputPath.empty() ? "/dev/null" : outputPath.c_str();
    // Close-on-exec applies to this descriptor only; the copies dup2 makes on the standard streams
    // lose the flag and survive the exec.
    const int output = ::open(outputName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (output < 0) {
        error = "cannot open " + std::string(outputName) + ": " + std::strerror(errno);
        return nullptr;
    }
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Taken before the fork so the child can tell whether its parent died before prctl took
    // effect, when no signal would come.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Dies with the thread that started it; and if this process is already gone, ends at once.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        if (input >= 0) ::dup2(input, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        // The parent's sockets (a room server's among them) stay with the parent.
#if defined(__GLIBC__)
        ::close_range(3, ~0U, 0);
#else
        for (int fd = 3; fd < openFilesToClose; ++fd) ::close(fd);
#endif
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    // Saved at once, because the close calls below may overwrite errno.
    const int forkError = errno;
    ::close(output);
    if (input >= 0) ::close(input);
    if (child < 0) {
        error = std::string("cannot start a process: ") + std::strerror(forkError);
        return nullptr;
    }
    // A failed execve is not seen here: it shows later as exit code 127 in the wait status.
    return std::unique_ptr<TiedProcess>(new TiedProcess(child));
}

TiedProcess::~TiedProcess() {
    end();
}

bool TiedProcess::reap(bool block) {
    if (status) return true;
    int got = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &got, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    // ECHILD means there is no such child left to wait for, so it counts as ended, with -1
    // standing for an unknown status.
    if (r == pid || (r < 0 && errno == ECHILD)) {
        status = r == pid ? got : -1;
        return true;
    }
    return false;
}

bool TiedProcess::running() {
    return pid > 0 && !reap(false);
}

void TiedProcess::end(double graceSeconds) {
    if (pid <= 0 || reap(false)) return;
    ::kill(pid, SIGTERM);
    // Zero or negative grace leaves no waiting, so SIGKILL follows SIGTERM directly.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(graceSeconds > 0 ? graceSeconds : 0);
    while (std::chrono::steady_clock::now() < deadline) {
        if (reap(false)) return;
        std::this_thread::sleep_for(pollStep);
    }
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait collects the child and leaves no zombie.
    reap(true);
}

std::string currentExecutablePath() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

}  // namespace crown
