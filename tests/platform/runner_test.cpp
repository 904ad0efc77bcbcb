// The game executable run headless on small fixture scenes: exit codes, messages and the report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "crownTestPaths.h"
#include "game/gameComponents.h"
#include "platform/backend/headless/headlessFrontend.h"
#include "platform/run/bots.h"
#include "platform/run/gameRunner.h"
#include "prefs/prefsTestSupport.h"

// POSIX leaves this declaration to the program. runGame passes it on, so the child gets the same
// environment as the test.
extern char** environ;

namespace crown {
namespace {

// The parent of the source assets folder is the base: for assets in /src/assets the fixtures are
// in /src/tests/fixtures/runner.
const std::string fixtures =
    std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path().string() + "/tests/fixtures/runner";
// Must stay below `fixtures`: globals of one source file are initialised in the order they are
// defined, and this one reads the other.
const std::string fixtureAssets = fixtures + "/assets";

// An exitCode of -1 means the game did not start. A real exit status lies between 0 and 255, so
// the two cannot be confused.
struct GameRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs the game with `args`, its stdout and stderr caught in files of `folder`.
GameRun runGame(const test::TempFolder& folder, std::vector<std::string> args) {
    // `args` is a copy, so the program path can go in front as argv[0] without touching the
    // caller's list.
    args.insert(args.begin(), CROWN_GAME_EXE);
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which therefore must not change or go away
    // before the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outPath = folder.file("stdout.txt"), errPath = folder.file("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC matters where a test runs the game several times in one folder: a shorter output
    // would otherwise keep the tail of the run before. Files also spare the test from draining
    // pipes while it waits, since a full pipe would block the game.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns its error number and does not promise to set errno, which is why
    // `spawned` goes to strerror below.
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    GameRun run;
    if (spawned != 0) {
        // ASSERT macros return without a value and so do not compile in a function with a result.
        // The failure is recorded here and the default GameRun goes back to the caller.
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
        return run;
    }
    int status = 0;
    // The output files are read after this wait, once the game has ended and written what it had
    // to write.
    waitpid(pid, &status, 0);
    // A death by signal is shown the way shells do it, as 128 plus the signal number: signal 11
    // becomes 139. A crash can thus not pass for the expected 0 or 2.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = test::readBytes(outPath);
    run.err = test::readBytes(errPath);
    return run;
}

// A report that does not parse fails the test here with the path and the parser's message, and the
// caller gets a null value. Comparisons with its fields then fail too, while a get<double>() on a
// missing field throws.
nlohmann::json readReport(const std::string& path) {
    try {
        return nlohmann::json::parse(test::readBytes(path));
    } catch (const nlohmann::json::exception& e) {
        ADD_FAILURE() << path << ": " << e.what();
        return {};
    }
}

// Keeps the order of the report, so callers can check order and names in one comparison. The
// report is const here and a lookup does not add a missing key, so it must already hold
// "entities".
std::vector<std::string> entityNames(const nlohmann::json& report) {
    std::vector<std::string> names;
    for (auto& e : report["entities"]) names.push_back(e["name"]);
    return names;
}

TEST(HeadlessRun, TenSecondsRunSixHundredFramesAndReportTheScene) {
    test::TempFolder folder;
    GameRun run = runGame(folder, {"--headless", "--assets", fixtureAssets, "--scene-file", fixtures + "/field.json",
                                   "--seconds", "10", "--memory-prefs", "--report", folder.file("report.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto report = readReport(folder.file("report.json"));
    // Ten seconds at 60 frames a second.
    EXPECT_EQ(report["frames"], 600);
    // One frame is about 0.0167 seconds, so this tolerance forgives rounding but not a frame too
    // many or too few.
    EXPECT_NEAR(report["simulatedSeconds"].get<double>(), 10.0, 1e-3);
    EXPECT_EQ(report["endReason"], "timeReached");
    EXPECT_EQ(report["finalScene"], "field");
    EXPECT_EQ(report["finalSceneIndex"], -1);  // a file outside the build list
    EXPECT_GT(report["peakMemoryMB"].get<double>(), 0.0);
    EXPECT_EQ(entityNames(report), (std::vector<std::string>{"Main Camera", "Keep", "Tower"}));
    // The indexes rest on the name order checked just above: 1 is Keep and 2 is Tower.
    EXPECT_EQ(report["entities"][1]["tag"], "Castle");
    EXPECT_EQ(report["entities"][1]["id"], "keep");
    EXPECT_EQ(report["entities"][2]["active"], true);
    // The opening scene counts as a change as well, so a run that stays in one scene reports one
    // entry. ASSERT guards the index below.
    ASSERT_EQ(report["sceneChanges"].size(), 1u);
    EXPECT_EQ(report["sceneChanges"][0]["name"], "field");
}

TEST(HeadlessRun, LoadErrorsExitWithTwoNamingTheFile) {
    struct Case {
        const char* file;
        const char* problem;
    };
    const Case cases[] = {
        {"absent.json", "cannot open the file"},
        {"malformed.json", "not valid JSON"},
        {"unknownComponent.json", "component Drawbridge: unknown component"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that a report left by the case before cannot satisfy the
        // checks on this one.
        test::TempFolder folder;
        const std::string path = fixtures + "/" + c.file;
        GameRun run = runGame(folder, {"--headless", "--assets", fixtureAssets, "--scene-file", path, "--memory-prefs",
                                       "--report", folder.file("report.json")});
        EXPECT_EQ(run.exitCode, 2) << c.file;
        EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
        // A failed load still writes the report, with the same problem text as stderr under
        // "error".
        auto report = readReport(folder.file("report.json"));
        EXPECT_EQ(report["endReason"], "loadError") << c.file;
        EXPECT_NE(report["error"].get<std::string>().find(c.problem), std::string::npos) << c.file;
    }
}

TEST(HeadlessRun, ScriptedSceneChangeShowsInTheReport) {
    test::TempFolder folder;
    // A script line is a time in seconds, a command and its arguments. The line with # is skipped,
    // so the change to "second" comes at second 1 of a run of 2.
    test::writeBytes(folder.file("moves.txt"), "# leave the first scene\n1 scene second\n");
    GameRun run =
        runGame(folder, {"--headless", "--assets", fixtureAssets, "--scene", "first", "--seconds", "2", "--input",
                         folder.file("moves.txt"), "--bot", "--memory-prefs", "--report", folder.file("report.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Asking for a bot where none applies is a message, not an error: the exit code stays 0. The
    // message comes again for the second scene, so bots are looked up anew after a scene change.
    EXPECT_NE(run.err.find("no bot for scene first"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no bot for scene second"), std::string::npos) << run.err;
    auto report = readReport(folder.file("report.json"));
    EXPECT_EQ(report["finalScene"], "second");
    // Indexes count from zero in the build list, unlike the -1 of a scene given as a file.
    EXPECT_EQ(report["finalSceneIndex"], 1);
    ASSERT_EQ(report["sceneChanges"].size(), 2u);
    EXPECT_EQ(report["sceneChanges"][1]["name"], "second");
    EXPECT_NEAR(report["sceneChanges"][1]["time"].get<double>(), 1.0, 1e-3);
    EXPECT_EQ(entityNames(report), (std::vector<std::string>{"Second Banner"}));
    // Entities that are switched off are listed too, marked as not active.
    EXPECT_EQ(report["entities"][0]["active"], false);
}

TEST(HeadlessRun, BadScriptsAndArgumentsExitWithTwo) {
    test::TempFolder folder;
    test::writeBytes(folder.file("typo.txt"), "1 tap 5 5\n2 tpa 5 5\n");
    test::writeBytes(folder.file("nowhere.txt"), "1 scene nowhere\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The messages are searched for as substrings, so several give just the stable beginning. Both
    // scripts and arguments must be refused with the same exit code.
    const Case cases[] = {
        {{"--input", folder.file("typo.txt")}, folder.file("typo.txt") + ":2: unknown command \"tpa\""},
        {{"--input", folder.file("nowhere.txt")}, folder.file("nowhere.txt") + ":1: scene \"nowhere\" is not in"},
        {{"--input", folder.file("absent.txt")}, folder.file("absent.txt") + ": cannot open"},
        {{"--scene", "nowhere"}, "scene \"nowhere\" is not in the build list"},
        {{"--seconds", "-1"}, "--seconds needs"},
        {{"--seconds"}, "--seconds needs a value"},
        {{"--seed", "12x"}, "--seed needs"},
        {{"--window", "800by600"}, "--window needs"},
        {{"--window", "0x600"}, "--window needs"},
        {{"--scene", "first", "--scene-file", "x.json"}, "cannot be used together"},
        {{"--prefs", folder.file("p.sqlite"), "--memory-prefs"}, "cannot be used together"},
        {{"--fast"}, "unknown argument \"--fast\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--headless", "--assets", fixtureAssets, "--memory-prefs"};
        // This case brings its own --memory-prefs to clash with --prefs, so the common one is
        // taken off. pop_back removes the right argument because --memory-prefs is last in the
        // list above.
        if (c.args[0] == "--prefs") args.pop_back();
        // The case's arguments go last, which leaves the bare "--seconds" with nothing after it to
        // take as its value.
        args.insert(args.end(), c.args.begin(), c.args.end());
        GameRun run = runGame(folder, args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << "wanted: " << c.message << "\ngot: " << run.err;
    }
}

TEST(HeadlessRun, APrefsFileThatIsNotAGameStoreStopsTheRunAndIsLeftAlone) {
    test::TempFolder folder;
    const std::string notes = folder.file("notes.txt");
    test::writeBytes(notes, "shopping: bread, wax, arrows\n");
    const std::string fifo = folder.file("input.fifo");
    // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here.
    // The game must look at the file type first, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder.file("moves"));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // /dev/zero opens without trouble but has no end, so reading it whole would not finish. The
    // folder has a message of its own.
    const Case cases[] = {
        {{"--prefs", notes}, "the preferences file \"" + notes + "\" is not a store of this game"},
        {{"--prefs", fifo}, "the preferences file \"" + fifo + "\" is not a regular file"},
        {{"--memory-prefs", "--input", fifo}, fifo + ": is not a regular file"},
        {{"--memory-prefs", "--input", "/dev/zero"}, "/dev/zero: is not a regular file"},
        {{"--memory-prefs", "--input", folder.file("moves")}, folder.file("moves") + ": is a folder, not a file"},
    };
    for (const Case& c : cases) {
        // Scene and length are valid, so an exit code of 2 can come just from the preferences or
        // the script of the case.
        std::vector<std::string> args{"--headless", "--assets", fixtureAssets, "--scene", "first", "--seconds", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        GameRun run = runGame(folder, args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << "wanted: " << c.message << "\ngot: " << run.err;
    }
    // The refused file must be unchanged to the byte, not emptied or turned into a store.
    EXPECT_EQ(test::readBytes(notes), "shopping: bread, wax, arrows\n");
    // The full listing shows that nothing was created beside the files either, such as a journal
    // or a report. The two output files come from runGame.
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"input.fifo", "moves", "notes.txt", "stderr.txt", "stdout.txt"}));
}

// In-process runs, to reach the extension points: bots and report sections.
RunOptions fieldRun(const test::TempFolder& folder, double seconds) {
    // The report goes into the caller's folder, which must therefore live until the report has
    // been read.
    RunOptions o;
    o.assetsRoot = fixtureAssets;
    o.sceneFile = fixtures + "/field.json";
    o.seconds = seconds;
    o.memoryPrefs = true;
    o.reportPath = folder.file("report.json");
    return o;
}

// Stops the game clock, as a pause menu would.
class ClockStopper final : public InputSource {
public:
    // The run owns the source, so the test cannot ask it for a count afterwards. The count lives
    // in the test and must outlive the run.
    explicit ClockStopper(int& fills) : fills(fills) {}
    void fill(InputState&, World& world) override {
        world.time.timeScale = 0;
        ++fills;
    }

private:
    int& fills;
};

TEST(HeadlessRun, FirstApplyingBotPlaysAndAStoppedClockEndsAtTheFrameCap) {
    registerGameComponents();
    // The factories below hold references to these locals, so they must not stay registered when
    // the test ends.
    int stopperFills = 0, laterMade = 0;
    // Bots are asked in the order they were registered. This one declines, the next applies and is
    // made, and the last would apply too but must not even be made.
    registerBot(
        "test-elsewhere", [](World&) { return false; }, [](World&) -> std::unique_ptr<InputSource> { return nullptr; });
    registerBot(
        "test-stopper", [](World& w) { return w.activeSceneName() == "field"; },
        [&](World&) { return std::make_unique<ClockStopper>(stopperFills); });
    registerBot(
        "test-later", [](World& w) { return w.activeSceneName() == "field"; },
        [&](World&) -> std::unique_ptr<InputSource> {
            ++laterMade;
            return nullptr;
        });
    test::TempFolder folder;
    RunOptions options = fieldRun(folder, 0.5);
    options.bot = true;
    EXPECT_EQ(runHeadless(options), exitNormal);
    auto report = readReport(folder.file("report.json"));
    EXPECT_EQ(report["endReason"], "frameCap");
    EXPECT_EQ(report["frames"], 120);  // four times the 30 frames of half a second
    // The source is asked once in each frame, also while the clock stands still.
    EXPECT_EQ(stopperFills, 120);
    EXPECT_EQ(laterMade, 0);
    EXPECT_LT(report["simulatedSeconds"].get<double>(), 0.5);
    // Later tests of this binary must not meet these bots.
    registerBot(
        "test-stopper", [](World&) { return false; }, nullptr);
    // Registering a name again replaces its entry, which also drops the references to the
    // counters. With a condition that is false the null factory is not called. "test-elsewhere"
    // needs no such step, as it applies nowhere.
    registerBot(
        "test-later", [](World&) { return false; }, nullptr);
}

TEST(HeadlessRun, ReportSectionsAddTheirObjects) {
    registerGameComponents();
    // "frames" is a field of the report itself, so a section may not take that name.
    EXPECT_FALSE(registerReportSection("frames", [](World&, ReportWriter&) {}));
    ASSERT_TRUE(registerReportSection("testSiege", [](World& world, ReportWriter& w) {
        w.addInteger("entities", static_cast<int64_t>(world.entityCount()));
        w.addString("scene", world.activeSceneName());
        w.addBool("won", true);
        w.addObject("keep").addNumber("x", world.findByFileId("keep")->position().x);
        // Appending twice under one name gives one list of two objects, while addObject above
        // makes a single nested object.
        w.appendObject("waves").addInteger("wave", 1);
        w.appendObject("waves").addInteger("wave", 2);
    }));
    test::TempFolder folder;
    EXPECT_EQ(runHeadless(fieldRun(folder, 0.1)), exitNormal);
    // A null function removes the section. It has to stay until runHeadless returns, and go before
    // other tests write reports.
    registerReportSection("testSiege", nullptr);
    auto section = readReport(folder.file("report.json"))["testSiege"];
    // Main Camera, Keep and Tower, the same three that the report lists for this scene.
    EXPECT_EQ(section["entities"], 3);
    EXPECT_EQ(section["scene"], "field");
    EXPECT_EQ(section["won"], true);
    EXPECT_EQ(section["keep"]["x"], 1.0);
    ASSERT_EQ(section["waves"].size(), 2u);
    EXPECT_EQ(section["waves"][1]["wave"], 2);
}

TEST(HeadlessRun, ASectionThatWritesNothingIsLeftOutAndAStartedListStaysAList) {
    registerGameComponents();
    ASSERT_TRUE(registerReportSection("testAbsent", [](World&, ReportWriter&) {}));
    ASSERT_TRUE(registerReportSection("testQuiet", [](World&, ReportWriter& w) {
        // Started and not filled, so it must appear as an empty array and not be missing.
        w.startList("sorties");
        w.startList("waves");
        w.appendObject("waves").addInteger("wave", 1);
        // Comes after an append on purpose: a start that cleared the list would lose wave 1.
        w.startList("waves");
    }));
    test::TempFolder folder;
    EXPECT_EQ(runHeadless(fieldRun(folder, 0.1)), exitNormal);
    registerReportSection("testAbsent", nullptr);
    registerReportSection("testQuiet", nullptr);
    // One run covers both sections, so the absent one is not missing merely because sections were
    // skipped.
    auto report = readReport(folder.file("report.json"));
    EXPECT_FALSE(report.contains("testAbsent")) << report.dump();
    ASSERT_TRUE(report.contains("testQuiet"));
    EXPECT_EQ(report["testQuiet"]["sorties"], nlohmann::json::array());
    ASSERT_EQ(report["testQuiet"]["waves"].size(), 1u) << "starting a list again keeps what it holds";
    EXPECT_EQ(report["testQuiet"]["waves"][0]["wave"], 1);
}

}  // namespace
}  // namespace crown
