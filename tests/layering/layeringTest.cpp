// The design's layers, held by the build: the engine includes no game code, game code includes no backend and no
// library only the engine may use, and game folders include one another only where src/includeRules.txt says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "crownBuildPaths.h"
#include "includeRules.h"

namespace crown::test {
namespace {

// The folder that holds the assets folder; the rules file and src/ are both looked up from here.
const std::filesystem::path sourceRoot = std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path();
// Serves as the path to open and as the label in front of parse errors.
const std::string rulesFile = "src/includeRules.txt";

// Puts each message on an indented line of its own, for the text that a failed assertion prints.
std::string listed(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += "  " + l + "\n";
    return out;
}

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function that returns
// void. After a failure here the caller still receives rules, possibly empty ones, and has to
// guard against that.
IncludeRules repositoryRules() {
    std::ifstream in(sourceRoot / rulesFile);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> errors;
    IncludeRules rules = parseIncludeRules(text.str(), rulesFile, errors);
    // Reading through rdbuf leaves the state of the stream itself alone, so this fails when the
    // file could not be opened and holds when it was.
    EXPECT_TRUE(in.good() || in.eof()) << "cannot read " << rulesFile;
    EXPECT_TRUE(errors.empty()) << listed(errors);
    return rules;
}

TEST(Layering, EveryIncludeLineOfTheSourceTreeKeepsTheRules) {
    const IncludeRules rules = repositoryRules();
    // Stops before the scan: with no engine folder read, the engine's own files would be reported
    // as lying in no rule, which would bury the real cause.
    ASSERT_FALSE(rules.engineFolders.empty()) << rulesFile << " names no engine folder";
    const auto files = readSourceTree((sourceRoot / "src").string());
    // An empty tree would produce no problems and pass. Asking for more than 100 files turns a
    // wrong source path into a failure.
    ASSERT_GT(files.size(), 100u) << "the source tree was not found under " << sourceRoot;
    const auto problems = checkIncludes(rules, files);
    EXPECT_TRUE(problems.empty()) << problems.size() << " include lines break the rules of " << rulesFile << ":\n"
                                  << listed(problems);
}

// The rules the tree is checked with, on a small tree of their own.
constexpr std::string_view smallRules = R"(
engine platform
backends platform/backend
library SDL
library sqlite3
game ads:
game campaign: ads
game progress: campaign
)";

// The permissions form a chain, progress to campaign to ads, so the cases can show that a
// permission reaches one step and no further. The rule text starts with an empty line, which the
// parser skips.
IncludeRules parsedSmallRules() {
    std::vector<std::string> errors;
    IncludeRules rules = parseIncludeRules(smallRules, "rules.txt", errors);
    EXPECT_TRUE(errors.empty()) << listed(errors);
    return rules;
}

// Headers every case may include.
const std::vector<SourceFile> smallTree{
    {"platform/core/world.h", ""},
    {"platform/run/gameRunner.h", ""},
    {"platform/backend/sdl/glWindow.h", ""},
    {"platform/backend/headless/headlessFrontend.h", ""},
    {"ads/ReklamScript.h", ""},
    {"campaign/baseManager.h", ""},
    {"campaign/columnSupport.h", ""},
    {"progress/winPlane.h", ""},
};

// The file is added to smallTree before the check. The headers there have empty texts, so a
// message can come from this file alone. The name becomes part of the gtest name, so it must be
// unique and made of letters, digits or underscores.
struct IncludeCase {
    const char* name;
    SourceFile file;
    // A part of the one message expected; empty when the file keeps the rules.
    const char* breach;
};

// Several cases give the message from its start to fix the path, line number and quoted line;
// others give just the reason. In EngineIncludesGame the include follows another include and a
// blank line, hence ":3:". GameIncludesEngineLibrary starts its line with two blanks that the
// message drops, while the blanks after '#' stay. "columnSupport.h" is not found from src/ and
// resolves through the folder of the including file.
const IncludeCase includeCases[] = {
    {"EngineIncludesEngine", {"platform/core/world.cpp", "#include \"platform/core/world.h\"\n"}, ""},
    {"EngineIncludesLibrary", {"platform/prefs/store.cpp", "#include <sqlite3.h>\n"}, ""},
    {"EngineIncludesGame",
     {"platform/core/world.cpp", "#include <vector>\n\n#include \"campaign/baseManager.h\"\n"},
     "src/platform/core/world.cpp:3: #include \"campaign/baseManager.h\": the engine includes the game folder "
     "campaign"},
    {"EngineIncludesBackend",
     {"platform/run/gameRunner.cpp", "#include \"platform/backend/sdl/glWindow.h\"\n"},
     "src/platform/run/gameRunner.cpp:1: #include \"platform/backend/sdl/glWindow.h\": the engine outside its "
     "backends includes the backend platform/backend/sdl"},
    {"BackendIncludesItsOwnAndTheEngine",
     {"platform/backend/sdl/glWindow.cpp",
      "#include \"platform/backend/sdl/glWindow.h\"\n#include \"platform/run/gameRunner.h\"\n#include <SDL2/SDL.h>\n"},
     ""},
    {"BackendIncludesAnotherBackend",
     {"platform/backend/sdl/windowRunner.h", "#include \"platform/backend/headless/headlessFrontend.h\"\n"},
     "the backend platform/backend/sdl includes another backend, platform/backend/headless"},
    {"BackendIncludesGame",
     {"platform/backend/sdl/art.cpp", "#include \"progress/winPlane.h\"\n"},
     "the backend platform/backend/sdl includes the game folder progress"},
    {"GameIncludesEngineAndItsOwnFolder",
     {"campaign/baseManager.cpp",
      "#include \"campaign/baseManager.h\"\n#include \"columnSupport.h\"\n#include \"platform/run/gameRunner.h\"\n"},
     ""},
    {"GameIncludesAllowedFolder", {"progress/winPlane.cpp", "#include \"campaign/baseManager.h\"\n"}, ""},
    {"GameIncludesFolderNotListed",
     {"progress/winPlane.cpp", "#include \"ads/ReklamScript.h\"\n"},
     "src/progress/winPlane.cpp:1: #include \"ads/ReklamScript.h\": progress may not include ads (it may include: "
     "campaign)"},
    {"AllowedEdgesPointOneWay",
     {"campaign/gameManager.cpp", "#include \"progress/winPlane.h\"\n"},
     "campaign may not include progress"},
    {"GameIncludesBackend",
     {"campaign/campaignBot.cpp", "#include \"platform/backend/headless/headlessFrontend.h\"\n"},
     "src/campaign/campaignBot.cpp:1: #include \"platform/backend/headless/headlessFrontend.h\": game code "
     "(campaign) includes the backend platform/backend/headless"},
    {"GameIncludesBackendThroughARelativePath",
     {"campaign/campaignBot.cpp", "#include \"../platform/backend/sdl/glWindow.h\"\n"},
     "game code (campaign) includes the backend platform/backend/sdl"},
    {"GameIncludesEngineLibrary",
     {"ads/ReklamScript.cpp", "  #  include <SDL2/SDL_timer.h>\n"},
     "src/ads/ReklamScript.cpp:1: #  include <SDL2/SDL_timer.h>: game code (ads) includes a library header that "
     "only the engine may include"},
    {"GameIncludesEngineLibraryInQuotes",
     {"ads/ReklamScript.cpp", "#include \"sqlite3.h\"\n"},
     "includes a library header that only the engine may include"},
    {"FolderInNoRule",
     {"battleground/Manager.cpp", "#include \"platform/core/world.h\"\n"},
     "src/battleground is in no rule"},
};

// Test names show the case's name, not the bytes of the struct.
void PrintTo(const IncludeCase& c, std::ostream* out) {
    *out << c.name;
}

class IncludeLines : public ::testing::TestWithParam<IncludeCase> {};

// Runs the whole check, from rule text to message, on the shared headers plus the file of the
// case.
TEST_P(IncludeLines, BreakTheRulesOnlyWhereTheDesignSaysSo) {
    const IncludeCase& c = GetParam();
    // A copy, because smallTree is constant and shared by the cases.
    std::vector<SourceFile> files = smallTree;
    files.push_back(c.file);
    // The rules are a temporary that lives to the end of this statement. That is long enough,
    // since the Checker referring to them ends inside the call and the messages are strings of
    // their own.
    const auto problems = checkIncludes(parsedSmallRules(), files);
    if (std::string_view(c.breach).empty()) {
        EXPECT_TRUE(problems.empty()) << listed(problems);
        return;
    }
    // Must be fatal, as the next line reads problems[0]. Exactly one message also shows that the
    // same line is not reported under a second rule.
    ASSERT_EQ(problems.size(), 1u) << listed(problems);
    EXPECT_NE(problems[0].find(c.breach), std::string::npos) << problems[0];
}

// The last argument names a test after its case, so a failure shows "EngineIncludesGame" rather
// than an index.
INSTANTIATE_TEST_SUITE_P(Cases, IncludeLines, ::testing::ValuesIn(includeCases),
                         [](const ::testing::TestParamInfo<IncludeCase>& info) { return info.param.name; });

// Each text holds exactly one mistake and must give exactly one error. The first four are found
// while reading and carry a line number. The last two come from the comparisons after the last
// line, so their expected text has none.
TEST(IncludeRulesFile, MistakesNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"engine platform\nbackend platform/backend\n", "rules.txt:2: unknown rule 'backend'"},
        {"engine\n", "rules.txt:1: 'engine' takes one folder or header"},
        {"game campaign ads\n", "rules.txt:1: a game folder is written 'game folder: other folders"},
        {"game ads:\ngame ads:\n", "rules.txt:2: the game folder ads is listed twice"},
        {"game progress: campaign\n", "the game folder progress may include campaign, which is not a game folder"},
        {"engine platform\nbackends engine/backend\n", "the backends' folder engine/backend lies in no engine folder"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        // The returned rules are dropped on purpose; this test looks at errors alone.
        parseIncludeRules(c.text, "rules.txt", errors);
        ASSERT_EQ(errors.size(), 1u) << c.text << listed(errors);
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
}

// Covers a comment on its own line, an empty line, a comment behind a rule and a line of blanks.
TEST(IncludeRulesFile, CommentsAndBlankLinesAreNotRules) {
    std::vector<std::string> errors;
    const IncludeRules rules =
        parseIncludeRules("# the engine\n\nengine platform  # all of it\n   \ngame ads:\n", "rules.txt", errors);
    EXPECT_TRUE(errors.empty()) << listed(errors);
    EXPECT_EQ(rules.engineFolders, std::set<std::string>{"platform"});
    // "game ads:" permits nothing, yet it counts as one game folder because its key exists.
    EXPECT_EQ(rules.gameFolders.size(), 1u);
}

}  // namespace
}  // namespace crown::test
