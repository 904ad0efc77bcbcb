// Where the user's data folder is found, from the environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "platform/prefs/dataFolder.h"
#include "prefsTestSupport.h"

namespace crown {
namespace {

// This order is the index into `saved`: SetUp pushes one entry per name and TearDown restores by
// the same position. A variable that a test sets must be listed here, or its change outlives the
// test.
constexpr const char* variables[] = {"CROWNMARCH_DATA_DIR", "XDG_DATA_HOME", "HOME"};

// Values are relative to a temp folder; "@" stands for it. An absent value leaves the variable unset.
struct Environment {
    const char* name;
    std::optional<std::string> own;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
};

// Test names show the case's name, not the bytes of the struct.
void PrintTo(const Environment& e, std::ostream* out) {
    *out << e.name;
}

// An empty string differs from std::nullopt here: the variable is then set but empty.
// "relative/xdg" has no "@", so it reaches the environment as a relative path, and the expected
// folder comes from HOME instead.
const Environment environments[] = {
    {"OwnVariableWins", "@/own", "@/xdg", "@/home", "@/own"},
    {"OwnVariableLosesItsTrailingSlash", "@/own/", std::nullopt, "@/home", "@/own"},
    {"XdgDataHomeWhenOwnIsUnset", std::nullopt, "@/xdg", "@/home", "@/xdg/Crownmarch"},
    {"XdgDataHomeWhenOwnIsEmpty", "", "@/xdg", "@/home", "@/xdg/Crownmarch"},
    {"HomeWhenNeitherIsSet", std::nullopt, std::nullopt, "@/home", "@/home/.local/share/Crownmarch"},
    {"HomeWhenXdgIsEmpty", std::nullopt, "", "@/home", "@/home/.local/share/Crownmarch"},
    {"HomeWhenXdgIsRelative", std::nullopt, "relative/xdg", "@/home", "@/home/.local/share/Crownmarch"},
};

class DataFolderTest : public ::testing::TestWithParam<Environment> {
protected:
    void SetUp() override {
        // The old values must be read before the first set() below, which overwrites them.
        for (const char* name : variables) {
            const char* value = std::getenv(name);
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        const Environment& environment = GetParam();
        set("CROWNMARCH_DATA_DIR", environment.own);
        set("XDG_DATA_HOME", environment.xdg);
        set("HOME", environment.home);
    }

    void TearDown() override {
        for (size_t i = 0; i < std::size(variables); ++i) set(variables[i], saved[i]);
    }

    // Searching from position 0 makes rfind a starts-with test. With the folder at /tmp/x, "@/own"
    // becomes "/tmp/x/own".
    std::string resolve(const std::string& value) const {
        return value.rfind("@", 0) == 0 ? folder.path() + value.substr(1) : value;
    }

    void set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, resolve(*value).c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    test::TempFolder folder;
    std::vector<std::optional<std::string>> saved;
};

TEST_P(DataFolderTest, ComesFromTheEnvironmentAndIsCreated) {
    const std::string expected = resolve(GetParam().expected);
    // Nothing exists yet at the expected path in the fresh temp folder, so finding a directory
    // there on the next line shows that this call created it.
    EXPECT_EQ(userDataFolder(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    EXPECT_EQ(defaultPreferencePath(), expected + "/prefs.sqlite");
}

INSTANTIATE_TEST_SUITE_P(Environments, DataFolderTest, ::testing::ValuesIn(environments),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace crown
