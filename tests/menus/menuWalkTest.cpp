// The game itself, run headless with an input script: from the splash through the main menu and the campaign
// menu into a level and back home through the pause menu, with the scene changes at the moments the menus
// promise, one music player throughout, and a page opened and the quit asked for without touching the system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "../platform/prefs/prefsTestSupport.h"
#include "crownTestPaths.h"

extern char** environ;

namespace crown {
namespace {

constexpr double frame = 1.0 / 60;

struct ScriptedRun {
    int exitCode = -1;
    std::string out;
    nlohmann::json report;
};

ScriptedRun playScript(const test::TempFolder& folder, const std::string& script, double seconds) {
    test::writeBytes(folder.file("walk.txt"), script);
    std::vector<std::string> args = {CROWN_GAME_EXE,
                                     "--headless",
                                     "--memory-prefs",
                                     "--seconds",
                                     std::to_string(seconds),
                                     "--input",
                                     folder.file("walk.txt"),
                                     "--report",
                                     folder.file("report.json")};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outPath = folder.file("stdout.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ScriptedRun run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = test::readBytes(outPath);
    run.report = nlohmann::json::parse(test::readBytes(folder.file("report.json")), nullptr, false);
    return run;
}

TEST(MenuWalk, FromTheSplashIntoALevelAndBackHome) {
    test::TempFolder folder;
    // Game time stands still while the level is paused, so the pause menu's taps are due at the pause itself.
    ScriptedRun run = playScript(folder, R"(3.5 tap #campaign
6.5 tap #level1
7.99 key Escape
7.99 tap 2 2
7.99 tap name:HomeButton
)",
                                 9);
    ASSERT_EQ(run.exitCode, 0);
    const auto& changes = run.report["sceneChanges"];
    ASSERT_EQ(changes.size(), 5u) << changes.dump();
    std::vector<std::string> names;
    for (auto& c : changes) names.push_back(c["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"splash", "menu", "CampaignOne_Menu", "CampaignOne_Level_1", "menu"}));
    EXPECT_NEAR(changes[1]["time"].get<double>(), 3 + frame, frame / 2) << "three seconds after the first tick";
    // A tap is read when the mouse comes up, one frame after the time it is due.
    EXPECT_NEAR(changes[2]["time"].get<double>(), 3.5 + frame + 2.5, frame);
    EXPECT_NEAR(changes[3]["time"].get<double>(), 6.5 + frame + 0.5, frame);
    int players = 0;
    for (auto& e : run.report["entities"])
        if (e["name"] == "musicPlayerStatic") ++players;
    EXPECT_EQ(players, 1);
    EXPECT_EQ(run.out.find("is not in the build"), std::string::npos) << run.out;
}

// The pause leaves the time scale at 0; the reloaded level must not inherit it, or its clock never runs again
// and the run ends at its frame cap.
TEST(MenuWalk, ReplayFromThePausePanelRunsTheReloadedLevel) {
    test::TempFolder folder;
    ScriptedRun run = playScript(folder, R"(3.5 tap #campaign
6.5 tap #level1
8.0 key Escape
8.0 tap 2 2
8.0 tap name:ReplayButton
)",
                                 14);
    ASSERT_EQ(run.exitCode, 0);
    const auto& changes = run.report["sceneChanges"];
    ASSERT_EQ(changes.size(), 5u) << changes.dump();
    EXPECT_EQ(changes[4]["name"], "CampaignOne_Level_1");
    EXPECT_NEAR(changes[4]["time"].get<double>(), 8.0, 2 * frame) << "the clock stood still during the pause";
    EXPECT_EQ(run.report["endReason"].get<std::string>(), "timeReached");
    EXPECT_NEAR(run.report["simulatedSeconds"].get<double>(), 14.0, 1e-3) << "the reloaded level's clock runs";
}

TEST(MenuWalk, HeadlessRunsRecordPagesAndQuittingInsteadOfAskingTheSystem) {
    test::TempFolder folder;
    ScriptedRun run = playScript(folder, R"(3.5 tap name:MenuButton_02
4.0 hold Escape
4.1 release Escape
5.0 tap name:MenuButton_01
)",
                                 6);
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("Opening https://"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Quit requested"), std::string::npos) << run.out;
    EXPECT_EQ(run.report["sceneChanges"].back()["name"], "quit");
}

}  // namespace
}  // namespace crown
