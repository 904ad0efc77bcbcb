// The loader and the checker against a corpus of broken files: each names its problem with file, entity,
// component and field, and nothing crashes (this suite runs under AddressSanitizer and UBSan).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/renderers.h"
#include "platform/scene/assets.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"

namespace fs = std::filesystem;
using crown::LoadIssue;

namespace {

// The corpus is a folder of broken scenes and templates, and a table says which issue each scene
// must give. Each row runs twice, through the loader with a live world and through the checker
// without one, and both results are searched in the same way. Another test walks the folder and
// fails when a scene has no row, so files and table stay together. The fixture tests after it
// cover what a row cannot: file rights, devices, size limits, the waking of components, names that
// leave their folder, and a running world that must survive a failed load.
const std::string corpus = (fs::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/broken").string();

// File, entity, component and field are compared whole, and just the reason by a fragment. An
// empty text therefore demands that the issue leaves that place empty; it does not mean that the
// place is ignored.
struct BrokenCase {
    const char* scene;      // below scenes/
    const char* issueFile;  // the file the issue names, relative to the corpus
    const char* entity;
    const char* component;
    const char* field;
    const char* reason;  // a fragment of the reason
};

// Test names show the scene, not the bytes of the struct.
void PrintTo(const BrokenCase& c, std::ostream* out) {
    *out << c.scene;
}

// Spellings such as Cammera, fieldOfVeiw and positon are the faults under test and have to stay. A
// fault inside a template is expected under the template's file, not the scene that led there: the
// indirect cycle is reported in templates/cycle/b.json, where it closes. An entity inside an
// instance is named by its path, as in crate1/handle. A scene may have several rows, as
// huge_numbers.json has.
const BrokenCase brokenCases[] = {
    {"unknown_component.json", "scenes/unknown_component.json", "cam", "Cammera", "", "unknown component"},
    {"unknown_field.json", "scenes/unknown_field.json", "cam", "Camera", "fieldOfVeiw", "unknown field"},
    {"type_mismatch.json", "scenes/type_mismatch.json", "cam", "Camera", "fieldOfView", "type mismatch"},
    {"int_not_whole.json", "scenes/int_not_whole.json", "label", "TextMesh", "fontSize",
     "int field expects a whole number, got 12.5"},
    {"unknown_entity_key.json", "scenes/unknown_entity_key.json", "crate", "", "positon", "unknown key"},
    {"bad_id.json", "scenes/bad_id.json", "a/b", "", "id", "an id is a non-empty text without '/'"},
    {"duplicate_id.json", "scenes/duplicate_id.json", "wall", "", "id", "duplicate id \"wall\""},
    {"dangling_entity.json", "scenes/dangling_entity.json", "touch", "globalTouchManager", "selectionCircle",
     "dangling reference: no entity with id \"ghost\""},
    {"dangling_parent.json", "scenes/dangling_parent.json", "child", "", "parent", "dangling reference"},
    {"dangling_template.json", "scenes/dangling_template.json", "crate1", "", "template",
     "dangling reference: template \"props/ghost\""},
    {"dangling_material.json", "scenes/dangling_material.json", "floor", "MeshRenderer", "material",
     "dangling reference: no material \"marble\""},
    {"bad_inline_material.json", "scenes/bad_inline_material.json", "floor", "MeshRenderer", "material",
     "material color must be"},
    {"bad_enum.json", "scenes/bad_enum.json", "mover", "troopMover", "troopAlliance", "unknown value \"allied\""},
    {"override_missing.json", "scenes/override_missing.json", "crate1/handle", "", "overrides",
     "has no entity \"handle\""},
    {"parent_cycle.json", "scenes/parent_cycle.json", "b", "", "parent", "parent cycle"},
    {"components_not_list.json", "scenes/components_not_list.json", "cam", "", "components",
     "expected a list of components"},
    {"template_cycle_self.json", "templates/cycle/self.json", "again", "", "template",
     "template \"cycle/self\" contains itself"},
    {"template_cycle_indirect.json", "templates/cycle/b.json", "toA", "", "template",
     "template \"cycle/a\" contains itself (cycle/a -> cycle/b -> cycle/a)"},
    {"template_two_roots.json", "templates/broken/two_roots.json", "", "", "", "exactly one root entity"},
    {"template_bad_json.json", "templates/broken/bad_json.json", "", "", "", "not valid JSON"},
    {"template_folder.json", "templates/folder.json", "", "", "", "is a folder, not a file"},
    {"template_bomb.json", "templates/bomb/level2.json", nullptr, "", "", "the load grows past 50000 entities"},
    {"deep_entities.json", "scenes/deep_entities.json", "N65", "", "", "nested deeper than 64 levels"},
    {"deep_json.json", "scenes/deep_json.json", "", "", "", "not valid JSON: nested deeper than 256 levels"},
    {"huge_numbers.json", "scenes/huge_numbers.json", "far", "", "position", "out of range for a 32-bit float"},
    {"huge_numbers.json", "scenes/huge_numbers.json", "far", "Camera", "depth", "out of range for a 32-bit integer"},
    {"overflow_number.json", "scenes/overflow_number.json", "", "", "", "number overflow parsing '1e999'"},
    {"nan_literal.json", "scenes/nan_literal.json", "", "", "", "not valid JSON"},
    {"top_level_array.json", "scenes/top_level_array.json", "", "", "", "expected an object {\"entities\": [...]}"},
    {"entities_not_list.json", "scenes/entities_not_list.json", "", "", "", "expected an object"},
    {"empty.json", "scenes/empty.json", "", "", "", "unexpected end of input"},
    {"binary_garbage.json", "scenes/binary_garbage.json", "", "", "", "not valid JSON"},
    {"non_utf8.json", "scenes/non_utf8.json", "", "", "", "ill-formed UTF-8 byte; last read: '\"Caf\\xE9 '"},
    {"folder.json", "scenes/folder.json", "", "", "", "is a folder, not a file"},
};

// Mostly used for failure messages, but the build list test also searches this text, so it has to
// keep the full text of each issue.
std::string describe(const std::vector<LoadIssue>& issues) {
    std::string out;
    for (auto& i : issues) out += "  " + i.text() + "\n";
    return out;
}

// `entity` null means any entity.
bool hasIssue(const std::vector<LoadIssue>& issues, const BrokenCase& c) {
    // Paths are compared as text, so an issue has to name its file in just this form, starting
    // with the corpus folder as it was handed over.
    std::string file = corpus + "/" + c.issueFile;
    // One fitting issue is enough; further issues from the same file do not fail the row.
    for (auto& i : issues)
        if (i.file == file && (!c.entity || i.entity == c.entity) && i.component == c.component && i.field == c.field &&
            i.reason.find(c.reason) != std::string::npos)
            return true;
    return false;
}

class BrokenCorpus : public ::testing::TestWithParam<BrokenCase> {
protected:
    // Some rows use component types of the game, such as troopMover. They have to be registered
    // before the first file is read, or the loader would stop at an unknown component instead of
    // the fault in the row.
    static void SetUpTestSuite() { crown::registerGameComponents(); }
};

TEST_P(BrokenCorpus, LoaderNamesTheProblemAndKeepsRunning) {
    const BrokenCase& c = GetParam();
    // Each row gets its own assets and world, so nothing left by one broken file can reach the
    // next.
    crown::Assets assets(corpus);
    crown::World world(assets);
    std::vector<LoadIssue> issues;
    EXPECT_FALSE(crown::loadSceneFile(world, corpus + "/scenes/" + c.scene, issues));
    EXPECT_TRUE(hasIssue(issues, c)) << "wanted " << c.issueFile << " / " << (c.entity ? c.entity : "*") << " / "
                                     << c.component << " / " << c.field << ": " << c.reason << "\ngot:\n"
                                     << describe(issues);
    // Whatever the load left behind runs like a scene.
    for (int i = 0; i < 3; ++i) world.runFrame(1.0f / 60);
}

TEST_P(BrokenCorpus, CheckerReportsTheSameProblem) {
    const BrokenCase& c = GetParam();
    // The checker needs just the file and the asset folder. It is held to the same row as the
    // loader, so both have to describe a fault with the same place and the same words.
    std::vector<LoadIssue> issues = crown::checkSceneFile(corpus + "/scenes/" + c.scene, corpus);
    EXPECT_TRUE(hasIssue(issues, c)) << describe(issues);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenCorpus, ::testing::ValuesIn(brokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) {
                             // Test names must be unique, and huge_numbers.json has two rows, so
                             // the row's index is added to the scene's name.
                             std::string name =
                                 fs::path(info.param.scene).stem().string() + "_" + std::to_string(info.index);
                             // Googletest takes letters, digits and underscores in these names, so
                             // other characters become underscores. The cast matters because
                             // isalnum is undefined for negative values, which a plain char may
                             // hold.
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// A new file in the scenes folder needs a row in the table or a place among the exceptions below,
// or this test fails.
TEST(BrokenCorpusFiles, EverySceneFileOfTheCorpusIsCovered) {
    std::vector<std::string> covered;
    for (auto& c : brokenCases) covered.push_back(c.scene);
    for (auto& entry : fs::directory_iterator(corpus + "/scenes")) {
        std::string name = entry.path().filename().string();
        // The clean scene, and the levels whose problems only the checks after loading find (the campaign's and
        // the battle ground's invariants, animators naming broken controllers).
        if (name == "build.json" || name == "good.json" || name == "campaign_invariants.json" ||
            name == "battle_invariants.json" || name == "animator_controllers.json")
            continue;
        EXPECT_NE(std::find(covered.begin(), covered.end(), name), covered.end()) << name << " has no expected issue";
    }
}

// Googletest builds a new fixture for each test, so each begins with an empty world and an empty
// issue list. The order of the members matters: world is built from assets, so assets has to come
// first and is destroyed last.
class LoaderRobustness : public ::testing::Test {
protected:
    static void SetUpTestSuite() { crown::registerGameComponents(); }
    crown::Assets assets{corpus};
    crown::World world{assets};
    std::vector<LoadIssue> issues;
};

// The counterpart of the broken rows: without it, a loader that refused every file would pass
// them.
TEST_F(LoaderRobustness, GoodFixtureSceneLoadsCleanly) {
    EXPECT_TRUE(crown::loadSceneFile(world, corpus + "/scenes/good.json", issues)) << describe(issues);
    crown::Entity* crate = world.findByFileId("crate1");
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->parent(), nullptr);
    EXPECT_EQ(crate->parent()->fileId(), "floor");
    ASSERT_NE(crate->findChild("Open Lid"), nullptr);
}

TEST_F(LoaderRobustness, MissingFileIsReported) {
    EXPECT_FALSE(crown::loadSceneFile(world, corpus + "/scenes/nowhere.json", issues));
    ASSERT_EQ(issues.size(), 1u);
    // The words after the colon are the system's own text for a missing file.
    EXPECT_EQ(issues[0].reason, "cannot open the file: No such file or directory");
}

TEST_F(LoaderRobustness, UnreadableFileIsReported) {
    // The process id in the name keeps test processes that run side by side from using the same
    // file.
    fs::path locked = fs::temp_directory_path() / ("crown_locked_" + std::to_string(getpid()) + ".json");
    { std::ofstream(locked) << R"({"entities": []})"; }
    fs::permissions(locked, fs::perms::none);
    // A superuser may read a file that grants no rights, and then the load would succeed. The test
    // asks the system first, and clears the file away before it skips.
    if (access(locked.c_str(), R_OK) == 0) {
        fs::remove(locked);
        GTEST_SKIP() << "running with rights that read any file";
    }
    issues.clear();
    EXPECT_FALSE(crown::loadSceneFile(world, locked.string(), issues));
    // Removed before the assertions, since a failed ASSERT leaves the function and the file would
    // stay behind.
    fs::remove(locked);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_NE(issues[0].reason.find("Permission denied"), std::string::npos) << issues[0].text();
}

// Reading /dev/zero never comes to an end, so the kind of file has to be found out before its
// content is read.
TEST_F(LoaderRobustness, DevicesAreNotRead) {
    EXPECT_FALSE(crown::loadSceneFile(world, "/dev/zero", issues));
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].reason, "is not a regular file");
}

// Shallow nested arrays, valid JSON until the end, a little over the size limit: parsing it would cost far
// more memory than reading it.
std::string oversizedSceneText() {
    std::string text = "{\"entities\": [";
    while (text.size() <= crown::maxSceneFileBytes) text += "[[1],[2]],";
    // The empty list fills the place behind the last comma, which would otherwise make the text
    // invalid. The loop adds ten characters at a time and this line four, so the text ends at most
    // 14 bytes over the limit.
    text += "[]]}";
    return text;
}

TEST_F(LoaderRobustness, OversizedScenesAndTemplatesAreRefusedBeforeParsing) {
    const fs::path root = fs::temp_directory_path() / ("crown_oversized_" + std::to_string(getpid()));
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "templates");
    const std::string text = oversizedSceneText();
    // Put together from the real size and the limit, so the expected text follows when the limit
    // is changed.
    const std::string tooLarge = "is " + std::to_string(text.size()) + " bytes, more than the " +
                                 std::to_string(crown::maxSceneFileBytes) + " bytes such a file may have";
    { std::ofstream(root / "scenes/huge.json") << text; }
    { std::ofstream(root / "templates/huge.json") << text; }
    { std::ofstream(root / "scenes/build.json") << R"({"scenes": []})"; }

    EXPECT_FALSE(crown::loadSceneFile(world, (root / "scenes/huge.json").string(), issues));
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].file, (root / "scenes/huge.json").string());
    EXPECT_EQ(issues[0].reason, tooLarge);

    // The same text is now looked up as a template: the name "huge" leads to templates/huge.json
    // below this root, and the refusal has to carry the same words as for a scene.
    crown::Assets hugeAssets((root).string());
    std::vector<LoadIssue> templateIssues;
    EXPECT_EQ(hugeAssets.findTemplate("huge", &templateIssues), nullptr);
    ASSERT_EQ(templateIssues.size(), 1u);
    EXPECT_EQ(templateIssues[0].file, (root / "templates/huge.json").string());
    EXPECT_EQ(templateIssues[0].reason, tooLarge);
    fs::remove_all(root);
}

// Values JSON can hold that no field can: each is refused with its field named, none reaches a component.
TEST_F(LoaderRobustness, OutOfRangeValuesAreRefusedPerField) {
    struct Case {
        const char* fields;
        const char* field;
        const char* reason;
    };
    // The integers lie just outside the range: 2147483648 is one above the largest 32-bit value
    // and -2147483649 one below the smallest. 18446744073709551615 is the largest unsigned 64-bit
    // number, which would turn into -1 if it were simply cut down. -3.5e38 lies a little beyond
    // the largest float, about 3.4e38. The last rows show that two numbers make no colour and that
    // 1 does not stand for true.
    const Case cases[] = {
        {R"("fieldOfView": 1e300)", "fieldOfView", "out of range for a 32-bit float"},
        {R"("fieldOfView": -3.5e38)", "fieldOfView", "out of range for a 32-bit float"},
        {R"("depth": 2147483648)", "depth", "out of range for a 32-bit integer"},
        {R"("depth": -2147483649)", "depth", "out of range for a 32-bit integer"},
        {R"("depth": 1e10)", "depth", "out of range for a 32-bit integer"},
        {R"("depth": 18446744073709551615)", "depth", "out of range for a 32-bit integer"},
        {R"("backgroundColor": [1, 0, 1e200])", "backgroundColor", "out of range for a 32-bit float"},
        {R"("backgroundColor": [1, 0])", "backgroundColor", "type mismatch"},
        {R"("orthographic": 1)", "orthographic", "type mismatch"},
    };
    for (auto& c : cases) {
        // Emptied for each case, so that the count of one below speaks of this case alone.
        issues.clear();
        std::string text = std::string(R"({"entities": [{"id": "cam", "components": [{"type": "Camera", "fields": {)") +
                           c.fields + "}}]}]}";
        EXPECT_FALSE(crown::loadSceneText(world, text, "inline", issues)) << c.fields;
        ASSERT_EQ(issues.size(), 1u) << c.fields << "\n" << describe(issues);
        EXPECT_EQ(issues[0].field, c.field);
        EXPECT_NE(issues[0].reason.find(c.reason), std::string::npos) << issues[0].text();
    }
    // Looks at whatever cameras the refused loads left in the world. A value such as 1e300 forced
    // into a float would be infinite, and that must not have reached the field.
    for (auto& e : world.allEntities())
        if (auto* cam = e->getByClassName("Camera")) {
            // The field hands out an untyped address inside the component, so this cast holds only
            // as long as fieldOfView is a float.
            auto* fov = static_cast<float*>(cam->componentClass().field("fieldOfView")->in(cam));
            EXPECT_TRUE(std::isfinite(*fov));
        }
}

// Activating an entity wakes its components; an instance that activates a hidden template entity must not
// wake anything before the fields are set, nor at all when the load is told not to.
TEST_F(LoaderRobustness, InstanceActivatingHiddenTemplateEntitiesWakesNothingEarly) {
    // "shown" turns playOnAwake off for itself and for its child spark, while "woken" keeps what
    // the template says. If waking came before the fields were set, "shown" would already be
    // playing by the time its false arrived.
    const std::string text = R"({"entities": [
        {"id": "shown", "template": "props/hidden_fx", "active": true,
         "components": [{"type": "ParticleEffect", "fields": {"playOnAwake": false}}],
         "overrides": {"spark": {"active": true, "components": [{"type": "ParticleEffect", "fields": {"playOnAwake": false}}]}}},
        {"id": "woken", "template": "props/hidden_fx", "active": true, "overrides": {"spark": {"active": true}}}
    ]})";
    // With waking on, "woken" and its child play and "shown" stays still. With waking off nothing
    // plays, although the entities are active in both rounds.
    for (bool wake : {true, false}) {
        crown::World w(assets);
        issues.clear();
        ASSERT_TRUE(crown::loadSceneText(w, text, "inline", issues, {.wake = wake})) << describe(issues);
        crown::Entity* shown = w.findByFileId("shown");
        crown::Entity* woken = w.findByFileId("woken");
        ASSERT_TRUE(shown && woken);
        ASSERT_TRUE(shown->activeInHierarchy() && shown->child(0)->activeInHierarchy());
        auto playing = [](crown::Entity* e) { return e->get<crown::ParticleEffect>()->isPlaying(); };
        EXPECT_FALSE(playing(shown)) << "wake " << wake;
        EXPECT_FALSE(playing(shown->child(0))) << "wake " << wake;
        EXPECT_EQ(playing(woken), wake);
        EXPECT_EQ(playing(woken->child(0)), wake);
    }
}

TEST_F(LoaderRobustness, IssueTextStaysOnOneLine) {
    // In this raw string the backslash and the n reach the parser as two characters, and the
    // parser makes a real line break of them. The unknown key "bogus" brings about the issue,
    // whose text has to show the break as \x0A.
    crown::loadSceneText(world, R"({"entities": [{"id": "two\nlines", "bogus": 1}]})", "inline", issues);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].text().find('\n'), std::string::npos) << issues[0].text();
    EXPECT_NE(issues[0].text().find("two\\x0Alines"), std::string::npos) << issues[0].text();
}

TEST_F(LoaderRobustness, TemplateNamesCannotLeaveTheTemplatesFolder) {
    // The names go up a folder, start at the root, or hold an empty part, a single dot, a
    // backslash or a slash at the end. Leading to a real file is no excuse: props/./crate would
    // reach the same file as props/crate and is still refused.
    for (const char* name : {"../scenes/good", "/etc/passwd", "props//crate", "props/./crate", "a\\b", "props/"}) {
        std::vector<LoadIssue> found;
        EXPECT_EQ(assets.findTemplate(name, &found), nullptr) << name;
        ASSERT_FALSE(found.empty()) << name;
        EXPECT_NE(found[0].reason.find("is not a plain name"), std::string::npos) << found[0].text();
    }
    // A slash between plain parts is allowed, so the refusals above are not due to the slash
    // alone.
    EXPECT_NE(assets.findTemplate("props/crate"), nullptr);
}

TEST_F(LoaderRobustness, BuildListKeepsOnlyPlainNames) {
    // missing_scene stays in the list although it has no file: the list judges names, and a
    // missing file comes to light when the scene is loaded.
    EXPECT_EQ(assets.buildList(), (std::vector<std::string>{"good", "unknown_component", "missing_scene"}));
    std::string all = describe(assets.buildIssues());
    EXPECT_NE(all.find("scene name \"../escape\" is not a plain file name"), std::string::npos) << all;
    EXPECT_NE(all.find("every scene in the build list is a name"), std::string::npos) << all;
}

// A broken scene in the build never replaces the running one: the error is logged and the old entities stay.
TEST_F(LoaderRobustness, BrokenSceneNeverReplacesTheRunningOne) {
    std::string error;
    ASSERT_TRUE(world.loadSceneNow("good", error)) << error;
    // Counted while the good scene runs, to be compared after each failed load.
    size_t entities = world.entityCount();
    ASSERT_NE(world.find("Main Camera"), nullptr);

    struct Case {
        const char* scene;
        const char* logged;
    };
    const Case cases[] = {
        {"unknown_component", "component Cammera: unknown component"},
        {"missing_scene", "cannot open the file"},
    };
    for (auto& c : cases) {
        // A new capture for each case, so a line logged for the case before cannot count for this
        // one.
        crown::LogCapture log;
        // The request is accepted for both names although neither scene can be loaded. The failure
        // comes out in the next frame, which is why the test runs one and then looks in the log.
        ASSERT_TRUE(world.loadScene(c.scene)) << c.scene;
        world.runFrame(1.0f / 60);
        bool logged = false;
        // The scene's name and the reason have to stand in the same line, so a reason logged about
        // something else does not count.
        for (auto& line : log.lines)
            logged |= line.find(std::string("Cannot load scene \"") + c.scene + "\"") != std::string::npos &&
                      line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(logged) << c.scene;
        // The old scene has to be whole: its name, its number of entities, and lookups by name and
        // by file id are all checked, so a half-finished change would show in one of them.
        EXPECT_EQ(world.activeSceneName(), "good");
        EXPECT_EQ(world.entityCount(), entities);
        EXPECT_NE(world.find("Main Camera"), nullptr);
        EXPECT_NE(world.findByFileId("crate1"), nullptr);
    }
}

}  // namespace
