// The scene checker: component checks with their context, whole assets folders, the campaign invariants and
// the scenecheck tool's output and exit status.
#include "platform/scene/checker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "crownTestPaths.h"
#include "game/gameComponents.h"
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/scene/assets.h"
#include "platform/scene/sceneLoader.h"

namespace fs = std::filesystem;
using crown::LoadIssue;

// A component whose check reports what the tests ask for and records the context it was given.
class checkProbe : public crown::Component {
    CROWN_COMPONENT(checkProbe)
public:
    // The default is the smallest value the check accepts, so a probe whose scene sets no limit
    // passes, while 0 and -1 fail.
    int32_t limit = 1;
    // A scene fills this by file id, such as "b". Left unset, it switches the partner rule off.
    crown::Ref<crown::Entity> partner;
    bool throwInCheck = false;

    // One entry per check run, in the order the checks ran. It is static because the check is a
    // lambda without captures and has no test object to write to. The pointers belong to the world
    // of the running test, so they must not be used after that world is gone.
    static std::vector<std::pair<crown::Entity*, crown::Component*>> seen;
};

std::vector<std::pair<crown::Entity*, crown::Component*>> checkProbe::seen;

// Binds the names used in scene JSON to the members and attaches the check. The three conditions
// in it are independent, so a single run can report a bad limit and a bad partner together.
void checkProbe::declare(crown::ClassBuilder<checkProbe>& b) {
    b.field("limit", &checkProbe::limit)
        .field("partner", &checkProbe::partner)
        .field("throwInCheck", &checkProbe::throwInCheck)
        .check([](checkProbe& p, crown::CheckContext& ctx) {
            // Recorded before anything can fail or throw, so a check that gives up still leaves
            // its entry.
            seen.emplace_back(ctx.entity, ctx.component);
            if (p.limit < 1) ctx.fail("limit", "is " + std::to_string(p.limit) + "; it must be at least 1");
            // Files the issue under the partner instead of the entity being checked. The empty
            // field name leaves the "field ..." part out of the issue's text.
            if (p.partner && !p.partner->get<checkProbe>())
                ctx.failAt(p.partner.get(), "checkProbe", "", "a partner needs a probe of its own");
            // Comes last so that whatever the probe has already reported is in place when the
            // exception leaves the check.
            if (p.throwInCheck) throw std::runtime_error("probe gave up");
        });
}

namespace {

// parent_path() drops the last folder, so an assets folder /x/assets leads to
// /x/tests/fixtures/broken beside it.
const std::string corpus = (fs::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/broken").string();

// Text for failure messages, one indented line per issue; an empty list gives an empty string.
std::string describe(const std::vector<LoadIssue>& issues) {
    std::string out;
    for (auto& i : issues) out += "  " + i.text() + "\n";
    return out;
}

// Entity, component and field must match exactly, while the reason only has to contain the given
// piece. An empty field therefore matches only issues without a field and is no wildcard. The
// result is the first match or nullptr, and it points into the vector, so it is good only until
// the vector changes.
const LoadIssue* findIssue(const std::vector<LoadIssue>& issues, const std::string& entity,
                           const std::string& component, const std::string& field, const std::string& reason) {
    for (auto& i : issues)
        if (i.entity == entity && i.component == component && i.field == field &&
            i.reason.find(reason) != std::string::npos)
            return &i;
    return nullptr;
}

class CheckerTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The probe is a type of this test and not one of the
    // game's components, so it gets its own call before any scene text names it.
    static void SetUpTestSuite() {
        crown::registerGameComponents();
        crown::classOf<checkProbe>();
    }
    // The list outlives each fixture. Without this, a test would count the entries of earlier ones
    // and hold pointers into a destroyed world.
    void SetUp() override { checkProbe::seen.clear(); }

    // Declared before the world because the world is built from it; members are destroyed in
    // reverse, so the world also goes first.
    crown::Assets assets{corpus};
    crown::World world{assets};
    std::vector<LoadIssue> issues;
};

// Alpha breaks both rules: its limit is 0, and its partner Beta has no probe. The third entity
// passes with limit 3. That makes two checks run and two issues, the second one filed under Beta.
TEST_F(CheckerTest, ChecksGetTheirEntityAndComponentAndNameThemInIssues) {
    // Loading and checking are separate steps here: the entities are built without being woken,
    // then runComponentChecks appends to the same list. The list starts empty, so the count below
    // would also show any issue from loading.
    ASSERT_TRUE(crown::loadSceneText(world, R"({"entities": [
        {"id": "a", "name": "Alpha", "components": [{"type": "checkProbe", "fields": {"limit": 0, "partner": "b"}}]},
        {"id": "b", "name": "Beta"},
        {"id": "c", "components": [{"type": "checkProbe", "fields": {"limit": 3}}]}
    ]})",
                                     "level.json", issues, {.wake = false}))
        << describe(issues);
    crown::runComponentChecks(world, "level.json", issues);

    crown::Entity* a = world.findByFileId("a");
    crown::Entity* c = world.findByFileId("c");
    // Beta has no probe and so adds no entry. The assertion stops the test before the indexing
    // below could run past the end.
    ASSERT_EQ(checkProbe::seen.size(), 2u);
    EXPECT_EQ(checkProbe::seen[0].first, a);
    EXPECT_EQ(checkProbe::seen[0].second, a->get<checkProbe>());
    EXPECT_EQ(checkProbe::seen[1].first, c);
    EXPECT_EQ(checkProbe::seen[1].second, c->get<checkProbe>());

    ASSERT_EQ(issues.size(), 2u) << describe(issues);
    EXPECT_EQ(issues[0].text(),
              "level.json: entity \"Alpha (a)\": component checkProbe: field limit: is 0; it must be at least 1");
    EXPECT_EQ(issues[1].text(),
              "level.json: entity \"Beta (b)\": component checkProbe: a partner needs a probe of its own");
}

// The first probe keeps its default limit of 1, so its exception is its only problem. The second
// must still be checked afterwards, which its limit of -1 makes visible.
TEST_F(CheckerTest, ACheckThatThrowsBecomesAnIssueAndTheOthersStillRun) {
    ASSERT_TRUE(crown::loadSceneText(world, R"({"entities": [
        {"id": "a", "components": [{"type": "checkProbe", "fields": {"throwInCheck": true}}]},
        {"id": "b", "components": [{"type": "checkProbe", "fields": {"limit": -1}}]}
    ]})",
                                     "level.json", issues, {.wake = false}));
    crown::runComponentChecks(world, "level.json", issues);
    ASSERT_EQ(issues.size(), 2u) << describe(issues);
    // An entity without a name in the JSON is shown as "Entity" with its id. The exception's
    // message is appended to the reason, and no field is named.
    EXPECT_NE(findIssue(issues, "Entity (a)", "checkProbe", "", "the check stopped with an error: probe gave up"),
              nullptr)
        << describe(issues);
    EXPECT_NE(findIssue(issues, "Entity (b)", "checkProbe", "limit", "is -1"), nullptr) << describe(issues);
}

// The id is added in brackets only when there is one and it differs from the name, so "g2" with id
// "g2" is not written twice. A null entity is allowed and gives a fixed text.
TEST(DescribeEntity, NameAndFileId) {
    crown::Assets assets(corpus);
    crown::World world(assets);
    crown::Entity* plain = world.createEntity("Gate");
    crown::Entity* withId = world.createEntity("Gate");
    withId->setFileId("g1");
    crown::Entity* sameAsName = world.createEntity("g2");
    sameAsName->setFileId("g2");
    EXPECT_EQ(crown::describeEntity(plain), "Gate");
    EXPECT_EQ(crown::describeEntity(withId), "Gate (g1)");
    EXPECT_EQ(crown::describeEntity(sameAsName), "g2");
    EXPECT_EQ(crown::describeEntity(nullptr), "<none>");
}

// Every level invariant of the campaign broken once in one small level.
TEST_F(CheckerTest, CampaignInvariantsAreReported) {
    // Takes the level's path and the assets folder and loads the level itself; the fixture's world
    // plays no part. The fixture still matters, because it registers the components the level
    // uses.
    std::vector<LoadIssue> found = crown::checkSceneFile(corpus + "/scenes/campaign_invariants.json", corpus);
    struct Expected {
        const char* entity;
        const char* component;
        const char* field;
        const char* reason;
    };
    // Each row must be found, in whatever order the checker reports them. Further issues are
    // tolerated here, so the list need not be complete.
    const Expected expected[] = {
        {"Base One (b1)", "baseManager", "capturedBaseMeterial", "has 5 materials"},
        {"Base Two (b2)", "baseManager", "baseCapacity", "is 0"},
        {"Base Three (b3)", "baseManager", "baseCapacity", "is 1000001"},
        {"Base Two (b2)", "baseManager", "baseFortification", "is 4"},
        {"Base Three (b3)", "baseManager", "nodeID", "node id 1 is already used by Base One (b1)"},
        {"Base One (b1)", "baseManager", "nodesInReach[1]", "node id 9"},
        {"Path 1-2 (p12)", "pathManager", "", "no waypoint"},
        {"Path 1-9 (p19)", "pathManager", "toNodeID", "node id 9"},
        {"Path 2-1 (p21)", "pathManager", "fromNodeID", "is 5"},
        {"Base Two (b2)", "baseManager", "pathsToNodesInReach[1]", "empty path reference"},
        {"Base Two (b2)", "baseManager", "pathsToNodesInReach[2]", "has no pathManager"},
    };
    for (auto& e : expected)
        EXPECT_NE(findIssue(found, e.entity, e.component, e.field, e.reason), nullptr)
            << e.entity << " / " << e.field << ": " << e.reason << "\ngot:\n"
            << describe(found);
    // The level loads cleanly: every problem comes from a component's check and names the level file.
    for (auto& issue : found) {
        EXPECT_EQ(issue.file, corpus + "/scenes/campaign_invariants.json") << issue.text();
        EXPECT_FALSE(issue.component.empty()) << issue.text();
    }
}

// Every rule of the battle ground broken once in one small level.
TEST_F(CheckerTest, BattleInvariantsAreReported) {
    const std::string level = corpus + "/scenes/battle_invariants.json";
    std::vector<LoadIssue> found = crown::checkSceneFile(level, corpus);
    struct Expected {
        const char* entity;
        const char* component;
        const char* field;
        const char* reason;
    };
    // Unlike the campaign list, this one must be complete, because the number of issues is
    // compared as well. A rule newly broken by the level needs its own row.
    const Expected expected[] = {
        {"Empty Waves (w1)", "EnemySpawner", "enemies", "at least one enemy template"},
        {"Empty Waves (w1)", "EnemySpawner", "spawnObjects", "no entity tagged \"Enemy spawn position\""},
        {"Idle Waves (w2)", "EnemySpawner", "enemies[1]", "is empty"},
        {"Idle Waves (w2)", "EnemySpawner", "startEnemyCount", "no wave ever has a soldier"},
        {"Idle Waves (w2)", "EnemySpawner", "spawnObjects", "no entity tagged"},
        {"Lost Knight (k1)", "Character", "selectedObject", "\"selected object\""},
        {"Bare Ground (g1)", "GroundMesh", "cells", "is 0"},
        {"Bare Ground (g1)", "GroundMesh", "", "needs a MeshCollider"},
    };
    for (auto& e : expected)
        EXPECT_NE(findIssue(found, e.entity, e.component, e.field, e.reason), nullptr)
            << e.entity << " / " << e.field << ": " << e.reason << "\ngot:\n"
            << describe(found);
    // The eight rows must account for the whole result, so an unexpected or doubled issue fails
    // even when each row was found.
    EXPECT_EQ(found.size(), std::size(expected)) << describe(found);
    for (auto& issue : found) EXPECT_EQ(issue.file, level) << issue.text();
}

// Checks the whole corpus in one go and looks at the counts, at the expected problems per file, at
// the one scene that must stay free of issues, and at repetition.
TEST_F(CheckerTest, AssetsFolderCheckCoversBuildListMaterialsTemplatesAndScenes) {
    crown::CheckCounts counts;
    std::vector<LoadIssue> found = crown::checkAssets(corpus, &counts);
    // Scenes are counted from the disk, so a new scene file needs no change here, whereas the
    // template and animator counts below are fixed numbers. A directory named folder.json passes
    // the extension test too and is counted like a file.
    int sceneEntries = 0;
    for (auto& e : fs::directory_iterator(corpus + "/scenes"))
        if (e.path().extension() == ".json" && e.path().filename() != "build.json") ++sceneEntries;
    EXPECT_EQ(counts.scenes, sceneEntries);
    EXPECT_EQ(counts.templates, 13);
    EXPECT_EQ(counts.animators, 2);

    std::string build = corpus + "/scenes/build.json";
    // Only file and reason are compared, since these problems come from build lists, materials and
    // templates as well as from components. The file is a std::string because its path is put
    // together at run time.
    struct Expected {
        std::string file;
        const char* reason;
    };
    const Expected expected[] = {
        {build, "scene \"missing_scene\" has no file"},
        {build, "scene name \"../escape\" is not a plain file name"},
        {corpus + "/materials.json", "material color must be"},
        {corpus + "/templates/cycle/self.json", "contains itself"},
        {corpus + "/templates/broken/two_roots.json", "exactly one root entity"},
        {corpus + "/templates/folder.json", "is a folder, not a file"},
        {corpus + "/scenes/folder.json", "is a folder, not a file"},
        {corpus + "/scenes/unknown_field.json", "unknown field"},
        {corpus + "/scenes/campaign_invariants.json", "must lie between 1 and 1000000"},
        {corpus + "/scenes/battle_invariants.json", "no wave ever has a soldier"},
        // A soldier template alone is held to the soldier rule, though it is not a level.
        {corpus + "/templates/battle/bare_soldier.json", "needs a NavMeshAgent"},
        {corpus + "/templates/battle/bare_soldier.json", "has no UiSlider"},
        {corpus + "/templates/battle/bare_soldier.json", "child \"selected object\""},
        {corpus + "/animators/bad_json.json", "not valid JSON"},
        {corpus + "/animators/wrong_names.json", "names no state of this layer: \"Atack\""},
        {corpus + "/animators/wrong_names.json", "names no parameter of this controller: \"Spawning\""},
        {corpus + "/animators/wrong_names.json", "names no state of this layer: \"Idle\""},
        {corpus + "/scenes/animator_controllers.json", "controller \"no_such_controller\" is unusable"},
        {corpus + "/scenes/animator_controllers.json", "controller \"wrong_names\" is unusable"},
        {corpus + "/scenes/animator_controllers.json", "names no controller"},
    };
    for (auto& e : expected) {
        bool hit = false;
        // The && binds before |=, so a hit needs file and reason in the same issue, and one hit is
        // never undone by a later miss.
        for (auto& i : found) hit |= i.file == e.file && i.reason.find(e.reason) != std::string::npos;
        EXPECT_TRUE(hit) << e.file << ": " << e.reason << "\ngot:\n" << describe(found);
    }
    for (auto& i : found) EXPECT_NE(i.file, corpus + "/scenes/good.json") << i.text();
    // A template used by several scenes is reported once.
    std::set<std::string> texts;
    // insert() returns false in .second when the same text is already in the set, which is how a
    // repeated issue shows up.
    for (auto& i : found) EXPECT_TRUE(texts.insert(i.text()).second) << "repeated: " << i.text();
}

TEST_F(CheckerTest, MissingFoldersAndBuildListAreProblems) {
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path empty = fs::temp_directory_path() / ("crown_check_empty_" + std::to_string(getpid()));
    // Only the scenes folder exists, without a build list. Exactly one issue is expected, so
    // absent materials, templates and animators are not problems in themselves.
    fs::create_directories(empty / "scenes");
    std::vector<LoadIssue> found = crown::checkAssets(empty.string());
    // Removed before the assertions, since a failing ASSERT returns at once and would leave the
    // folder behind. The issues hold their own text and do not need it.
    fs::remove_all(empty);
    ASSERT_EQ(found.size(), 1u) << describe(found);
    EXPECT_EQ(found[0].reason, "the build list is missing");

    // The parent was just removed, so this path does not exist at all, and that is reported
    // differently from a folder without a build list.
    found = crown::checkAssets((empty / "nothing").string());
    ASSERT_EQ(found.size(), 1u) << describe(found);
    EXPECT_EQ(found[0].reason, "is not an assets folder");
}

// ---- The scenecheck tool ----

struct ToolRun {
    // Stays -1 when the tool could not be started, and is set to -1 when it did not exit by
    // itself, for example after a signal.
    int status = -1;
    std::vector<std::string> lines;
};

// Runs the tool through the shell and collects its standard output by line; standard error is
// discarded. The arguments go into the command as they are, so callers must quote paths
// themselves.
ToolRun runScenecheck(const std::string& args) {
    ToolRun run;
    std::string command = std::string("'") + CROWN_SCENECHECK_EXE + "' " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    std::string line;
    // fgets delivers at most 4095 characters at a time, so a longer line arrives in pieces. They
    // are joined until the newline shows up, and only then is the line stored, without it.
    while (fgets(buffer.data(), buffer.size(), pipe)) {
        line += buffer.data();
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            run.lines.push_back(line);
            line.clear();
        }
    }
    // pclose returns a wait status, not the exit code: exit code 1 typically arrives as 256. It
    // has to be decoded before it can be compared.
    int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// The same check runs in this process and in the tool, and both must give the same issues in the
// same order. There is no fixture here, so the components are registered by hand first.
TEST(Scenecheck, PrintsOneLinePerIssueAndFailsOnABrokenFolder) {
    crown::registerGameComponents();
    std::vector<LoadIssue> expected = crown::checkAssets(corpus);
    ToolRun run = runScenecheck("--assets '" + corpus + "'");
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(run.lines[i], expected[i].text());
}

TEST(Scenecheck, CleanSceneExitsZeroWithASummary) {
    ToolRun run = runScenecheck("--file '" + corpus + "/scenes/good.json'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, std::vector<std::string>{"1 scene, 0 templates: no problems"});
}

// Naming a file limits the check to it even with an assets folder given: the corpus has many
// broken files, yet only this scene's line is printed.
TEST(Scenecheck, OneBrokenFileFails) {
    ToolRun run = runScenecheck("--file '" + corpus + "/scenes/unknown_field.json' --assets '" + corpus + "'");
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(
        run.lines[0],
        corpus + "/scenes/unknown_field.json: entity \"cam\": component Camera: field fieldOfVeiw: unknown field");
}

// Status 2 is kept for a bad command line, apart from 1 for problems found. The cases are no
// arguments, an option without its value, and an unknown option.
TEST(Scenecheck, WrongUsageExitsTwo) {
    for (const char* args : {"", "--assets", "--bogus x", "--file"}) EXPECT_EQ(runScenecheck(args).status, 2) << args;
}

}  // namespace
