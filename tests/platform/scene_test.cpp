// Scenes and templates: the build list, loads and reloads, spawning, instance overrides, references and bindings.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/assets.h"
#include "platform/scene/sceneLoader.h"

namespace crown {
namespace {

constexpr float frameTime = 1.0f / 60;

std::string fixtureRoot() {
    // Works on the path text alone, so a wrong folder shows up later, when Assets reads from it.
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/engine").string();
}

// Stands in for a game component in the fixture scenes. Its first fields take what a scene file
// sets, its methods are targets for bindings, and the remaining members record what happened to
// it.
class SceneProbe : public Component {
    CROWN_COMPONENT(SceneProbe)
public:
    std::string label = "unset";
    int32_t amount = 0;
    float factor = 1;
    Ref<Entity> target;
    std::vector<Ref<Entity>> targets;
    MethodBinding onClick;

    // Every awake in any world, to catch one run by a dry run or run twice.
    static inline int awakesEverywhere = 0;
    // Counts for this one probe, while the static count above spans every world. A probe on an
    // entity that is switched off must stay at 0.
    int awakes = 0;
    // A copy of the label made during awake. If it holds the scene's value and not "unset", the
    // fields were set before awake ran.
    std::string labelAtAwake;
    int bumps = 0;

    void awake() override {
        ++awakesEverywhere;
        ++awakes;
        labelAtAwake = label;
    }
    void bump() { ++bumps; }
    void addAmount(int n) { amount += n; }
    // Multiplies, and `factor` starts at 1, so one call with 2.5 leaves 2.5.
    void scale(float f) { factor *= f; }
    void setLabel(std::string text) { label = std::move(text); }
};

// The strings are the names that scene files use, and they differ from the C++ names for methods:
// a binding says "AddAmount", not addAmount. The awake and bump counters are left out, so a scene
// cannot set them.
void SceneProbe::declare(ClassBuilder<SceneProbe>& b) {
    b.field("label", &SceneProbe::label)
        .field("amount", &SceneProbe::amount)
        .field("factor", &SceneProbe::factor)
        .field("target", &SceneProbe::target)
        .field("targets", &SceneProbe::targets)
        .field("onClick", &SceneProbe::onClick)
        .method("Bump", &SceneProbe::bump)
        .method("AddAmount", &SceneProbe::addAmount)
        .method("Scale", &SceneProbe::scale)
        .method("SetLabel", &SceneProbe::setLabel);
}

// The tolerance absorbs the rounding of rotations. The axis in the message tells which part is
// off.
void expectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << "x";
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << "y";
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << "z";
}

std::string issuesText(const std::vector<LoadIssue>& issues) {
    std::string out;
    for (auto& i : issues) out += i.text() + "\n";
    return out;
}

// GoogleTest builds a new fixture object for each test, so scenes, log and entities of one test do
// not reach the next. The static awake count is the exception.
class SceneTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the class is known before a scene names
    // SceneProbe.
    static void SetUpTestSuite() { classOf<SceneProbe>(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.runFrame(frameTime);
    }
    void loadNow(const std::string& name) {
        std::string error;
        // ASSERT leaves this helper but not the calling test, which goes on. Callers therefore
        // check the entities they look up.
        ASSERT_TRUE(world.loadSceneNow(name, error)) << error;
    }
    // Null for a missing entity as well as for one without a probe. It records a failure just for
    // the first, so a caller that needs the probe must check the result.
    SceneProbe* probeOf(Entity* e) {
        EXPECT_NE(e, nullptr);
        return e ? e->get<SceneProbe>() : nullptr;
    }

    // Must stand above `world`, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    Assets assets{fixtureRoot()};
    World world{assets};
};

TEST_F(SceneTest, FixtureBuildListReadsCleanly) {
    EXPECT_TRUE(assets.buildIssues().empty()) << issuesText(assets.buildIssues());
    EXPECT_EQ(assets.buildList(), (std::vector<std::string>{"alpha", "beta", "gamma", "broken", "wired"}));
    // Indexes count from zero: gamma is third and gets 2. A scene that is not in the list gives
    // -1.
    EXPECT_EQ(assets.buildIndexOf("gamma"), 2);
    EXPECT_EQ(assets.buildIndexOf("orphan"), -1);
}

TEST_F(SceneTest, LoadsByNameOrBuildIndexAtTheEndOfTheFrame) {
    struct Case {
        const char* name;
        std::function<bool(World&)> load;
        const char* scene;
        int index;
        const char* marker;
    };
    const Case cases[] = {
        {"by name", [](World& w) { return w.loadScene("beta"); }, "beta", 1, "Beta Marker"},
        {"by build index", [](World& w) { return w.loadScene(2); }, "gamma", 2, "Gamma Marker"},
        {"the same scene again", [](World& w) { return w.loadScene(0); }, "alpha", 0, "Alpha Marker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(assets);
        std::string error;
        ASSERT_TRUE(w.loadSceneNow("alpha", error)) << error;
        EXPECT_EQ(w.activeSceneName(), "alpha");
        EXPECT_EQ(w.activeSceneIndex(), 0);
        // A Ref turns false when its entity is destroyed, whereas a plain pointer would dangle
        // once the scene is replaced.
        Ref<Entity> oldMarker = w.find("Alpha Marker");
        ASSERT_TRUE(oldMarker);

        // A true result means that the load is queued, not done. The old scene stays whole until
        // runFrame ends.
        ASSERT_TRUE(c.load(w));
        EXPECT_EQ(w.activeSceneName(), "alpha") << "the load waits for the end of the frame";
        EXPECT_TRUE(oldMarker);
        w.runFrame(frameTime);
        EXPECT_EQ(w.activeSceneName(), c.scene);
        EXPECT_EQ(w.activeSceneIndex(), c.index);
        // For the case that loads alpha again, name and index do not change. The dead reference is
        // what proves that the scene was really rebuilt.
        EXPECT_FALSE(oldMarker);
        Entity* marker = w.findWithTag("Marker");
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->name(), c.marker);
        // Exactly one marker: the old scene's must be gone when the new one has arrived.
        EXPECT_EQ(w.findAllWithTag("Marker").size(), 1u);
        // One entry from loadSceneNow and one from the queued load.
        ASSERT_EQ(w.sceneChanges().size(), 2u);
        EXPECT_EQ(w.sceneChanges().back().name, c.scene);
    }
}

TEST_F(SceneTest, ReloadSceneRebuildsTheActiveScene) {
    loadNow("beta");
    Entity* marker = world.find("Beta Marker");
    ASSERT_NE(marker, nullptr);
    Ref<Entity> oldMarker = marker;
    // The new name and the stray entity are two changes made at run time, and the reload must undo
    // both.
    marker->setName("Renamed");
    world.createEntity("Stray");
    world.reloadScene();
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "beta");
    EXPECT_EQ(world.activeSceneIndex(), 1);
    EXPECT_FALSE(oldMarker);
    EXPECT_NE(world.find("Beta Marker"), nullptr);
    EXPECT_EQ(world.find("Renamed"), nullptr);
    EXPECT_EQ(world.find("Stray"), nullptr);
    // Just the marker is left, which rules out strays that a search by name would miss.
    EXPECT_EQ(world.entityCount(), 1u);
}

TEST_F(SceneTest, AFailedLoadLogsOneLineAndTheSceneGoesOn) {
    struct Case {
        const char* name;
        std::function<bool(World&)> load;
        bool accepted;  // queued, failing only when the file is read
        const char* line;
    };
    // The first two are refused at the call because the build list does not hold them. "broken" is
    // in the list, so it is accepted and fails when its file is read.
    const Case cases[] = {
        {"name not in the build", [](World& w) { return w.loadScene("orphan"); }, false,
         "Scene \"orphan\" is not in the build; staying in \"alpha\""},
        {"index not in the build", [](World& w) { return w.loadScene(7); }, false,
         "Scene build index 7 is not in the build; staying in \"alpha\""},
        {"broken scene file", [](World& w) { return w.loadScene("broken"); }, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(assets);
        std::string error;
        ASSERT_TRUE(w.loadSceneNow("alpha", error)) << error;
        Ref<Entity> marker = w.find("Alpha Marker");
        // Starts after the good load, so the count of lines below covers the failing one alone.
        LogCapture log;
        EXPECT_EQ(c.load(w), c.accepted);
        // More than one frame, to show that a failed load is dropped: trying again in each frame
        // would log three lines.
        for (int i = 0; i < 3; ++i) w.runFrame(frameTime);
        ASSERT_EQ(log.lines.size(), 1u);
        if (c.line)
            EXPECT_EQ(log.lines[0], c.line);
        else
            EXPECT_NE(log.lines[0].find("NoSuchComponent"), std::string::npos) << log.lines[0];
        EXPECT_EQ(w.activeSceneName(), "alpha");
        // The same entity is still alive, so the scene was kept and not torn down and built again.
        EXPECT_TRUE(marker);
        EXPECT_EQ(w.find("Broken Marker"), nullptr);
    }
}

TEST_F(SceneTest, TemplatesSpawnAtThePositionAndRotationGiven) {
    Entity* tower = world.spawn("scene/tower", {4, 0, -2}, Quat::euler(0, 90, 0));
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->name(), "Tower");
    expectNear(tower->position(), {4, 0, -2});
    // A turn of 90 degrees about y points the tower's forward along +x.
    expectNear(tower->forward(), {1, 0, 0});
    Entity* flag = tower->findChild("Flag");
    ASSERT_NE(flag, nullptr);
    // The flag's offset turns with the tower, which puts it at {5, 2, -2}.
    expectNear(flag->position(), Vec3{4, 0, -2} + Vec3{1, 2, 0});

    SceneProbe* root = probeOf(tower);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->awakes, 1) << "created inside the spawn";
    EXPECT_EQ(root->labelAtAwake, "tower");
    EXPECT_EQ(root->target.get(), flag) << "template ids resolve inside the instance";
    Entity* gate = tower->findChild("Gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_FALSE(gate->activeSelf());
    // The gate is off in the template, so its awake has not run. Its fields are set all the same,
    // as the next check shows.
    EXPECT_EQ(probeOf(gate)->awakes, 0);
    EXPECT_EQ(probeOf(gate)->target.get(), tower);

    // A second spawn is its own copy.
    Entity* other = world.spawn("scene/tower", {0, 0, 0}, Quat::identity());
    ASSERT_NE(other, nullptr);
    // The same template id must lead to this copy's flag, not to that of the first tower.
    EXPECT_EQ(probeOf(other)->target.get(), other->findChild("Flag"));
    EXPECT_EQ(world.findAllWithTag("Tower").size(), 2u);

    LogCapture log;
    // A failed spawn returns null and logs one line, so callers have to check the result.
    EXPECT_EQ(world.spawn("scene/nowhere", {}, Quat::identity()), nullptr);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Cannot spawn: template \"scene/nowhere\" is missing or broken"});
}

TEST_F(SceneTest, TemplateInstancesTakeFieldOverridesAndOverridesOfTheirInnerEntities) {
    // The count is static and keeps what earlier tests added, so just the difference counts.
    const int awakesBefore = SceneProbe::awakesEverywhere;
    loadNow("wired");
    // Six probes are awake: both towers' roots and flags, the west gate (switched on) and the board.
    EXPECT_EQ(SceneProbe::awakesEverywhere - awakesBefore, 6) << "no awake in the load's dry run";

    Entity* west = world.find("West Tower");
    ASSERT_NE(west, nullptr);
    SceneProbe* westProbe = probeOf(west);
    ASSERT_NE(westProbe, nullptr);
    EXPECT_EQ(westProbe->label, "west");
    EXPECT_EQ(westProbe->labelAtAwake, "west") << "the instance's fields are set before awake";
    EXPECT_EQ(westProbe->amount, 2) << "fields not overridden keep the template's values";
    EXPECT_FLOAT_EQ(westProbe->factor, 1.5f);
    EXPECT_EQ(west->components().size(), 1u) << "instance components merge into the root's";
    expectNear(west->position(), {10, 0, 0});

    Entity* westFlag = west->findChild("West Flag");
    ASSERT_NE(westFlag, nullptr);
    // The instance renames its flag, and the reference still finds it: references go by id and not
    // by name.
    EXPECT_EQ(westProbe->target.get(), westFlag);
    expectNear(westFlag->localPosition(), {0, 3, 0});
    // The local {0, 3, 0} on top of the tower's {10, 0, 0}.
    expectNear(westFlag->position(), {10, 3, 0});

    Entity* westGate = west->findChild("Gate");
    ASSERT_NE(westGate, nullptr);
    EXPECT_TRUE(westGate->activeInHierarchy());
    SceneProbe* gateProbe = probeOf(westGate);
    ASSERT_NE(gateProbe, nullptr);
    EXPECT_EQ(gateProbe->label, "west gate");
    EXPECT_EQ(gateProbe->awakes, 1);
    EXPECT_EQ(gateProbe->labelAtAwake, "west gate")
        << "an override that switches an entity on wakes it after its fields";

    Entity* east = world.find("East Tower");
    ASSERT_NE(east, nullptr);
    // East comes from the same template, so these checks show that West's overrides did not leak
    // into it.
    EXPECT_EQ(probeOf(east)->label, "tower");
    Entity* eastGate = east->findChild("Gate");
    ASSERT_NE(eastGate, nullptr);
    EXPECT_FALSE(eastGate->activeSelf());
    EXPECT_EQ(probeOf(eastGate)->awakes, 0);
    EXPECT_NE(east->findChild("Flag"), nullptr) << "the other instance keeps the template's names";

    // The gate was awake after the load. A frame must not wake it a second time.
    frames(1);
    EXPECT_EQ(gateProbe->awakes, 1);
}

TEST_F(SceneTest, EntityReferencesReachIntoTemplateInstances) {
    loadNow("wired");
    Entity* west = world.find("West Tower");
    Entity* east = world.find("East Tower");
    Entity* board = world.find("Board");
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    SceneProbe* p = probeOf(board);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->target.get(), west->findChild("Gate"));
    // Guards the four indexes below. The list mixes a root, two inner entities of another instance
    // and the board itself.
    ASSERT_EQ(p->targets.size(), 4u);
    EXPECT_EQ(p->targets[0].get(), west);
    EXPECT_EQ(p->targets[1].get(), east->findChild("Flag"));
    EXPECT_EQ(p->targets[2].get(), east->findChild("Gate"));
    EXPECT_EQ(p->targets[3].get(), board);

    world.destroy(east);
    // Destroying the tower takes its children along, and references to them are false at once,
    // before a frame has run.
    EXPECT_FALSE(p->targets[1]);
    EXPECT_FALSE(p->targets[2]);
    EXPECT_TRUE(p->targets[0]);
}

TEST_F(SceneTest, AReferenceToAMissingInnerEntityIsALoadIssue) {
    const std::string text = R"({"entities": [
        {"id": "t", "template": "scene/tower"},
        {"id": "b", "components": [{"type": "SceneProbe", "fields": {"target": "t/moat"}}]},
        {"id": "c", "template": "scene/tower", "overrides": {"keep": {"name": "Keep"}}}]})";
    std::vector<LoadIssue> issues;
    // Both mistakes are gathered in one load, which does not stop at the first.
    EXPECT_FALSE(loadSceneText(world, text, "inline", issues));
    ASSERT_EQ(issues.size(), 2u) << issuesText(issues);
    // The issue names an inner entity as instance/inner. It comes before the one for "b" although
    // "c" is last in the text, so overrides are checked before references are resolved.
    EXPECT_EQ(issues[0].entity, "c/keep");
    EXPECT_NE(issues[0].reason.find("no entity \"keep\""), std::string::npos) << issues[0].reason;
    EXPECT_EQ(issues[1].entity, "b");
    EXPECT_EQ(issues[1].component, "SceneProbe");
    EXPECT_EQ(issues[1].field, "target");
    EXPECT_NE(issues[1].reason.find("t/moat"), std::string::npos) << issues[1].reason;
}

TEST_F(SceneTest, MethodBindingsCallTheBoundOperation) {
    struct Case {
        const char* name;
        const char* binding;
        int bumps;
        int amount;
        float factor;
        const char* label;
    };
    // The argument is text in the file and is converted to what the method takes: "5" reaches
    // AddAmount as an int and "2.5" reaches Scale as a float. The last two cases leave out
    // "component" and still find the method on the target.
    const Case cases[] = {
        {"no argument", R"({"target": "t", "component": "SceneProbe", "method": "Bump"})", 1, 0, 1, "target"},
        {"whole number", R"({"target": "t", "component": "SceneProbe", "method": "AddAmount", "argument": "5"})", 0, 5,
         1, "target"},
        {"number", R"({"target": "t", "method": "Scale", "argument": "2.5"})", 0, 0, 2.5f, "target"},
        {"text", R"({"target": "t", "method": "SetLabel", "argument": "open"})", 0, 0, 1, "open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(assets);
        const std::string text = std::string(R"({"entities": [
            {"id": "t", "name": "Target", "components": [{"type": "SceneProbe", "fields": {"label": "target"}}]},
            {"id": "b", "name": "Button", "components": [{"type": "SceneProbe", "fields": {"onClick": )") +
                                 c.binding + "}}]}]}";
        std::vector<LoadIssue> issues;
        ASSERT_TRUE(loadSceneText(w, text, "inline", issues)) << issuesText(issues);
        SceneProbe* target = w.find("Target")->get<SceneProbe>();
        // Belongs to the button's probe, so it stays valid when the target is destroyed below.
        const MethodBinding& click = w.find("Button")->get<SceneProbe>()->onClick;
        click.invoke();
        // The four checks run in each case, so a binding that calls the wrong method shows up as
        // well as one that calls none.
        EXPECT_EQ(target->bumps, c.bumps);
        EXPECT_EQ(target->amount, c.amount);
        EXPECT_FLOAT_EQ(target->factor, c.factor);
        EXPECT_EQ(target->label, c.label);
        // Once the target is gone a click does nothing.
        w.destroy(w.find("Target"));
        // `target` dangles from here on and must not be read. Returning without a crash is the
        // whole check.
        click.invoke();
    }
}

TEST_F(SceneTest, MethodBindingsIntoInstancesInvokeAndUnknownOperationsAreLoadIssues) {
    loadNow("wired");
    SceneProbe* gate = world.find("West Tower")->findChild("Gate")->get<SceneProbe>();
    ASSERT_NE(gate, nullptr);
    world.find("Board")->get<SceneProbe>()->onClick.invoke();
    // The second click shows that a binding is not used up by the first. The amount below is the
    // total of both.
    world.find("Board")->get<SceneProbe>()->onClick.invoke();
    EXPECT_EQ(gate->amount, 10);

    std::vector<LoadIssue> issues;
    EXPECT_FALSE(loadSceneText(world, R"({"entities": [
        {"id": "t", "components": [{"type": "SceneProbe"}]},
        {"id": "b", "components": [{"type": "SceneProbe", "fields": {"onClick": {"target": "t", "method": "Fly"}}}]}]})",
                               "inline", issues));
    ASSERT_EQ(issues.size(), 1u) << issuesText(issues);
    // An unknown method is found while loading, not at the click, and is reported on the field
    // that holds the binding.
    EXPECT_EQ(issues[0].field, "onClick");
    EXPECT_NE(issues[0].reason.find("no operation Fly"), std::string::npos) << issues[0].reason;
}

}  // namespace
}  // namespace crown
