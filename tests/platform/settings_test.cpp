// The settings file: the defaults, the user's values laid over them key by key, malformed files and values of
// the wrong kind reported in one line naming the file and the problem (the defaults then stay), where the
// user's copy lives, and the shipped defaults themselves.
#include "platform/settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "crownBuildPaths.h"
#include "platform/log/log.h"
#include "platform/os/osServices.h"
#include "prefs/prefsTestSupport.h"

namespace crown {
namespace {

using test::ScopedEnvironment;

// The texts hold a text, an empty text, a boolean, a whole number and a fraction, so the typed
// getters can be tried both on their own kind and on a wrong one. Two keys sit under links so that
// overriding one can be seen to leave the other alone.
constexpr const char* defaults = R"({
  "links": {"store": "https://example.org/store", "privacyPolicy": "https://example.org/privacy"},
  "adverts": {"bannerID": "", "testModeReelAds": false, "retries": 3, "delay": 0.5}
})";

TEST(Settings, DefaultsAreReadByTheirDottedKeys) {
    Settings s;
    LogCapture log;
    // The arguments are the defaults' text and name, then the user's text and name; the names
    // appear only in log lines. An empty user text counts here as having no user file, so nothing
    // is logged.
    s.loadTexts(defaults, "defaults.json", "", "user.json");
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(s.getString("links.store"), "https://example.org/store");
    EXPECT_TRUE(s.has("adverts.bannerID"));
    EXPECT_EQ(s.getString("adverts.bannerID", "fallback"), "") << "an empty text is a value";
    // The fallback is the opposite of the stored false, so a getter that missed the key would
    // return true and fail the check.
    EXPECT_FALSE(s.getBool("adverts.testModeReelAds", true));
    EXPECT_EQ(s.getInt("adverts.retries"), 3);
    EXPECT_DOUBLE_EQ(s.getNumber("adverts.delay"), 0.5);
}

TEST(Settings, AbsentKeysAndOtherKindsReadAsTheFallback) {
    Settings s;
    s.loadTexts(defaults, "defaults.json", "", "user.json");
    // has() is asked as well as the getter because a fallback alone can't tell an absent key from
    // one whose value happens to equal it.
    EXPECT_FALSE(s.has("links.nowhere"));
    EXPECT_EQ(s.getString("links.nowhere", "x"), "x");
    EXPECT_FALSE(s.has("links")) << "an object is not a setting";
    EXPECT_EQ(s.getString("adverts.retries", "x"), "x");
    // Nothing is converted between kinds: a text asked for as a number gives 7, the fallback, and
    // below, the number 3 asked for as a boolean gives true only because that is the fallback.
    EXPECT_EQ(s.getInt("links.store", 7), 7);
    EXPECT_TRUE(s.getBool("adverts.retries", true));
    // Cutting 0.5 down to a whole number would give 0; the expected 9 shows that the value is
    // refused and not truncated.
    EXPECT_EQ(s.getInt("adverts.delay", 9), 9) << "a fraction is not a whole number";
}

TEST(Settings, TheUsersValuesOverrideTheDefaultsKeyByKey) {
    Settings s;
    LogCapture log;
    // The user's links object names only store. If it replaced the default object as a whole,
    // links.privacyPolicy would vanish, so the merge has to work on dotted keys. The extra object
    // has no default at all and is still kept, without a log line.
    s.loadTexts(defaults, "defaults.json",
                R"({"links": {"store": "https://example.org/mine"}, "adverts": {"testModeReelAds": true},
                    "extra": {"note": "kept"}})",
                "user.json");
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(s.getString("links.store"), "https://example.org/mine");
    EXPECT_EQ(s.getString("links.privacyPolicy"), "https://example.org/privacy") << "a key the user left alone";
    EXPECT_TRUE(s.getBool("adverts.testModeReelAds"));
    EXPECT_EQ(s.getInt("adverts.retries"), 3);
    EXPECT_EQ(s.getString("extra.note"), "kept");
}

TEST(Settings, CommentsInTheUsersFileAreAllowed) {
    Settings s;
    LogCapture log;
    // The line break after the comment matters: a // comment runs to the end of its line, and
    // without the break it would swallow the links object.
    s.loadTexts(defaults, "defaults.json",
                "{\n  // my own store\n  \"links\": {\"store\": \"https://example.org/mine\"}\n}", "user.json");
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(s.getString("links.store"), "https://example.org/mine");
}

struct MalformedCase {
    // The whole text of the user's file, passed to loadTexts as it stands.
    const char* text;
    const char* problem;  // the end of the one log line, after the file's name
};

// Test names show the problem up to its consequence, not the bytes of the struct (and no ';', which ctest
// would take for a list).
void PrintTo(const MalformedCase& c, std::ostream* out) {
    // When there is no ';', find returns npos and substr keeps the whole text. With one, ": it
    // must hold one object of settings, not array; using the defaults" is shown without its last
    // part.
    const std::string_view problem = c.problem;
    *out << problem.substr(0, problem.find(';'));
}

class SettingsMalformed : public ::testing::TestWithParam<MalformedCase> {};

// The message is compared whole, parser wording included, so a change in how the parser phrases
// its errors shows up here. Each problem text brings its own leading space or colon, because it is
// joined straight onto "is malformed".
TEST_P(SettingsMalformed, AMalformedUserFileIsReportedInOneLineAndTheDefaultsAreUsed) {
    Settings s;
    LogCapture log;
    s.loadTexts(defaults, "defaults.json", GetParam().text, "/home/u/.config/Crownmarch/settings.json");
    // This must stop the test when it fails, since the next check reads lines[0].
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              std::string("Settings file /home/u/.config/Crownmarch/settings.json is malformed") + GetParam().problem);
    EXPECT_EQ(s.getString("links.store"), "https://example.org/store");
    // The first two cases do set links.mine before their error, so a loader that kept what it had
    // read up to that point would fail here.
    EXPECT_FALSE(s.has("links.mine")) << "nothing of a malformed file is used";
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsMalformed,
    ::testing::Values(
        MalformedCase{"{\"links\": {\"mine\": \"https://example.org\",}}",
                      " at line 1, column 42: syntax error while parsing object key - unexpected '}'; expected string "
                      "literal; using the defaults"},
        MalformedCase{
            "{\n  \"links\": {\"mine\": \"x\"}\n",
            " at line 3, column 1: syntax error while parsing object - unexpected end of input; expected '}'; "
            "using the defaults"},
        MalformedCase{"[\"links\"]", ": it must hold one object of settings, not array; using the defaults"},
        MalformedCase{"\"https://example.org\"",
                      ": it must hold one object of settings, not string; using the defaults"},
        // Found by fuzzing: a number beyond a double's range is not a syntax error to the parser.
        MalformedCase{"{\"links\": {\"store\": 2e308}}", ": number overflow parsing '2e308'; using the defaults"}));

TEST(Settings, AValueOfTheWrongKindKeepsItsDefaultAndTheRestOfTheFileCounts) {
    Settings s;
    LogCapture log;
    // Two kinds of mistake are mixed with one good value. A list can't be a setting under any key,
    // while 5 could be one but clashes with the text that links.store has by default; the two get
    // different messages.
    s.loadTexts(defaults, "defaults.json",
                R"({"links": {"store": 5, "privacyPolicy": "https://example.org/mine"}, "adverts": {"retries": [1]}})",
                "user.json");
    // Comparing the whole vector fixes the order too: adverts.retries is reported first although
    // links comes first in the text.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "Settings file user.json: \"adverts.retries\" holds array, which is not a setting; it is ignored",
                  "Settings file user.json: \"links.store\" must be a text, not a number; using the default"}));
    EXPECT_EQ(s.getString("links.store"), "https://example.org/store");
    EXPECT_EQ(s.getString("links.privacyPolicy"), "https://example.org/mine");
    EXPECT_EQ(s.getInt("adverts.retries"), 3);
}

TEST(Settings, MalformedDefaultsLeaveNoSettings) {
    Settings s;
    LogCapture log;
    // The text breaks off after its tenth character, so the parser meets the end at column 11.
    s.loadTexts("{\"links\": ", "assets/settings.json", "", "user.json");
    ASSERT_EQ(log.lines.size(), 1u);
    // rfind with position 0 looks for the prefix only at the start of the line, and gives 0 when
    // it is there. The parser's own words between this prefix and the ending are left open.
    EXPECT_EQ(log.lines[0].rfind("Settings file assets/settings.json is malformed at line 1, column 11: ", 0), 0u)
        << log.lines[0];
    EXPECT_TRUE(log.lines[0].ends_with("; no settings are available")) << log.lines[0];
    EXPECT_EQ(s.getString("links.store", "none"), "none");
}

TEST(Settings, FilesOnDiskAMissingUserFileIsNormalAFolderIsReported) {
    test::TempFolder folder;
    test::writeBytes(folder.file("defaults.json"), defaults);
    // One Settings object goes through the four loads below, so the later blocks also show that a
    // load replaces what the earlier one left. The log is captured anew in each block to keep the
    // lines apart.
    Settings s;
    {
        LogCapture log;
        s.load(folder.file("defaults.json"), folder.file("absent.json"));
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(s.getString("links.store"), "https://example.org/store");
    }
    {
        test::writeBytes(folder.file("user.json"), "");
        LogCapture log;
        s.load(folder.file("defaults.json"), folder.file("user.json"));
        ASSERT_EQ(log.lines.size(), 1u) << "an empty file is not a settings file";
        EXPECT_NE(log.lines[0].find(folder.file("user.json") + " is malformed at line 1, column 1"), std::string::npos)
            << log.lines[0];
    }
    {
        LogCapture log;
        s.load(folder.file("defaults.json"), folder.path());
        EXPECT_EQ(log.lines, (std::vector<std::string>{"Settings file " + folder.path() +
                                                       " is a folder, not a file; using the defaults"}));
        EXPECT_EQ(s.getString("links.store"), "https://example.org/store");
    }
    {
        LogCapture log;
        // An empty user path adds no log line, so the single line expected is about the missing
        // defaults.
        s.load(folder.file("gone.json"), "");
        EXPECT_EQ(log.lines, (std::vector<std::string>{"Settings file " + folder.file("gone.json") +
                                                       " does not exist; no settings are available"}));
        // The load before this one did set links.store, so finding it here would mean old values
        // had survived a failed load.
        EXPECT_FALSE(s.has("links.store")) << "a new load starts afresh";
    }
}

// {"a": {"a": ... {"a": 1} ... }} nested `depth` objects deep.
std::string nestedObjects(int depth) {
    std::string text;
    // A depth of 2 gives {"a": {"a": 1}}, and a depth of 0 just 1. The closing braces added below
    // must match the openings in number, or the text would be refused for its syntax and not for
    // its depth.
    for (int i = 0; i < depth; ++i) text += "{\"a\": ";
    text += "1";
    text += std::string(static_cast<size_t>(depth), '}');
    return text;
}

TEST(Settings, ADeeplyNestedFileIsRefusedInOneLineAndTheDefaultsStay) {
    // 14,000 levels, about 84 KB: deeper than the flattening's stack could go.
    const std::string deep = nestedObjects(14000);
    // Both roles share this wording and differ only in the consequence: a refused user file leaves
    // the defaults in force, refused defaults leave nothing.
    const std::string refused = " is malformed: it nests objects or lists deeper than 32 levels; ";
    {
        Settings s;
        LogCapture log;
        s.loadTexts(defaults, "defaults.json", deep, "user.json");
        EXPECT_EQ(log.lines, (std::vector<std::string>{"Settings file user.json" + refused + "using the defaults"}));
        EXPECT_EQ(s.getString("links.store"), "https://example.org/store");
    }
    {
        Settings s;
        LogCapture log;
        s.loadTexts(deep, "defaults.json", "", "user.json");
        EXPECT_EQ(log.lines,
                  (std::vector<std::string>{"Settings file defaults.json" + refused + "no settings are available"}));
        EXPECT_FALSE(s.has("links.store"));
    }
    {
        // Lists count too, and brackets inside texts and comments do not.
        Settings s;
        LogCapture log;
        // The outer object is one level and nestedObjects(31) adds 31, which makes exactly 32, the
        // deepest still accepted. If the brackets in the text or in the two comments were counted,
        // the limit would be passed and a line logged.
        s.loadTexts(
            defaults, "defaults.json",
            "{\"links\": {\"store\": \"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"}, // {{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{\n"
            "/* [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[ */ \"x\": " +
                nestedObjects(31) + "}",
            "user.json");
        // The message after << is evaluated only when the check fails, and then the log has a
        // line, so front() is not called on an empty vector.
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        EXPECT_EQ(s.getString("links.store"), "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[");
        // Forty lists inside the outer object make 41 levels. The log is the one that was empty
        // above, so the one line counted comes from this load.
        s.loadTexts(defaults, "defaults.json", "{\"x\": " + std::string(40, '[') + std::string(40, ']') + "}",
                    "user.json");
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

TEST(Settings, FilesOnDiskThatAreTooLargeOrNotRegularAreRefusedBeforeTheyAreRead) {
    test::TempFolder folder;
    test::writeBytes(folder.file("defaults.json"), defaults);
    // Valid settings, but far larger than any settings file: one long text.
    const std::string huge = folder.file("huge.json");
    // The text is 2 MiB, 2097152 characters, and the JSON around it adds 24, so the file has
    // 2097176 bytes against a limit of 1048576.
    test::writeBytes(huge, "{\"links\": {\"store\": \"" + std::string(2 * 1024 * 1024, 'x') + "\"}}");
    const std::string fifo = folder.file("settings.fifo");
    // A pipe with no writer would block whoever opens it for reading in the ordinary way, and
    // /dev/zero never ends, so both have to be refused by their type before any read. If no pipe
    // could be made, the case would test a missing file instead.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        // The part of the log line between the path and "; using the defaults".
        std::string problem;
    };
    const Case cases[] = {
        {huge, "is " + std::to_string(std::filesystem::file_size(huge)) +
                   " bytes, more than the 1048576 bytes such a file may have"},
        {fifo, "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
    };
    for (const Case& c : cases) {
        Settings s;
        LogCapture log;
        s.load(folder.file("defaults.json"), c.path);
        EXPECT_EQ(log.lines,
                  (std::vector<std::string>{"Settings file " + c.path + " " + c.problem + "; using the defaults"}));
        EXPECT_EQ(s.getString("links.store"), "https://example.org/store");
    }
}

TEST(Settings, TheUsersCopyLivesInTheirConfigFolder) {
    ScopedEnvironment home("HOME", "/home/player");
    {
        // HOME is set as well, so this result shows that XDG_CONFIG_HOME wins over it. The
        // trailing slash must not turn into a double one in the path.
        ScopedEnvironment xdg("XDG_CONFIG_HOME", "/etc/xdg-player/");
        EXPECT_EQ(userSettingsPath(), "/etc/xdg-player/Crownmarch/settings.json");
    }
    {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ(userSettingsPath(), "/home/player/.config/Crownmarch/settings.json") << "relative values are ignored";
    }
    {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(userSettingsPath(), "/home/player/.config/Crownmarch/settings.json");
    }
}

TEST(Settings, TheShippedDefaultsHoldEveryPageAddressAndTheHouseAdvertSettings) {
    Settings s;
    LogCapture log;
    // The empty user path keeps the settings of whoever runs the test out of the result, so only
    // the file in the source assets is judged.
    s.load(std::string(CROWN_SOURCE_ASSETS) + "/settings.json", "");
    EXPECT_TRUE(log.lines.empty());
    for (const char* key : {"links.store", "links.makerStore", "links.privacyPolicy", "links.makerRedirect",
                            "links.otherProduct1", "links.otherProduct2", "links.otherProduct3"})
        EXPECT_TRUE(isWebAddress(s.getString(key))) << key;
    // The shipped build shows the game's own house adverts, in test mode; a store build puts its own units here.
    for (const char* key : {"adverts.androidGameId", "adverts.bannerID", "adverts.interstitialID",
                            "adverts.reelAdsInitializer.androidGameId"})
        EXPECT_TRUE(s.getString(key, "").starts_with("house-")) << key;
    // The fallback is false, so a missing key or a value of another kind fails as surely as a
    // stored false.
    for (const char* key : {"adverts.testModeReelAds", "adverts.reelAdsInitializer.testMode"})
        EXPECT_TRUE(s.getBool(key, false)) << key;
}

}  // namespace
}  // namespace crown
