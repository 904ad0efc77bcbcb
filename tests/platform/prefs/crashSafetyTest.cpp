// Nothing a writer reported as saved is lost when the writer is killed at any moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "crownTestPaths.h"
#include "platform/log/log.h"
#include "platform/prefs/sqlitePreferenceStore.h"
#include "prefsTestSupport.h"

extern char** environ;

namespace crown {
namespace {

constexpr int killRounds = 40;
constexpr int sharedKillRounds = 15;
constexpr int maxKillDelayMicroseconds = 20000;
// More than a writer can finish before it is killed.
constexpr long writesPerChild = 1000000;

// A running prefs_writer whose reported indices are read from a pipe.
class Writer {
public:
    Writer(const std::string& path, long first) {
        int fds[2];
        if (::pipe(fds) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        const std::string program = std::string(CROWN_TEST_TOOLS_DIR) + "/prefs_writer";
        const std::string firstText = std::to_string(first);
        const std::string countText = std::to_string(writesPerChild);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()),
                        const_cast<char*>(firstText.c_str()), const_cast<char*>(countText.c_str()), nullptr};
        int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        output = fds[0];
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
            pid = -1;
        }
    }

    // A test that stops early must not leave a writer running.
    ~Writer() {
        if (pid > 0) kill();
        if (output >= 0) ::close(output);
    }

    // Blocks until the writer has reported at least one index (or closed its output).
    void waitForFirstReport() {
        while (reported.empty() && readMore()) {
        }
    }

    // Returns the wait status after the writer is gone; reads whatever it reported before dying.
    int kill() {
        if (pid <= 0) return -1;
        ::kill(pid, SIGKILL);
        while (readMore()) {
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }

    std::vector<long> reported;

private:
    bool readMore() {
        char chunk[4096];
        ssize_t size = ::read(output, chunk, sizeof chunk);
        if (size < 0 && errno == EINTR) return true;
        if (size <= 0) return false;
        pending.append(chunk, static_cast<size_t>(size));
        // Only whole lines count: a partial line is a report that was never finished.
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            reported.push_back(std::stol(pending.substr(0, end)));
        }
        return true;
    }

    pid_t pid = -1;
    int output = -1;
    std::string pending;
};

class PreferenceCrashSafety : public ::testing::Test {
protected:
    // Each round starts `writersAtOnce` writers on the same file, each continuing its own range of
    // indices, and kills them all at one random moment after each has reported a write.
    void runRounds(int rounds, int writersAtOnce) {
        next.resize(static_cast<size_t>(writersAtOnce));
        for (int lane = 0; lane < writersAtOnce; ++lane) next[static_cast<size_t>(lane)] = lane * laneStride;
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::unique_ptr<Writer>> writers;
            for (long first : next) writers.push_back(std::make_unique<Writer>(path, first));
            for (auto& writer : writers) writer->waitForFirstReport();
            std::this_thread::sleep_for(std::chrono::microseconds(killDelay(random)));
            for (size_t lane = 0; lane < writers.size(); ++lane) {
                Writer& writer = *writers[lane];
                int status = writer.kill();
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                    << "round " << round << ": a writer ended by itself with status " << status;
                ASSERT_FALSE(writer.reported.empty()) << "round " << round;
                for (size_t i = 0; i < writer.reported.size(); ++i) {
                    ASSERT_EQ(writer.reported[i], next[lane] + static_cast<long>(i)) << "round " << round;
                }
                next[lane] += static_cast<long>(writer.reported.size());
            }
        }
    }

    void expectEveryReportedWriteSaved() {
        EXPECT_EQ(test::queryText(path, "PRAGMA integrity_check"), "ok");
        LogCapture log;
        auto store = SqlitePreferenceStore::open(path);
        ASSERT_NE(dynamic_cast<SqlitePreferenceStore*>(store.get()), nullptr);
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        long reported = 0;
        std::vector<long> lost;
        for (size_t lane = 0; lane < next.size(); ++lane) {
            for (long i = static_cast<long>(lane) * laneStride; i < next[lane]; ++i, ++reported) {
                const std::string index = std::to_string(i);
                if (store->getInt("k" + index, -1) != i || store->getString("s" + index) != "value-" + index) {
                    lost.push_back(i);
                }
            }
        }
        EXPECT_GT(reported, 0);
        EXPECT_TRUE(lost.empty()) << lost.size() << " of " << reported << " reported writes lost, first "
                                  << lost.front();
        RecordProperty("reportedWrites", std::to_string(reported));
    }

    static constexpr long laneStride = 100000000;

    test::TempFolder folder;
    const std::string path = folder.file("prefs.sqlite");
    const unsigned seed = std::random_device()();
    std::mt19937 random{seed};
    std::uniform_int_distribution<int> killDelay{0, maxKillDelayMicroseconds};
    std::vector<long> next;
};

TEST_F(PreferenceCrashSafety, EveryReportedWriteSurvivesKillsAtRandomMoments) {
    SCOPED_TRACE("kill delay seed " + std::to_string(seed));
    runRounds(killRounds, 1);
    expectEveryReportedWriteSaved();
}

TEST_F(PreferenceCrashSafety, TwoWritersSharingTheFileLoseNothingWhenKilled) {
    SCOPED_TRACE("kill delay seed " + std::to_string(seed));
    runRounds(sharedKillRounds, 2);
    expectEveryReportedWriteSaved();
}

}  // namespace
}  // namespace crown
