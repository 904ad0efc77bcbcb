#pragma once
// Small helpers shared by the preference store tests: a scratch folder and direct access to a store's file.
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

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

// Runs SQL on a file with a connection of its own; fails the test on an SQLite error.
void runSql(const std::string& path, const std::string& sql);
// The first column of the first row, as text; empty when there is no row.
std::string queryText(const std::string& path, const std::string& sql);

}  // namespace crown::test
