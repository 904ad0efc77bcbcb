#pragma once
// A child program tied to this one: it never outlives the process that started it. It is ended when its owner
// ends it or goes away, and the system ends it as well when this process dies without a word (a crash, a kill),
// so a helper started by the game is never left behind.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace crown {

class TiedProcess {
public:
    // Starts the program at the path argv[0] with exactly `argv`; `extraEnvironment` ("NAME=value") is laid over
    // this process's environment. Its output and errors go to `outputPath` (appended), or nowhere when empty.
    // Null with `error` when it could not start.
    static std::unique_ptr<TiedProcess> start(const std::vector<std::string>& argv,
                                              const std::vector<std::string>& extraEnvironment,
                                              const std::string& outputPath, std::string& error);
    ~TiedProcess();
    TiedProcess(const TiedProcess&) = delete;
    TiedProcess& operator=(const TiedProcess&) = delete;

    pid_t id() const { return pid; }
    // Whether it is still running; a child that has ended is reaped here.
    bool running();
    // Asks it to end, waits up to `graceSeconds`, then kills it; returns once it is gone. Harmless when it ended.
    void end(double graceSeconds = 2);
    // The wait status once it has ended and been reaped.
    std::optional<int> waitStatus() const { return status; }

private:
    explicit TiedProcess(pid_t child) : pid(child) {}
    bool reap(bool block);

    pid_t pid = -1;
    std::optional<int> status;
};

// The path of the program this process runs, for starting another copy of it; empty when unknown.
std::string currentExecutablePath();

}  // namespace crown
