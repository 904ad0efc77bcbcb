// Nothing a writer reported as saved is lost when the writer is killed at any moment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "childProcess.h"
#include "crownTestPaths.h"
#include "platform/log/log.h"
#include "platform/prefs/sqlitePreferenceStore.h"
#include "prefsTestSupport.h"

namespace crown {
namespace {

constexpr int killRounds = 40;
constexpr int sharedKillRounds = 15;
constexpr int maxKillDelayMicroseconds = 20000;
// More than a writer can finish before it is killed.
constexpr long writesPerChild = 1000000;

// A running prefs_writer; each line it reports is an index whose writes have returned.
class Writer {
public:
    Writer(const std::string& path, long first, bool grouped) : process(arguments(path, first, grouped)) {}

    // Blocks until the writer has reported at least one index (or closed its output).
    void waitForFirstReport() {
        process.waitForLine([](const std::string&) { return true; }, std::chrono::minutes(1));
    }

    // Returns the wait status after the writer is gone; `reported` then holds what it reported before dying.
    int kill() {
        int status = process.kill();
        for (const std::string& line : process.lines) reported.push_back(std::stol(line));
        return status;
    }

    std::vector<long> reported;

private:
    static std::vector<std::string> arguments(const std::string& path, long first, bool grouped) {
        std::vector<std::string> args{std::string(CROWN_TEST_TOOLS_DIR) + "/prefs_writer", path, std::to_string(first),
                                      std::to_string(writesPerChild)};
        if (grouped) args.push_back("--grouped");
        return args;
    }

    test::ChildProcess process;
};

class PreferenceCrashSafety : public ::testing::Test {
protected:
    // Each round starts `writersAtOnce` writers on the same file, each continuing its own range of
    // indices, and kills them all at one random moment after each has reported a write.
    void runRounds(int rounds, int writersAtOnce, bool grouped = false) {
        next.resize(static_cast<size_t>(writersAtOnce));
        for (int lane = 0; lane < writersAtOnce; ++lane) next[static_cast<size_t>(lane)] = lane * laneStride;
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::unique_ptr<Writer>> writers;
            for (long first : next) writers.push_back(std::make_unique<Writer>(path, first, grouped));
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
                // The index in flight when the kill came is the next one: its group is whole or absent.
                if (grouped) expectGroupWholeOrAbsent(next[lane], round);
            }
        }
    }

    void expectGroupWholeOrAbsent(long index, int round) {
        const std::string i = std::to_string(index);
        const std::string count = test::queryText(
            path, "SELECT count(*) FROM prefs WHERE key IN ('k" + i + "', 's" + i + "') OR key GLOB 'g" + i + "_*'");
        if (count == "0") {
            ++groupsAbsent;
        } else {
            ++groupsWhole;
            EXPECT_EQ(count, std::to_string(keysPerGroup)) << "round " << round << ": group " << index << " is partial";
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
    // k, s and the eight extras of prefs_writer --grouped.
    static constexpr int keysPerGroup = 10;
    int groupsWhole = 0;
    int groupsAbsent = 0;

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

TEST_F(PreferenceCrashSafety, AGroupOfWritesIsWholeOrAbsentAfterKillsAtRandomMoments) {
    SCOPED_TRACE("kill delay seed " + std::to_string(seed));
    runRounds(killRounds, 1, true);
    expectEveryReportedWriteSaved();
    RecordProperty("groupsCommittedUnreported", std::to_string(groupsWhole));
    RecordProperty("groupsAbsent", std::to_string(groupsAbsent));
}

}  // namespace
}  // namespace crown
