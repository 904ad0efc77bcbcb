#pragma once
// Small helpers shared by the tests: a scratch folder, an environment variable set for one test, and direct
// access to a preference store's file.
#include <optional>
#include <string>
#include <vector>

namespace crown::test {

// A fresh folder under the system temp folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return root; }
    std::string file(const std::string& name) const { return root + "/" + name; }
    // Names of the entries directly inside the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::string root;
};

// Sets (or with no value, removes) an environment variable for one test.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> saved;
};

std::string readBytes(const std::string& path);

// Runs a program to its end with its output and errors in two files and `extraEnvironment` ("NAME=value") added
// to this process's environment. Returns its wait status, or -1 with `error` set when it could not start.
int runToFiles(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath,
               const std::vector<std::string>& extraEnvironment, std::string& error);
void writeBytes(const std::string& path, const std::string& bytes);

// Runs SQL on a file with a connection of its own; fails the test on an SQLite error.
void runSql(const std::string& path, const std::string& sql);
// The first column of the first row, as text; empty when there is no row.
std::string queryText(const std::string& path, const std::string& sql);

}  // namespace crown::test
