/*
 * Runs a program for a test and collects its standard output as lines through a pipe. readMore
 * moves bytes from the pipe into pending and cuts complete lines off it, and waitForLine searches
 * those lines until a deadline. Both kill and wait read to the end of the output before reap
 * collects the exit status, so a child with much to say cannot block on a full pipe.
 */
#include "childProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace crown::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int fds[2];
    // Both ends close on exec, but the copy made by dup2 stays open as the child's output. The
    // parent closes its own write end after the spawn, or reading would never reach the end.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed: " << std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    output = fds[0];
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
        pid = -1;
    }
}

ChildProcess::~ChildProcess() {
    if (pid > 0) kill();
    if (output >= 0) ::close(output);
}

// True means go on, even if nothing arrived; false means the output has ended or failed. A
// negative timeout waits without limit.
bool ChildProcess::readMore(int timeoutMilliseconds) {
    if (output < 0) return false;
    pollfd ready{output, POLLIN, 0};
    int polled = ::poll(&ready, 1, timeoutMilliseconds);
    if (polled < 0 && errno == EINTR) return true;
    if (polled == 0) return true;
    char chunk[4096];
    ssize_t size = ::read(output, chunk, sizeof chunk);
    if (size < 0 && errno == EINTR) return true;
    if (size <= 0) return false;
    pending.append(chunk, static_cast<size_t>(size));
    // An unfinished line stays in pending: "ab\ncd" yields "ab" and keeps "cd".
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        lines.push_back(pending.substr(0, end));
    }
    return true;
}

bool ChildProcess::waitForLine(const std::function<bool(const std::string&)>& wanted, std::chrono::milliseconds limit) {
    const auto giveUpAt = std::chrono::steady_clock::now() + limit;
    size_t looked = 0;
    for (;;) {
        for (; looked < lines.size(); ++looked) {
            if (wanted(lines[looked])) return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(giveUpAt - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (!readMore(static_cast<int>(left.count()))) return false;
    }
}

int ChildProcess::reap() {
    if (pid > 0) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        exited = true;
    }
    return status;
}

int ChildProcess::kill() {
    if (pid > 0) ::kill(pid, SIGKILL);
    while (readMore(-1)) {
    }
    return reap();
}

int ChildProcess::wait() {
    while (readMore(-1)) {
    }
    return reap();
}

}  // namespace crown::test
