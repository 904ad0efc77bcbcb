#pragma once
// A program started by a test, whose output lines the test reads and which it may kill at any moment.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace crown::test {

class ChildProcess {
public:
    // Starts `argv[0]` with the arguments; its standard output is read here, its standard error is dropped.
    explicit ChildProcess(const std::vector<std::string>& argv);
    // A test that stops early must not leave a child running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid > 0 || exited; }

    // Reads until a whole line satisfies `wanted`, the output ends or `limit` passes; true when a line did.
    bool waitForLine(const std::function<bool(const std::string&)>& wanted, std::chrono::milliseconds limit);
    // Sends SIGKILL, reads whatever was written before it died and reaps it. Returns the wait status.
    int kill();
    // Reads everything until the child closes its output, then reaps it. Returns the wait status.
    int wait();

    // Whole lines written so far: a partial line is a report that was never finished.
    std::vector<std::string> lines;

private:
    // False once the output has ended.
    bool readMore(int timeoutMilliseconds);
    int reap();

    pid_t pid = -1;
    int output = -1;
    bool exited = false;
    int status = 0;
    std::string pending;
};

}  // namespace crown::test
