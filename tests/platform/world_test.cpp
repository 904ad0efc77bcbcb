// The world's frame: lifecycle of components, time, finding, destroying and the transform hierarchy.
#include "platform/core/world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

// All frames in these tests last 1/60 s, shorter than the 0.02 s physics step, so frame 1 has no
// physics tick and frame 2, at about 0.033 s, has the first.
constexpr float frameTime = 1.0f / 60;

std::string fixtureRoot() {
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/engine").string();
}

// What the probes did, as "label.hook@frame", in the order it happened.
std::vector<std::string> journal;

// The frame number comes from the component's own world, so a hook that runs before any frame is
// logged as @0 and one in the first frame as @1.
void note(const Component& c, const std::string& label, const char* hook) {
    journal.push_back(label + "." + hook + "@" + std::to_string(c.world().time.frameCount));
}

// The dot is part of the prefix, so asking for "new" does not also pick up a label such as
// "newer". The order of the journal is kept, which lets callers compare sequences.
std::vector<std::string> journalOf(const std::string& label) {
    std::vector<std::string> out;
    for (auto& line : journal)
        if (line.rfind(label + ".", 0) == 0) out.push_back(line);
    return out;
}

// Records what the world does to a component: hooks go into the journal and into counters, and
// awake and start each take a copy of `written`, so a test can tell whether a write came before or
// after them.
class WorldProbe : public Component {
    CROWN_COMPONENT(WorldProbe)
public:
    std::string label = "probe";
    int32_t written = 0;

    // -1 means the hook has not run yet, which stays distinct from 0, the default of `written`.
    int32_t seenInAwake = -1;
    int32_t seenInStart = -1;
    int updates = 0, fixedUpdates = 0, lateUpdates = 0, guiPasses = 0;
    int routineTicks = 0, calls = 0;
    // The frame time as seen from inside physics ticks, one entry per tick, to show that it is the
    // fixed step there and not the length of the frame.
    std::vector<float> fixedDeltas;
    // Stays 0 until flagAfter has finished its wait; frames count from 1, so 0 cannot be mistaken
    // for a real one.
    uint64_t flaggedFrame = 0;

    void awake() override {
        seenInAwake = written;
        note(*this, label, "awake");
    }
    void start() override {
        seenInStart = written;
        note(*this, label, "start");
    }
    void fixedUpdate() override {
        ++fixedUpdates;
        fixedDeltas.push_back(world().time.deltaTime);
        note(*this, label, "fixed");
    }
    void update() override {
        ++updates;
        note(*this, label, "update");
    }
    void lateUpdate() override {
        ++lateUpdates;
        note(*this, label, "late");
    }
    void onGUI() override {
        ++guiPasses;
        note(*this, label, "gui");
    }
    void call() { ++calls; }

    // Has no end of its own, so it stops counting only when the world stops it. That makes
    // routineTicks a measure of whether the routine is still alive.
    Routine countFrames() {
        for (;;) {
            ++routineTicks;
            co_await nextFrame();
        }
    }
    // Notes the frame in which the wait ends rather than a time, so a test can check it exactly: a
    // wait of 1 s begun before frame 1 ends in frame 60 at normal time scale.
    Routine flagAfter(double seconds) {
        co_await waitSeconds(seconds);
        flaggedFrame = world().time.frameCount;
    }
};

// The names are what data and strings refer to: the fixture template sets `written` by its field
// name, and invokeRepeating reaches call() as "Call". Renaming one here breaks those users without
// a compile error.
void WorldProbe::declare(ClassBuilder<WorldProbe>& b) {
    b.field("label", &WorldProbe::label).field("written", &WorldProbe::written).method("Call", &WorldProbe::call);
}

// Runs a piece of test code inside one phase of one frame.
class WorldActor : public Component {
    CROWN_COMPONENT(WorldActor)
public:
    // Must be set by the test: the default of 0 matches no running frame, so an action given
    // without it would not run.
    uint64_t atFrame = 0;
    std::function<void()> onFixed, onUpdate, onLate;

    void fixedUpdate() override { act(onFixed); }
    void update() override { act(onUpdate); }
    void lateUpdate() override { act(onLate); }

private:
    // Runs the action at most once, although the phase comes round again in later frames and a
    // frame may hold more than one physics tick. The action is moved to a local first, so it stays
    // alive while it runs even if it assigns a new action or destroys this component. A moved-from
    // std::function has no specified state, hence the explicit reset.
    void act(std::function<void()>& action) {
        if (!action || world().time.frameCount != atFrame) return;
        auto once = std::move(action);
        action = nullptr;
        once();
    }
};

void WorldActor::declare(ClassBuilder<WorldActor>&) {}

// The tolerance absorbs float error from sines, cosines and quaternion products; the expected
// values in the tables are exact by hand. The axis is printed because a wrong sign or swapped axis
// is the likely way to fail.
void expectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << "x";
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << "y";
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << "z";
}

class WorldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        classOf<WorldProbe>();
        classOf<WorldActor>();
    }
    // The journal is a global shared by the tests in this process, so lines from an earlier test
    // would otherwise show up in this one.
    void SetUp() override { journal.clear(); }

    void frames(World& w, int n) {
        for (int i = 0; i < n; ++i) w.runFrame(frameTime);
    }
    void frames(int n) { frames(world, n); }
    // The label is set after add() has returned, and awake runs inside add(), so with another
    // label the awake line is still logged as "probe.awake" while later hooks use the new name.
    WorldProbe* probeOn(const std::string& name, const std::string& label = "probe") {
        auto* p = world.createEntity(name)->add<WorldProbe>();
        p->label = label;
        return p;
    }

    // Must stay declared before `world`, which is built from it: members are constructed in this
    // order and destroyed in reverse, so the assets outlive the world.
    Assets assets{fixtureRoot()};
    World world{assets};
};

// ---- Lifecycle ------------------------------------------------------------------------------------------

TEST_F(WorldTest, AwakeRunsInsideTheSpawnSoTheSpawnersWritesComeAfterIt) {
    // No frame has run, so whatever the journal holds after this call happened inside spawn
    // itself.
    Entity* spawned = world.spawn("world/probe", {1, 2, 3}, Quat::identity());
    ASSERT_NE(spawned, nullptr);
    auto* fromTemplate = spawned->get<WorldProbe>();
    ASSERT_NE(fromTemplate, nullptr);
    EXPECT_EQ(journal, std::vector<std::string>{"spawned.awake@0"});
    EXPECT_EQ(fromTemplate->seenInAwake, 3) << "the template's fields are set before awake";
    // Awake has already seen the template's 3; this write falls between awake and start, so start
    // must see 9.
    fromTemplate->written = 9;

    auto* added = world.createEntity("plain")->add<WorldProbe>();
    EXPECT_EQ(journal.back(), "probe.awake@0");
    added->label = "added";
    added->written = 4;

    // Within the frame a phase goes through both components before the next phase begins: both
    // starts, then both updates, both late updates and both GUI passes, with the component created
    // first leading each time.
    frames(1);
    EXPECT_EQ(fromTemplate->seenInStart, 9);
    EXPECT_EQ(added->seenInAwake, 0);
    EXPECT_EQ(added->seenInStart, 4);
    // Frame 1 (1/60 s) is shorter than a physics step: no fixed ticks yet.
    EXPECT_EQ(journal, (std::vector<std::string>{"spawned.awake@0", "probe.awake@0", "spawned.start@1", "added.start@1",
                                                 "spawned.update@1", "added.update@1", "spawned.late@1", "added.late@1",
                                                 "spawned.gui@1", "added.gui@1"}));
    // Frame 2 brings the total to 2/60 s, about 0.033 s, which is past the first 0.02 s step. The
    // physics tick must come before update, and start must not appear again.
    journal.clear();
    frames(1);
    EXPECT_EQ(journalOf("added"),
              (std::vector<std::string>{"added.fixed@2", "added.update@2", "added.late@2", "added.gui@2"}));
}

// Start runs ahead of both physics and update, so a component made during physics can still start
// and update in the same frame but has to wait a frame for its first physics tick. One made in
// update or later waits for the next frame entirely.
TEST_F(WorldTest, FirstTickComesInTheNextTickPhaseAfterCreation) {
    // Frame 2 is the first frame with a physics step; the new component is made in the named phase of it.
    struct Case {
        const char* phase;
        uint64_t startFrame;
        uint64_t firstUpdateFrame;
        uint64_t firstFixedFrame;
    };
    const Case cases[] = {
        {"between frames", 2, 2, 2},
        {"fixedUpdate", 2, 2, 3},
        {"update", 3, 3, 3},
        {"lateUpdate", 3, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        journal.clear();
        // A world of its own per case, so that the frame count and the physics time left over from
        // earlier frames begin at zero and frame 2 is again the first with a physics step.
        World w(assets);
        auto* actor = w.createEntity("actor")->add<WorldActor>();
        actor->atFrame = 2;
        auto make = [&] { w.createEntity("new")->add<WorldProbe>()->label = "new"; };
        std::string phase = c.phase;
        if (phase == "fixedUpdate") actor->onFixed = make;
        if (phase == "update") actor->onUpdate = make;
        if (phase == "lateUpdate") actor->onLate = make;
        // Three frames run in total. For "between frames" the component is made after the first;
        // in the other cases the actor makes it during frame 2. Physics steps fall in frames 2 and
        // 3, since 3/60 s holds two steps of 0.02 s.
        frames(w, 1);
        if (phase == "between frames") make();
        frames(w, 2);
        auto lines = journalOf("new");
        // Gives the index of the first line for a hook, or the number of lines if there is none.
        // The assertions below rule out that second result before it is used as an index.
        auto at = [&](const std::string& hook) {
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].rfind("new." + hook + "@", 0) == 0) return i;
            return lines.size();
        };
        ASSERT_LT(at("start"), lines.size());
        ASSERT_LT(at("update"), lines.size());
        ASSERT_LT(at("fixed"), lines.size());
        EXPECT_EQ(lines[at("start")], "new.start@" + std::to_string(c.startFrame));
        EXPECT_EQ(lines[at("update")], "new.update@" + std::to_string(c.firstUpdateFrame));
        EXPECT_EQ(lines[at("fixed")], "new.fixed@" + std::to_string(c.firstFixedFrame));
        // Compared by position in the journal, because start often shares its frame number with
        // the first update or physics tick and the numbers alone would not show which came first.
        EXPECT_LT(at("start"), at("update"));
        EXPECT_LT(at("start"), at("fixed"));
    }
}

TEST_F(WorldTest, DisabledComponentDoesNotTickButItsRoutinesGoOn) {
    auto* p = probeOn("unit");
    p->startRoutine(p->countFrames());
    frames(3);
    const int updates = p->updates, fixed = p->fixedUpdates, late = p->lateUpdates, gui = p->guiPasses;
    const int ticks = p->routineTicks;
    p->setEnabled(false);
    // Six more frames take the total from 3/60 s to 9/60 s, so five physics steps go by; an
    // unchanged fixedUpdates therefore means they were withheld, not that none were due.
    frames(6);
    EXPECT_EQ(p->updates, updates);
    EXPECT_EQ(p->fixedUpdates, fixed);
    EXPECT_EQ(p->lateUpdates, late);
    EXPECT_EQ(p->guiPasses, gui);
    // Disabling acts on the hooks alone: the routine has advanced once in each of the six frames.
    EXPECT_EQ(p->routineTicks, ticks + 6);
    p->setEnabled(true);
    frames(1);
    EXPECT_EQ(p->updates, updates + 1);
}

// Unlike disabling the component, deactivating the entity or an ancestor ends its routines for
// good.
TEST_F(WorldTest, InactiveEntitiesAndTheirChildrenDoNotTickAndTheirRoutinesStop) {
    for (bool switchParent : {false, true}) {
        SCOPED_TRACE(switchParent ? "parent deactivated" : "entity deactivated");
        journal.clear();
        World w(assets);
        Entity* parent = w.createEntity("parent");
        Entity* unit = w.createEntity("unit");
        unit->setParent(parent);
        auto* p = unit->add<WorldProbe>();
        p->startRoutine(p->countFrames());
        frames(w, 3);
        const int updates = p->updates, fixed = p->fixedUpdates, late = p->lateUpdates, gui = p->guiPasses;
        const int ticks = p->routineTicks;

        (switchParent ? parent : unit)->setActive(false);
        EXPECT_FALSE(unit->activeInHierarchy());
        // Only the entity that was switched off loses its own flag. With the parent off, the unit
        // still reports itself active while activeInHierarchy is false.
        EXPECT_EQ(unit->activeSelf(), switchParent);
        // Checked before another frame runs: the routine is gone as soon as setActive returns.
        EXPECT_EQ(w.liveRoutineCount(), 0u);
        frames(w, 6);
        EXPECT_EQ(p->updates, updates);
        EXPECT_EQ(p->fixedUpdates, fixed);
        EXPECT_EQ(p->lateUpdates, late);
        EXPECT_EQ(p->guiPasses, gui);
        EXPECT_EQ(p->routineTicks, ticks);

        // Coming back resumes the ticks, not the stopped routine, and runs no second awake or start.
        (switchParent ? parent : unit)->setActive(true);
        frames(w, 2);
        EXPECT_EQ(p->updates, updates + 2);
        EXPECT_EQ(p->routineTicks, ticks);
        int awakes = 0, starts = 0;
        // The world has a single probe, so lines can be counted without looking at the label.
        for (auto& line : journal) {
            awakes += line.find(".awake@") != std::string::npos;
            starts += line.find(".start@") != std::string::npos;
        }
        EXPECT_EQ(awakes, 1);
        EXPECT_EQ(starts, 1);
    }
}

TEST_F(WorldTest, AwakeIsDeferredUntilTheFirstActivation) {
    for (bool parentInactive : {false, true}) {
        SCOPED_TRACE(parentInactive ? "inactive parent" : "inactive entity");
        journal.clear();
        World w(assets);
        Entity* parent = w.createEntity("parent");
        Entity* unit = w.createEntity("unit");
        unit->setParent(parent);
        Entity* holder = parentInactive ? parent : unit;
        holder->setActive(false);
        auto* p = unit->add<WorldProbe>();
        frames(w, 3);
        // The message is evaluated only when the check fails, which means the journal has an
        // entry; front() is not called on an empty vector.
        EXPECT_TRUE(journal.empty()) << journal.front();

        holder->setActive(true);
        // Awake runs inside setActive, not in the next frame, so it carries the count of the three
        // frames already done. Start follows in frame 4.
        EXPECT_EQ(journal, std::vector<std::string>{"probe.awake@3"});
        frames(w, 1);
        EXPECT_EQ(p->seenInStart, 0);
        EXPECT_EQ(journalOf("probe")[1], "probe.start@4");
        // A second round of hiding and showing must not wake the component again: awake belongs to
        // the first activation.
        holder->setActive(false);
        holder->setActive(true);
        frames(w, 1);
        int awakes = 0;
        for (auto& line : journal) awakes += line.find(".awake@") != std::string::npos;
        EXPECT_EQ(awakes, 1);
    }
}

// A component woken and then held back before its first frame waits out any number of frames, and starts in the
// frame after whatever lets it go.
TEST_F(WorldTest, AStartHeldBackRunsInTheFrameAfterItIsLetGo) {
    struct Case {
        const char* name;
        // Plain function pointers are enough because the lambdas in the table capture nothing;
        // they get what they change as arguments.
        void (*holdBack)(WorldProbe& p, Entity& unit, Entity& parent);
        void (*letGo)(WorldProbe& p, Entity& unit, Entity& parent, Entity& shown);
    };
    const Case cases[] = {
        {"disabled, then enabled", [](WorldProbe& p, Entity&, Entity&) { p.setEnabled(false); },
         [](WorldProbe& p, Entity&, Entity&, Entity&) { p.setEnabled(true); }},
        {"entity hidden, then shown", [](WorldProbe&, Entity& unit, Entity&) { unit.setActive(false); },
         [](WorldProbe&, Entity& unit, Entity&, Entity&) { unit.setActive(true); }},
        {"parent hidden, then shown", [](WorldProbe&, Entity&, Entity& parent) { parent.setActive(false); },
         [](WorldProbe&, Entity&, Entity& parent, Entity&) { parent.setActive(true); }},
        {"parent hidden, then moved under a shown one",
         [](WorldProbe&, Entity&, Entity& parent) { parent.setActive(false); },
         [](WorldProbe&, Entity& unit, Entity&, Entity& shown) { unit.setParent(&shown); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        World w(assets);
        Entity* parent = w.createEntity("parent");
        Entity* shown = w.createEntity("shown");
        Entity* unit = w.createEntity("unit");
        unit->setParent(parent);
        auto* p = unit->add<WorldProbe>();
        // The unit was active when the probe was added, so awake is already behind it and only
        // start is pending. That is what sets this apart from the deferred awake above.
        c.holdBack(*p, *unit, *parent);
        auto starts = [] {
            std::vector<std::string> out;
            for (auto& line : journal)
                if (line.find(".start@") != std::string::npos) out.push_back(line);
            return out;
        };
        frames(w, 3);
        EXPECT_TRUE(starts().empty());
        c.letGo(*p, *unit, *parent, *shown);
        frames(w, 2);
        // Let go between frames 3 and 4, the component starts in frame 4 and updates in frames 4
        // and 5, which gives the two updates checked next. The frames it sat out are not made up
        // for.
        EXPECT_EQ(starts(), std::vector<std::string>{"probe.start@4"});
        EXPECT_EQ(p->updates, 2);
    }
}

// ---- Time -----------------------------------------------------------------------------------------------

TEST_F(WorldTest, SixtyFramesGiveFiftyPhysicsStepsOfTheFixedStep) {
    auto* p = probeOn("unit");
    // 60 frames make 1 s, and 1 s / 0.02 s is 50. Both this total and the 500 after 10 s end right
    // on a step boundary, so rounding that builds up in the accumulated time would show as a step
    // missing or extra.
    frames(60);
    EXPECT_EQ(p->fixedUpdates, 50);
    frames(540);
    EXPECT_EQ(p->fixedUpdates, 500) << "over 10 s";
    EXPECT_NEAR(world.time.time, 10.0, 1e-4);
    EXPECT_EQ(world.time.frameCount, 600u);
    // Compared exactly: a physics tick must be given the step itself, not a value worked out from
    // the frame.
    for (float d : p->fixedDeltas) ASSERT_EQ(d, 0.02f);
    EXPECT_EQ(world.time.deltaTime, frameTime) << "the frame time comes back after the physics ticks";
}

TEST_F(WorldTest, TimeScaleZeroFreezesWaitsStepsAndRepeatedCalls) {
    auto* p = probeOn("unit");
    p->startRoutine(p->flagAfter(1.0));
    p->invokeRepeating("Call", 0.5f, 0.5f);
    world.time.timeScale = 0;
    // 120 frames are 2 s of real time, longer than the 1 s wait and the 0.5 s repeat, so both
    // would have fired if they ran on unscaled time.
    frames(120);
    EXPECT_EQ(world.time.deltaTime, 0.0f);
    EXPECT_EQ(world.time.unscaledDeltaTime, frameTime);
    EXPECT_EQ(world.time.time, 0.0);
    EXPECT_NEAR(world.time.unscaledTime, 2.0, 1e-4);
    EXPECT_EQ(p->fixedUpdates, 0);
    EXPECT_EQ(p->flaggedFrame, 0u);
    EXPECT_EQ(p->calls, 0);
    EXPECT_EQ(p->updates, 120) << "ticks go on, with a frame time of 0";

    world.time.timeScale = 1;
    // One second of game time now passes for the first time. The wait ends in frame 120 + 60 =
    // 180, the repeated call fires at 0.5 s and 1.0 s, and no physics steps from the frozen 2 s
    // are caught up.
    frames(60);
    EXPECT_EQ(p->flaggedFrame, 180u);
    EXPECT_EQ(p->calls, 2);
    EXPECT_EQ(p->fixedUpdates, 50);
}

TEST_F(WorldTest, TimeSinceLevelLoadRestartsOnASceneLoadWhileTimeSinceStartKeepsCounting) {
    std::string error;
    ASSERT_TRUE(world.loadSceneNow("alpha", error)) << error;
    frames(90);
    EXPECT_NEAR(world.time.timeSinceLevelLoad(), 1.5f, 1e-5f);
    // This only asks for the load; the scene is swapped while the next frame runs. By then that
    // frame's time has been added, so sinceStart reads 91 frames while the time since the load is
    // still 0.
    ASSERT_TRUE(world.loadScene("beta"));
    frames(1);
    ASSERT_EQ(world.activeSceneName(), "beta");
    EXPECT_EQ(world.time.timeSinceLevelLoad(), 0.0f);
    EXPECT_NEAR(world.time.sinceStart(), 91.0f / 60, 1e-5f);
    frames(30);
    EXPECT_NEAR(world.time.timeSinceLevelLoad(), 0.5f, 1e-5f);
    EXPECT_NEAR(world.time.sinceStart(), 121.0f / 60, 1e-5f);
}

// The time scale is reset by a load that succeeds, not by the request for one. Otherwise a failed
// load would unpause the scene that stays.
TEST_F(WorldTest, ALoadedSceneStartsRunningWhileARefusedLoadKeepsThePause) {
    std::string error;
    ASSERT_TRUE(world.loadSceneNow("alpha", error)) << error;
    world.time.timeScale = 0;
    // An unknown name is turned down at the call, whereas "broken" below is accepted by name and
    // fails when its frame tries to load it. Both must leave alpha active and paused.
    EXPECT_FALSE(world.loadScene("nowhere"));
    world.loadSceneFile("no/such/file.json");
    frames(1);
    ASSERT_TRUE(world.loadScene("broken"));
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "alpha");
    EXPECT_EQ(world.time.timeScale, 0) << "the paused scene goes on, still paused";

    // Reloading the scene that is already active counts as a load too, so it lifts the pause.
    world.reloadScene();
    frames(1);
    EXPECT_EQ(world.time.timeScale, 1);
    world.time.timeScale = 0;
    ASSERT_TRUE(world.loadScene("beta"));
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "beta");
    EXPECT_EQ(world.time.timeScale, 1);
    // 30 frames of 1/60 s must add 0.5 s of level time, which shows that the clock really runs
    // again and not just that the scale reads 1.
    frames(30);
    EXPECT_NEAR(world.time.timeSinceLevelLoad(), 0.5f, 1e-5f);
}

// ---- Entities -------------------------------------------------------------------------------------------

TEST_F(WorldTest, FindingSeesActiveEntitiesOnly) {
    struct Case {
        const char* name;
        std::function<void(World&, Entity& scout, Entity& camp)> change;
        // Whether the scout can still be found; the same answer is expected by name, by tag and by
        // component.
        bool found;
    };
    const Case cases[] = {
        {"active", [](World&, Entity&, Entity&) {}, true},
        {"inactive itself", [](World&, Entity& s, Entity&) { s.setActive(false); }, false},
        {"inactive parent", [](World&, Entity&, Entity& c) { c.setActive(false); }, false},
        {"destroyed", [](World& w, Entity& s, Entity&) { w.destroy(&s); }, false},
        {"parent destroyed", [](World& w, Entity&, Entity& c) { w.destroy(&c); }, false},
        {"active again",
         [](World&, Entity& s, Entity&) {
             s.setActive(false);
             s.setActive(true);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(assets);
        Entity* camp = w.createEntity("Camp");
        Entity* scout = w.createEntity("Scout");
        scout->setParent(camp);
        scout->setTag("Spy");
        scout->add<WorldProbe>();
        // No frame runs between the change and the lookups, so they must reflect it at once,
        // including a destroy whose memory has not been released yet.
        c.change(w, *scout, *camp);
        // In the destroyed cases the scout pointer is not touched again; the expected result is
        // null there.
        Entity* want = c.found ? scout : nullptr;
        EXPECT_EQ(w.find("Scout"), want);
        EXPECT_EQ(w.findWithTag("Spy"), want);
        EXPECT_EQ(w.findAllWithTag("Spy").size(), c.found ? 1u : 0u);
        EXPECT_EQ(w.findComponent<WorldProbe>() != nullptr, c.found);
    }
}

// The order is that of getting the tag, not of creation, and findWithTag returns the first in it.
// An entity that gives up a tag and takes it back goes to the end.
TEST_F(WorldTest, TagIndexFollowsSetTagAndDestroyInTheOrderTheTagWasGot) {
    Entity* a = world.createEntity("a");
    Entity* b = world.createEntity("b");
    Entity* c = world.createEntity("c");
    for (Entity* e : {a, b, c}) e->setTag("Guard");
    std::vector<Entity*> out{c};  // filled afresh, not appended to
    world.findAllWithTag("Guard", out);
    EXPECT_EQ(out, (std::vector<Entity*>{a, b, c}));

    a->setTag("Scout");
    EXPECT_EQ(world.findAllWithTag("Guard"), (std::vector<Entity*>{b, c}));
    EXPECT_EQ(world.findWithTag("Scout"), a);
    // Taking the tag back puts `a` behind `b` and `c`, although it was created first.
    a->setTag("Guard");
    EXPECT_EQ(world.findAllWithTag("Guard"), (std::vector<Entity*>{b, c, a}));
    EXPECT_EQ(world.findWithTag("Scout"), nullptr);

    world.destroy(b);
    EXPECT_EQ(world.findAllWithTag("Guard"), (std::vector<Entity*>{c, a}));
    EXPECT_EQ(world.findWithTag("Guard"), c);
    // The destroyed entity left the index at the destroy call; the frame that cleans up after it
    // must not disturb the order of the others.
    frames(1);
    EXPECT_EQ(world.findAllWithTag("Guard"), (std::vector<Entity*>{c, a}));
    c->setTag("");
    EXPECT_EQ(world.findAllWithTag("Guard"), (std::vector<Entity*>{a}));
    EXPECT_TRUE(world.findAllWithTag("").empty());
}

TEST_F(WorldTest, RefsReadEmptyOnceTheirTargetIsDestroyed) {
    Entity* e = world.createEntity("unit");
    auto* first = e->add<WorldProbe>();
    Ref<Entity> entityRef = e;
    Ref<Entity> copy = entityRef;
    Ref<WorldProbe> firstRef = first;

    // Destroying one component leaves its entity and the refs to it alone, and get() no longer
    // returns it even before the next frame.
    world.destroyComponent(first);
    EXPECT_FALSE(firstRef);
    EXPECT_EQ(entityRef.get(), e);
    EXPECT_EQ(e->get<WorldProbe>(), nullptr);

    auto* second = e->add<WorldProbe>();
    Ref<WorldProbe> secondRef = second;
    EXPECT_EQ(e->get<WorldProbe>(), second);
    // Destroying the entity takes its components along, so the ref to the second probe empties in
    // the same call as the two refs to the entity.
    world.destroy(e);
    EXPECT_FALSE(entityRef);
    EXPECT_FALSE(copy);
    EXPECT_FALSE(secondRef);
    EXPECT_TRUE(entityRef == copy) << "two empty refs are equal";
    frames(2);  // the memory is gone now; the refs must still read empty
    EXPECT_EQ(entityRef.get(), nullptr);
    EXPECT_EQ(secondRef.get(), nullptr);
    EXPECT_EQ(world.entityCount(), 0u);
}

TEST_F(WorldTest, DestroyNowAfterADelayOrAtTheEndOfTheFrame) {
    // A component that ticks before the victim destroys it during the update phase of frame 10.
    enum Mode { now, delayed, endOfFrame };
    struct Case {
        const char* name;
        Mode mode;
        // For the delayed case, 0.5 s is 30 frames, so a destroy asked for in frame 10 falls due
        // in frame 40, and the victim still gets its full set of ticks in that frame.
        int lastUpdate;  // the victim's last update frame
        int lastGui;
        // Whether a ref is already empty right after the destroy call, while the update phase of
        // frame 10 is still running.
        bool goneInsideTheFrame;
    };
    const Case cases[] = {
        {"now", now, 9, 9, true},
        {"after 0.5 s", delayed, 40, 40, false},
        {"at the end of the frame", endOfFrame, 10, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        World w(assets);
        // Created before the victim so that it updates first. With an immediate destroy in frame
        // 10 the victim then misses that frame's update, and its last one is in frame 9.
        auto* killer = w.createEntity("killer")->add<WorldActor>();
        Entity* victim = w.createEntity("victim");
        victim->add<WorldProbe>()->label = "victim";
        Ref<Entity> ref = victim;
        killer->atFrame = 10;
        bool goneInside = false;
        // Captures by reference and runs later, inside frames() below; the case, the world and the
        // locals it uses all live until the end of this loop pass.
        killer->onUpdate = [&] {
            if (c.mode == now) w.destroy(victim);
            if (c.mode == delayed) w.destroy(victim, 0.5f);
            if (c.mode == endOfFrame) w.destroyAtEndOfFrame(victim);
            goneInside = !ref;
        };
        frames(w, 60);
        // Keeps overwriting the match while it walks the journal, so the last line for the hook
        // remains, or an empty string if there was none.
        auto last = [](const std::string& hook) {
            std::string found;
            for (auto& line : journalOf("victim"))
                if (line.rfind("victim." + hook + "@", 0) == 0) found = line;
            return found;
        };
        EXPECT_EQ(goneInside, c.goneInsideTheFrame);
        EXPECT_EQ(last("update"), "victim.update@" + std::to_string(c.lastUpdate));
        EXPECT_EQ(last("gui"), "victim.gui@" + std::to_string(c.lastGui));
        EXPECT_FALSE(ref);
        EXPECT_EQ(w.entityCount(), 1u);
    }
}

TEST_F(WorldTest, ChildrenAreDestroyedWithTheirParent) {
    Entity* root = world.createEntity("root");
    Entity* mid = world.createEntity("mid");
    Entity* leaf = world.createEntity("leaf");
    Entity* bystander = world.createEntity("bystander");
    mid->setParent(root);
    leaf->setParent(mid);
    auto* p = leaf->add<WorldProbe>();
    frames(1);
    Ref<Entity> rootRef = root, midRef = mid, leafRef = leaf, bystanderRef = bystander;
    Ref<WorldProbe> probeRef = p;

    // Destroying the middle of the chain reaches downwards only: the leaf and its probe go with
    // it, the root stays. The refs show this before the next frame.
    world.destroy(mid);
    EXPECT_TRUE(rootRef);
    EXPECT_FALSE(midRef);
    EXPECT_FALSE(leafRef);
    EXPECT_FALSE(probeRef);
    // The counts are read after a frame: of four entities, the root and the bystander remain, and
    // the root has lost its link to the destroyed child.
    frames(1);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(world.entityCount(), 2u);

    Entity* again = world.createEntity("again");
    again->setParent(root);
    world.destroy(root);
    EXPECT_FALSE(rootRef);
    EXPECT_TRUE(bystanderRef);
    frames(1);
    EXPECT_EQ(world.entityCount(), 1u);
    EXPECT_EQ(world.find("again"), nullptr);
}

TEST_F(WorldTest, DontDestroyOnLoadSurvivesASceneLoadWhileTheRestIsReplaced) {
    std::string error;
    ASSERT_TRUE(world.loadSceneNow("alpha", error)) << error;
    Ref<Entity> alphaMarker = world.find("Alpha Marker");
    Ref<Entity> alphaChild = world.find("Alpha Child");
    ASSERT_TRUE(alphaMarker);
    ASSERT_TRUE(alphaChild);

    Entity* keeper = world.createEntity("Keeper");
    Entity* keeperChild = world.createEntity("Keeper Child");
    keeperChild->setParent(keeper);
    keeperChild->dontDestroyOnLoad();  // keeps the whole hierarchy from its root
    auto* p = keeperChild->add<WorldProbe>();
    p->startRoutine(p->countFrames());
    Entity* doomed = world.createEntity("Doomed");
    doomed->dontDestroyOnLoad();
    // Due after 1 s, about 60 frames. The load happens in frame 3 and the first check after it
    // comes well before that, while the 3 + 60 frames at the end bring the count to 66, past the
    // deadline.
    world.destroy(doomed, 1.0f);
    Ref<Entity> keeperRef = keeper, childRef = keeperChild, doomedRef = doomed;
    Ref<Entity> plain = world.createEntity("Plain");
    frames(2);

    ASSERT_TRUE(world.loadScene("beta"));
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "beta");
    EXPECT_FALSE(alphaMarker);
    EXPECT_FALSE(alphaChild);
    EXPECT_FALSE(plain);
    EXPECT_NE(world.find("Beta Marker"), nullptr);
    ASSERT_TRUE(keeperRef);
    ASSERT_TRUE(childRef);
    EXPECT_EQ(keeperChild->parent(), keeper);
    EXPECT_TRUE(doomedRef) << "its delay has not run out yet";

    // Taken after the load, so the increases below show that the kept component and the routine
    // begun in the old scene are both still running in the new one.
    const int updates = p->updates, ticks = p->routineTicks;
    frames(3);
    EXPECT_EQ(p->updates, updates + 3);
    EXPECT_EQ(p->routineTicks, ticks + 3);
    frames(60);
    EXPECT_FALSE(doomedRef) << "a delayed destroy still happens after the load";
    EXPECT_TRUE(keeperRef);
}

// ---- Transform hierarchy --------------------------------------------------------------------------------

TEST_F(WorldTest, ChildWorldPositionAndRotationFollowTheParent) {
    struct Case {
        const char* name;
        Vec3 parentPosition, parentEuler, parentScale;
        Vec3 childLocal, childLocalEuler;
        // Worked out by hand as scale, then turn, then move. For "scaled and turned", local
        // (0,1,1) doubles to (0,2,2), the 90 degree yaw takes +z to +x giving (2,2,0), and the
        // parent's (1,0,0) makes it (3,2,0).
        Vec3 worldPosition, worldForward;
    };
    const Case cases[] = {
        {"identity parent", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {0, 0, 0}, {1, 2, 3}, {0, 0, 1}},
        {"moved parent", {5, 0, -1}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 0, 0}, {6, 0, -1}, {0, 0, 1}},
        {"parent turned right", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}},
        {"turns add up", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 0}, {0, 90, 0}, {0, 0, 0}, {0, 0, -1}},
        {"scaled and turned", {1, 0, 0}, {0, 90, 0}, {2, 2, 2}, {0, 1, 1}, {0, 0, 0}, {3, 2, 0}, {1, 0, 0}},
        {"parent pitched down", {0, 5, 0}, {90, 0, 0}, {1, 1, 1}, {0, 0, 2}, {0, 0, 0}, {0, 3, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(assets);
        Entity* parent = w.createEntity("parent");
        Entity* child = w.createEntity("child");
        // Joined before anything is moved, and without keeping world values, so the local values
        // set below are used just as the table gives them.
        child->setParent(parent, false);
        parent->setPosition(c.parentPosition);
        parent->setEulerAngles(c.parentEuler);
        parent->setLocalScale(c.parentScale);
        child->setLocalPosition(c.childLocal);
        child->setLocalEulerAngles(c.childLocalEuler);
        expectNear(child->position(), c.worldPosition);
        expectNear(child->forward(), c.worldForward);
        // Moving the parent carries the child along.
        parent->setPosition(parent->position() + Vec3{0, 10, 0});
        expectNear(child->position(), c.worldPosition + Vec3{0, 10, 0});
    }
}

// Turns about different axes do not commute, so these cases tell the parent-then-child order of the world
// rotation and of the world matrix from the reverse one; turns about one axis cannot.
TEST_F(WorldTest, ParentAndChildTurnedAboutDifferentAxesComposeParentFirst) {
    struct Case {
        const char* name;
        Vec3 parentPosition, parentEuler;
        Vec3 childLocal, childLocalEuler;
        Vec3 grandchildLocal;
        // For "parent rolled, child yawed": the child's yaw takes forward to +x, and the parent's
        // roll takes that to +y, giving (0,1,0). In the reverse order the roll would leave forward
        // alone and the yaw would give (1,0,0). The child sits at (0,3,0), so the grandchild one
        // unit ahead is at (0,4,0).
        Vec3 childForward, childUp, grandchildPosition;
    };
    const Case cases[] = {
        // The child's forward goes down first; the parent's yaw leaves down alone and takes the child's up
        // (its own forward) to the right.
        {"parent yawed, child pitched",
         {1, 0, 0},
         {0, 90, 0},
         {0, 0, 2},
         {90, 0, 0},
         {0, 0, 1},
         {0, -1, 0},
         {1, 0, 0},
         {3, -1, 0}},
        {"parent rolled, child yawed",
         {0, 2, 0},
         {0, 0, 90},
         {1, 0, 0},
         {0, 90, 0},
         {0, 0, 1},
         {0, 1, 0},
         {-1, 0, 0},
         {0, 4, 0}},
        {"parent pitched, child rolled",
         {0, 0, 0},
         {90, 0, 0},
         {0, 1, 0},
         {0, 0, 90},
         {1, 0, 0},
         {0, -1, 0},
         {-1, 0, 0},
         {0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(assets);
        Entity* parent = w.createEntity("parent");
        Entity* child = w.createEntity("child");
        Entity* grandchild = w.createEntity("grandchild");
        child->setParent(parent, false);
        grandchild->setParent(child, false);
        parent->setPosition(c.parentPosition);
        parent->setEulerAngles(c.parentEuler);
        child->setLocalPosition(c.childLocal);
        child->setLocalEulerAngles(c.childLocalEuler);
        grandchild->setLocalPosition(c.grandchildLocal);

        expectNear(child->forward(), c.childForward);
        expectNear(child->up(), c.childUp);
        expectNear(grandchild->position(), c.grandchildPosition);
        // The same point by way of the matrix, which must agree with the position the hierarchy
        // gives for the grandchild.
        expectNear(child->localToWorld().transformPoint(c.grandchildLocal), c.grandchildPosition);
        // The grandchild has no turn of its own, so it must face the way the child does.
        expectNear(grandchild->forward(), c.childForward);

        // Writing world values back through the turned parents gives the same local ones.
        grandchild->setLocalPosition({0, 0, 0});
        grandchild->setPosition(c.grandchildPosition);
        expectNear(grandchild->localPosition(), c.grandchildLocal);
        const Quat childWorld = child->rotation();
        child->setLocalRotation(Quat::identity());
        child->setRotation(childWorld);
        // Forward and up are compared instead of the quaternions, since q and -q are the same
        // rotation. Two directions are needed because forward alone would miss a roll about it.
        expectNear(child->localRotation() * Vec3::forward(), Quat::euler(c.childLocalEuler) * Vec3::forward());
        expectNear(child->localRotation() * Vec3::up(), Quat::euler(c.childLocalEuler) * Vec3::up());
    }
}

TEST_F(WorldTest, SetParentKeepsTheWorldPositionAndRotation) {
    Entity* parent = world.createEntity("parent");
    parent->setPosition({1, 0, 0});
    parent->setEulerAngles({0, 90, 0});
    Entity* unit = world.createEntity("unit");
    unit->setPosition({3, 1, 2});
    unit->setEulerAngles({0, 30, 0});

    const Vec3 facing{0.5f, 0, 0.8660254f};  // 30 degrees right of +z

    // The offset from the parent is (2,1,2); undoing the parent's 90 degree yaw takes +x to +z and
    // +z to -x, which gives local (-2,1,2). The local turn is 30 - 90 = -60 degrees, hence a
    // forward of (-0.866, 0, 0.5).
    unit->setParent(parent);
    expectNear(unit->position(), {3, 1, 2});
    expectNear(unit->forward(), facing);
    expectNear(unit->localPosition(), {-2, 1, 2});
    expectNear(unit->localRotation() * Vec3::forward(), {-0.8660254f, 0, 0.5f});
    EXPECT_EQ(parent->child(0), unit);

    // Without a parent the local and world values are the same, so after this the local position
    // is (3,1,2), the starting point for the last step.
    unit->setParent(nullptr);
    expectNear(unit->position(), {3, 1, 2});
    expectNear(unit->forward(), facing);
    EXPECT_EQ(parent->childCount(), 0);

    // Without keeping the world values the local ones stay.
    unit->setParent(parent, false);
    expectNear(unit->localPosition(), {3, 1, 2});
    expectNear(unit->position(), {3, 1, -3});
}

}  // namespace
}  // namespace crown
