// A child tied to the game: it starts with the given arguments and environment, ends when asked (a stubborn one
// is killed after the grace time), and never outlives its parent, whether the parent returns or is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "crownTestPaths.h"
#include "platform/os/tiedProcess.h"
#include "prefs/prefsTestSupport.h"

namespace crown {
namespace {

using namespace std::chrono_literals;

// Gone, or a zombie nobody reaps yet (a container's first process may not reap orphans at once).
bool gone(pid_t pid) {
    // Signal 0 is not delivered; it only asks whether the process can be signalled. A zombie still
    // answers, which is why its state is read next.
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may hold a ')' of its own, so the last one is
    // taken. The state letter follows after a space: in "12 (sleep) Z" the ')' is at 9 and the Z
    // at 11.
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

bool goneWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (gone(pid)) return true;
        std::this_thread::sleep_for(10ms);
    }
    // A last look, for a process that ended during the final sleep; with a limit of zero it is the
    // only one.
    return gone(pid);
}

TEST(TiedProcess, RunsUntilEndedAndIsReapedWithTheSignalItGot) {
    std::string error;
    auto child = TiedProcess::start({"/bin/sleep", "30"}, {}, "", error);
    ASSERT_TRUE(child) << error;
    const pid_t pid = child->id();
    EXPECT_TRUE(child->running());
    child->end();
    EXPECT_FALSE(child->running());
    ASSERT_TRUE(child->waitStatus());
    EXPECT_TRUE(WIFSIGNALED(*child->waitStatus()) && WTERMSIG(*child->waitStatus()) == SIGTERM);
    EXPECT_TRUE(gone(pid));
    child->end();  // a second end is harmless
}

TEST(TiedProcess, OneThatIgnoresTheRequestIsKilledAfterTheGraceTime) {
    test::TempFolder folder;
    const std::string ready = folder.file("ready");
    std::string error;
    // The file is touched after the trap is set, so waiting for it makes sure that SIGTERM is
    // already ignored when end() is called.
    auto child = TiedProcess::start({"/bin/sh", "-c", "trap '' TERM; touch " + ready + "; sleep 30"}, {}, "", error);
    ASSERT_TRUE(child) << error;
    while (!std::ifstream(ready)) std::this_thread::sleep_for(10ms);
    const auto before = std::chrono::steady_clock::now();
    child->end(0.2);
    // Only a lower bound, a little under the 200 ms of grace: a busy machine can make the wait
    // longer but not spoil the check.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 150ms);
    ASSERT_TRUE(child->waitStatus());
    EXPECT_TRUE(WIFSIGNALED(*child->waitStatus()) && WTERMSIG(*child->waitStatus()) == SIGKILL);
}

TEST(TiedProcess, GetsItsArgumentsWholeTheExtraEnvironmentAndItsOutputFile) {
    test::TempFolder folder;
    const std::string out = folder.file("out.txt");
    std::string error;
    // After the command, sh takes "sh" as $0 and "two words" as $1. The space shows that an
    // argument is not split, and HOME that a given variable replaces an inherited one.
    auto child = TiedProcess::start({"/bin/sh", "-c", "echo \"$1|$CROWN_TIED|$HOME\"", "sh", "two words"},
                                    {"CROWN_TIED=set here", "HOME=/elsewhere"}, out, error);
    ASSERT_TRUE(child) << error;
    while (child->running()) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(child->waitStatus());
    EXPECT_TRUE(WIFEXITED(*child->waitStatus()) && WEXITSTATUS(*child->waitStatus()) == 0);
    EXPECT_EQ(test::readBytes(out), "two words|set here|/elsewhere\n");
}

TEST(TiedProcess, AProgramThatCannotRunEndsAtOnceAndNoArgumentsIsRefused) {
    std::string error;
    auto child = TiedProcess::start({"/no/such/program"}, {}, "", error);
    // Starting succeeds even so: the failure shows only in the exit status, 127 as shells use for
    // a command not found.
    ASSERT_TRUE(child) << error;
    while (child->running()) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(WIFEXITED(*child->waitStatus()) && WEXITSTATUS(*child->waitStatus()) == 127);
    EXPECT_FALSE(TiedProcess::start({}, {}, "", error));
    EXPECT_FALSE(error.empty());
}

TEST(TiedProcess, NeverOutlivesItsParent) {
    for (const char* how : {"return", "killed"}) {
        test::TempFolder folder;
        std::string error;
        const int status = test::runToFiles({CROWN_TEST_TOOLS_DIR "/tied_parent", how, "/bin/sleep", "30"},
                                            folder.file("out"), folder.file("err"), {}, error);
        ASSERT_GE(status, 0) << error;
        const std::string out = test::readBytes(folder.file("out"));
        ASSERT_FALSE(out.empty()) << how << ": " << test::readBytes(folder.file("err"));
        // The helper writes the child's process id to its output. The child would sleep 30 s, so
        // it cannot pass the 3 s check below by simply finishing.
        const pid_t child = static_cast<pid_t>(std::stol(out));
        EXPECT_TRUE(goneWithin(child, 3000ms)) << how << ": the child " << child << " is still running";
        if (!gone(child)) ::kill(child, SIGKILL);
    }
}

TEST(TiedProcess, KnowsThePathOfItsOwnProgram) {
    const std::string self = currentExecutablePath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.substr(self.rfind('/') + 1), "crown_tests");
}

}  // namespace
}  // namespace crown
