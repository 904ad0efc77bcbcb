/*
 * Gives the tests scratch folders, environment changes that undo themselves, child runs, and
 * direct access to a store's bytes and rows. The two classes work by lifetime: the constructor
 * makes the change and the destructor reverses it. The SQL helpers open and close a connection of
 * their own in each call, so they see what has been committed to the file and not what a store
 * still holds in an open transaction. File and SQL errors are reported to gtest from inside the
 * helpers, while runToFiles hands its start error back to the caller.
 */
#include "prefsTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace crown::test {

TempFolder::TempFolder() {
    // mkdtemp replaces the X's in this buffer, so the string must be writable, and `root` is
    // copied from it afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "crown-prefs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a temp folder from " << pattern;
    root = pattern;
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::vector<std::string> TempFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

ScopedEnvironment::ScopedEnvironment(const char* name, std::optional<std::string> value) : name(name) {
    // The text is copied because the pointer from getenv may not outlive the setenv or unsetenv
    // below.
    if (const char* old = std::getenv(name)) saved = old;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (saved)
        setenv(name, saved->c_str(), 1);
    else
        unsetenv(name);
}

int runToFiles(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath,
               const std::vector<std::string>& extraEnvironment, std::string& error) {
    // posix_spawn wants writable char pointers, so the strings are copied. The pointers are taken
    // once the vector is complete, since growing it later could move the text.
    std::vector<std::string> argText(args);
    std::vector<char*> argv;
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The extra entries come before the inherited ones, so a lookup that takes the first match
    // finds the extra value.
    std::vector<std::string> environment(extraEnvironment);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // argv[0] is used as a path without a PATH search. Errors come back as the return value rather
    // than in errno, hence strerror(spawned).
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        error = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE leaves this function but does not stop the calling test.
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

namespace {

sqlite3* openRaw(const std::string& path) {
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite normally hands out a handle even when opening fails, which is why its message can be
    // read here and the callers still close it.
    EXPECT_EQ(result, SQLITE_OK) << path << ": " << sqlite3_errmsg(db);
    // Waits up to five seconds for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

}  // namespace

void runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = openRaw(path);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << path << ": " << (error ? error : "") << " in " << sql;
    sqlite3_free(error);
    sqlite3_close_v2(db);
}

std::string queryText(const std::string& path, const std::string& sql) {
    sqlite3* db = openRaw(path);
    sqlite3_stmt* statement = nullptr;
    std::string text;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << path << ": " << sqlite3_errmsg(db) << " in " << sql;
    if (statement && sqlite3_step(statement) == SQLITE_ROW) {
        // The text belongs to the statement and must be copied before sqlite3_finalize. An SQL
        // NULL gives a null pointer and leaves the result empty.
        if (const unsigned char* value = sqlite3_column_text(statement, 0)) text = reinterpret_cast<const char*>(value);
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return text;
}

}  // namespace crown::test
