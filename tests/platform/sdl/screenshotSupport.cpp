/*
 * Starts the game executable as a child process and turns the PNG it writes into pixels that tests
 * can probe. A test builds its arguments with screenshotArgs, passes them to runGame, which blocks
 * until the child ends, and only then calls readPng on the same path. Failures to start or to
 * decode are recorded as test failures and still return a value, so callers check the exit code
 * and picture size before sampling.
 */
#include "screenshotSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <stb/stb_image.h>

#include "crownTestPaths.h"
#pragma GCC diagnostic pop

extern char** environ;

namespace crown::test {

namespace {

// This process's environment with `set` put in and `unset` taken out.
std::vector<std::string> environmentFor(const std::map<std::string, std::string>& set,
                                        const std::vector<std::string>& unset) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        // Dropping inherited names that are in `set` avoids duplicate entries. A name in both
        // `set` and `unset` ends up set, because `set` is appended afterwards.
        if (set.count(name) || std::find(unset.begin(), unset.end(), name) != unset.end()) continue;
        env.push_back(entry);
    }
    for (auto& [name, value] : set) env.push_back(name + "=" + value);
    return env;
}

// The pointers lead into `strings` itself, so that vector must outlive them and stay unchanged.
// The closing null marks the end of the list for posix_spawn.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

GameRun runGame(const TempFolder& folder, std::vector<std::string> args, const std::map<std::string, std::string>& set,
                const std::vector<std::string>& unset) {
    args.insert(args.begin(), CROWN_GAME_EXE);
    std::vector<char*> argv = pointersTo(args);
    // The game keeps generated art in the user's cache folder; a test's run keeps it in the test's folder.
    std::map<std::string, std::string> withCache = set;
    // Only `set` is consulted, so a cache variable inherited from the developer's shell does not
    // stop the test folder from being used.
    if (!withCache.count("XDG_CACHE_HOME") && !withCache.count("CROWNMARCH_CACHE_DIR"))
        withCache["CROWNMARCH_CACHE_DIR"] = folder.file("cache");
    std::vector<std::string> env = environmentFor(withCache, unset);
    std::vector<char*> envp = pointersTo(env);

    const std::string errPath = folder.file("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    GameRun run;
    if (spawned != 0) {
        // posix_spawn returns its error number instead of setting errno, hence strerror(spawned).
        run.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        ADD_FAILURE() << run.err;
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by SIGSEGV (11) gives 139, so values of 128 and up tell a crash from an
    // ordinary error exit.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = readBytes(errPath);
    return run;
}

std::vector<std::string> screenshotArgs(const std::string& png, int width, int height, const std::string& seconds,
                                        const std::vector<std::string>& start) {
    std::vector<std::string> args{"--screenshot", png};
    args.insert(args.end(), start.begin(), start.end());
    args.insert(args.end(), {"--seconds", seconds, "--window", std::to_string(width) + "x" + std::to_string(height),
                             "--memory-prefs", "--assets", CROWN_SOURCE_ASSETS});
    return args;
}

Picture readPng(const std::string& path) {
    Picture p;
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) {
        ADD_FAILURE() << "cannot read " << path << ": " << stbi_failure_reason();
        return p;
    }
    // The 3 requested from stbi_load forces RGB whatever the file holds. Rows stay top first,
    // which Picture::at relies on when it flips y.
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

}  // namespace crown::test
