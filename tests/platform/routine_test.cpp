// Timed routines and repeated calls: when they resume, how runs are stopped and what ends them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

// Steps worlds by a fixed sixtieth of a second and checks the exact frame on which routines and
// named calls run, and what ends them. RoutineProbe supplies the coroutines, hooks that let a test
// act inside a chosen phase, and counters to read afterwards. Notes go to a journal shared by the
// whole file, which the fixture empties before each test. With this step, seconds times 60 gives
// the frame number, so expected values can be worked out by hand.
constexpr float frameTime = 1.0f / 60;

std::string fixtureRoot() {
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/engine").string();
}

// "what@frame" in the order things happened.
std::vector<std::string> journal;

class RoutineProbe : public Component {
    CROWN_COMPONENT(RoutineProbe)
public:
    bool noteTicks = false;
    // Optional hooks, run after the tick's own note. They let a test start a routine from within a
    // phase instead of between frames.
    std::function<void(RoutineProbe&)> onUpdate, onLate, onGui;
    std::vector<uint64_t> goldFrames;
    int taxes = 0;
    uint64_t resumedFrame = 0;
    bool ranPastTheEnd = false;

    // Reads 1 during the first runFrame, so 0 stands for the time before any frame and
    // resumedFrame can use 0 for "not resumed yet".
    uint64_t frame() const { return world().time.frameCount; }
    void note(const std::string& what) { journal.push_back(what + "@" + std::to_string(frame())); }

    void fixedUpdate() override {
        if (noteTicks) note("fixed");
    }
    void update() override {
        if (noteTicks) note("update");
        if (onUpdate) onUpdate(*this);
    }
    void lateUpdate() override {
        if (noteTicks) note("late");
        if (onLate) onLate(*this);
    }
    void onGUI() override {
        if (noteTicks) note("gui");
        if (onGui) onGui(*this);
    }

    void addGold() { goldFrames.push_back(frame()); }
    void collectTax() {
        ++taxes;
        note("invoke");
    }

    // The frame is stored only after the wait, so resumedFrame stays 0 while the routine is
    // waiting or if it was ended.
    Routine waitThenRecord(double seconds) {
        co_await waitSeconds(seconds);
        resumedFrame = frame();
    }
    // The text is taken by value because the coroutine keeps its own copy across the wait. A
    // reference could outlive the caller's temporary.
    Routine waitThenNote(std::string what, double seconds) {
        co_await waitSeconds(seconds);
        note(what);
    }
    Routine nextFrameThenNote(std::string what) {
        co_await nextFrame();
        note(what);
    }
    Routine endOfFrameThenNote(std::string what) {
        co_await endOfFrame();
        note(what);
    }
    // Adds before it waits, so starting it counts 1 at once and each later frame adds 1. The
    // counter is held by reference and must outlive every resumption.
    Routine count(int& counter) {
        for (;;) {
            ++counter;
            co_await nextFrame();
        }
    }
    // Ends its own component in its first stretch or after a frame, then keeps waiting.
    enum class SelfEnd { destroyEntity, destroyComponent, deactivate };
    // With afterAFrame false the ending happens inside the startRoutine call itself, otherwise
    // during a later resumption. The wait that follows is where the run must stop, and
    // ranPastTheEnd turns true only if it was resumed after that.
    Routine endSelf(SelfEnd how, bool afterAFrame) {
        if (afterAFrame) co_await nextFrame();
        if (how == SelfEnd::destroyEntity) world().destroy(&entity());
        if (how == SelfEnd::destroyComponent) world().destroyComponent(this);
        if (how == SelfEnd::deactivate) entity().setActive(false);
        co_await waitSeconds(0.1);
        ranPastTheEnd = true;
    }
};

// These strings are the names that invoke and its relatives look up, not the C++ names. The hooks
// and counters are left undeclared and are set from code only.
void RoutineProbe::declare(ClassBuilder<RoutineProbe>& b) {
    b.field("noteTicks", &RoutineProbe::noteTicks)
        .method("AddGold", &RoutineProbe::addGold)
        .method("CollectTax", &RoutineProbe::collectTax);
}

class RoutineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { classOf<RoutineProbe>(); }
    // The journal is a global, so without this a test would also read lines from the one before
    // it.
    void SetUp() override { journal.clear(); }

    // Takes the world as an argument for tests that make one per case. The overload below steps
    // the fixture's own world.
    static void frames(World& w, int n) {
        for (int i = 0; i < n; ++i) w.runFrame(frameTime);
    }
    void frames(int n) { frames(world, n); }
    static std::vector<std::string> linesOfFrame(uint64_t frame) {
        std::vector<std::string> out;
        for (auto& line : journal) {
            // Searches from the end so that an "@" inside the noted text does no harm. The whole
            // number after it is compared: "fixed@12" does not count for frame 2.
            size_t at = line.rfind('@');
            if (line.substr(at + 1) == std::to_string(frame)) out.push_back(line.substr(0, at));
        }
        return out;
    }

    // The order of these members matters, as each one is built from those above it. Unit and probe
    // are plain pointers and must not be used once a test has destroyed the entity.
    Assets assets{fixtureRoot()};
    World world{assets};
    Entity* unit = world.createEntity("unit");
    RoutineProbe* probe = unit->add<RoutineProbe>();
};

TEST_F(RoutineTest, FrameOrderPutsResumedWaitsAndCallsBetweenTicksAndLateTicks) {
    probe->noteTicks = true;
    probe->onUpdate = [](RoutineProbe& p) {
        // All three are started in frame 1 and are due in frame 2: one by frame count, two because
        // a sixtieth of a second has then passed. That puts them in the same gap between update
        // and late update, where their order can be compared.
        if (p.frame() == 1) {
            p.startRoutine(p.nextFrameThenNote("nextFrame"));
            p.startRoutine(p.waitThenNote("wait", 1.0 / 60));
            p.invoke("CollectTax", 1.0f / 60);
        }
        // Started in frame 2 itself, since an end of frame wait resumes in the frame it began in.
        if (p.frame() == 2) p.startRoutine(p.endOfFrameThenNote("endOfFrame"));
    };
    frames(2);
    // Frame 2 is the first with a physics step.
    EXPECT_EQ(linesOfFrame(2), (std::vector<std::string>{"fixed", "update", "nextFrame", "wait", "invoke", "late",
                                                         "gui", "endOfFrame"}));
    // Nothing started during frame 1 may resume within it, so only the plain ticks appear.
    EXPECT_EQ(linesOfFrame(1), (std::vector<std::string>{"update", "late", "gui"}));
}

TEST_F(RoutineTest, WaitSecondsResumesOnTheFirstFrameAtOrAfterItsTime) {
    struct Case {
        const char* name;
        uint64_t startFrame;  // 0: before the first frame, as from a scene load
        double seconds;
        uint64_t resumeFrame;
    };
    // The resume frame is the start frame plus seconds times 60, rounded up: 60 + 0.25 * 60 = 75.
    // A wait of 0.01 s is shorter than a frame and still takes until the next one, 61.
    const Case cases[] = {
        {"3 s from the load", 0, 3.0, 180},
        {"half a second from the load", 0, 0.5, 30},
        {"one frame from the load", 0, 1.0 / 60, 1},
        {"3 s from frame 60", 60, 3.0, 240},
        {"a quarter second from frame 60", 60, 0.25, 75},
        {"less than a frame from frame 60", 60, 0.01, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(assets);
        auto* p = w.createEntity("unit")->add<RoutineProbe>();
        double seconds = c.seconds;
        if (c.startFrame == 0)
            p->startRoutine(p->waitThenRecord(seconds));
        else
            p->onUpdate = [&](RoutineProbe& self) {
                if (self.frame() == c.startFrame) self.startRoutine(self.waitThenRecord(seconds));
            };
        // Stops one frame short to catch an early resume, then takes one more step. For a resume
        // frame of 1 this runs no frames at all.
        frames(w, static_cast<int>(c.resumeFrame) - 1);
        EXPECT_EQ(p->resumedFrame, 0u) << "resumed a frame early";
        frames(w, 1);
        EXPECT_EQ(p->resumedFrame, c.resumeFrame);
    }
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrame) {
    int counter = 0;
    probe->onUpdate = [&](RoutineProbe& p) {
        // The equality starts a single run. A condition that stayed true would start another each
        // frame and spoil the count.
        if (p.frame() == 5) p.startRoutine(p.count(counter));
    };
    frames(5);
    EXPECT_EQ(counter, 1) << "runs at once up to its first wait";
    frames(3);
    // One from the start in frame 5, then one each in frames 6, 7 and 8.
    EXPECT_EQ(counter, 4);
}

TEST_F(RoutineTest, EndOfFrameRunsAfterTheLateTicksAndGuiOfTheSameFrame) {
    using Phase = std::function<void(RoutineProbe&)> RoutineProbe::*;
    struct Case {
        const char* name;
        // A pointer to one of the probe's hook members, so the same body can be assigned to a
        // different phase in each case.
        Phase phase;
    };
    const Case cases[] = {
        {"started in update", &RoutineProbe::onUpdate},
        {"started in late update", &RoutineProbe::onLate},
        {"started in the gui pass", &RoutineProbe::onGui},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        World w(assets);
        auto* p = w.createEntity("unit")->add<RoutineProbe>();
        p->noteTicks = true;
        p->*c.phase = [](RoutineProbe& self) {
            if (self.frame() == 3) self.startRoutine(self.endOfFrameThenNote("endOfFrame"));
        };
        frames(w, 4);
        // Even a run started in the gui pass, the last of the ticks, still resumes in frame 3.
        EXPECT_EQ(linesOfFrame(3), (std::vector<std::string>{"fixed", "update", "late", "gui", "endOfFrame"}));
        // The finished run leaves no trace in the next frame.
        EXPECT_EQ(linesOfFrame(4), (std::vector<std::string>{"fixed", "update", "late", "gui"}));
    }
}

TEST_F(RoutineTest, SeveralRunsLiveAtOnceAndStopRoutineStopsOneOfThem) {
    int a = 0, b = 0, c = 0;
    // Started before any frame, so each counter is already 1 and three frames bring it to 4.
    RoutineHandle ha = probe->startRoutine(probe->count(a));
    RoutineHandle hb = probe->startRoutine(probe->count(b));
    probe->startRoutine(probe->count(c));
    EXPECT_TRUE(ha);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(world.liveRoutineCount(), 3u);
    frames(3);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(c, 4);

    // Only b stands still at 4, while a and c go on to 6.
    probe->stopRoutine(hb);
    frames(2);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(c, 6);
    EXPECT_EQ(world.liveRoutineCount(), 2u);

    // A handle only stops runs of the component that started them.
    auto* other = world.createEntity("other")->add<RoutineProbe>();
    // Neither call may change anything: the first handle belongs to another component, and hb
    // names a run that has already been stopped. That a reaches 7 shows the first was ignored.
    other->stopRoutine(ha);
    probe->stopRoutine(hb);
    frames(1);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(c, 7);

    probe->stopAllRoutines();
    frames(1);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(world.liveRoutineCount(), 0u);
}

TEST_F(RoutineTest, DestroyingOrDeactivatingTheOwnerEndsItsRoutines) {
    struct Case {
        const char* name;
        // Given both entities and the probe, so that a case can end the routine from any level of
        // the hierarchy.
        std::function<void(World&, Entity& parent, Entity& unit, RoutineProbe&)> end;
    };
    const Case cases[] = {
        {"entity destroyed", [](World& w, Entity&, Entity& u, RoutineProbe&) { w.destroy(&u); }},
        {"parent destroyed", [](World& w, Entity& p, Entity&, RoutineProbe&) { w.destroy(&p); }},
        {"component destroyed", [](World& w, Entity&, Entity&, RoutineProbe& r) { w.destroyComponent(&r); }},
        {"entity deactivated", [](World&, Entity&, Entity& u, RoutineProbe&) { u.setActive(false); }},
        {"parent deactivated", [](World&, Entity& p, Entity&, RoutineProbe&) { p.setActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(assets);
        Entity* parent = w.createEntity("parent");
        Entity* u = w.createEntity("unit");
        u->setParent(parent);
        auto* p = u->add<RoutineProbe>();
        // Tells afterwards whether the component still exists. It is empty in the cases that
        // destroy it, and p must not be read then.
        Ref<RoutineProbe> ref = p;
        int counter = 0;
        p->startRoutine(p->count(counter));
        // Due after 30 frames, so it is still waiting when the owner ends at frame 3. The 60
        // frames that follow run well past that time.
        p->startRoutine(p->waitThenRecord(0.5));
        frames(w, 3);
        c.end(w, *parent, *u, *p);
        // Checked before another frame runs: the routines end with the call and not at the next
        // step.
        EXPECT_EQ(w.liveRoutineCount(), 0u);
        frames(w, 60);  // the sanitizer catches a resumed routine of a freed component
        EXPECT_EQ(w.liveRoutineCount(), 0u);
        // One from the start plus three frames, with nothing added after the end.
        EXPECT_EQ(counter, 4);
        if (ref) {
            EXPECT_EQ(p->resumedFrame, 0u);
        }
    }
}

TEST_F(RoutineTest, ARoutineThatEndsItsOwnComponentStopsThere) {
    using SelfEnd = RoutineProbe::SelfEnd;
    struct Case {
        const char* name;
        SelfEnd how;
        bool afterAFrame;
    };
    const Case cases[] = {
        {"destroys its entity at once", SelfEnd::destroyEntity, false},
        {"destroys its entity after a frame", SelfEnd::destroyEntity, true},
        {"destroys its component at once", SelfEnd::destroyComponent, false},
        {"destroys its component after a frame", SelfEnd::destroyComponent, true},
        {"deactivates its entity at once", SelfEnd::deactivate, false},
        {"deactivates its entity after a frame", SelfEnd::deactivate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(assets);
        Entity* u = w.createEntity("unit");
        auto* p = u->add<RoutineProbe>();
        Ref<RoutineProbe> ref = p;
        frames(w, 1);
        // In the "at once" cases the component may be gone when this call returns, so p is used
        // below only after ref has been tested.
        p->startRoutine(p->endSelf(c.how, c.afterAFrame));
        // The wait in endSelf takes 0.1 s, about 6 frames, so 30 leave ample time for a wrongly
        // kept run to show itself.
        frames(w, 30);
        EXPECT_EQ(w.liveRoutineCount(), 0u);
        if (ref) {
            EXPECT_FALSE(p->ranPastTheEnd);
            // Only the deactivated cases get here. Making the entity active again must not bring
            // the ended routine back.
            u->setActive(true);
            frames(w, 30);
            EXPECT_FALSE(p->ranPastTheEnd);
        }
    }
}

TEST_F(RoutineTest, ASceneLoadEndsTheRoutinesOfTheReplacedScene) {
    std::string error;
    ASSERT_TRUE(world.loadSceneNow("alpha", error)) << error;
    int replaced = 0, kept = 0;
    auto* doomed = world.createEntity("doomed")->add<RoutineProbe>();
    doomed->startRoutine(doomed->count(replaced));
    Entity* keeperEntity = world.createEntity("keeper");
    // Marks the entity to survive the load, so its routine is the one that should remain.
    keeperEntity->dontDestroyOnLoad();
    auto* keeper = keeperEntity->add<RoutineProbe>();
    keeper->startRoutine(keeper->count(kept));
    frames(2);
    ASSERT_TRUE(world.loadScene("beta"));
    // The load asked for above is carried out while this frame runs, which is why the counters are
    // read only afterwards.
    frames(1);
    EXPECT_EQ(world.liveRoutineCount(), 1u);
    const int replacedAtLoad = replaced, keptAtLoad = kept;
    frames(60);
    EXPECT_EQ(replaced, replacedAtLoad);
    // The kept routine misses no frame after the load, while the count of the replaced scene's
    // routine stays fixed.
    EXPECT_EQ(kept, keptAtLoad + 60);
}

TEST_F(RoutineTest, InvokeRepeatingCallsByNameAtItsPeriodUntilCancelled) {
    probe->invokeRepeating("AddGold", 1, 5);  // at 1 s, 6 s, 11 s...
    EXPECT_TRUE(probe->isInvoking("AddGold"));
    // 12 s are 720 frames, enough for the calls at 1, 6 and 11 s, which are frames 60, 360 and
    // 660. The next would come at frame 960.
    frames(12 * 60);
    EXPECT_EQ(probe->goldFrames, (std::vector<uint64_t>{60, 360, 660}));
    probe->cancelInvoke("AddGold");
    EXPECT_FALSE(probe->isInvoking("AddGold"));
    // Runs to frame 1320, past the calls that would have come at frames 960 and 1260.
    frames(10 * 60);
    EXPECT_EQ(probe->goldFrames.size(), 3u);
}

TEST_F(RoutineTest, CancelInvokeByNameLeavesTheOtherCalls) {
    probe->invokeRepeating("AddGold", 1, 1);
    probe->invokeRepeating("CollectTax", 1, 1);
    // A single call and a repeated one of the same name exist side by side. Within the first
    // second they give two taxes, at 0.5 s and at 1 s.
    probe->invoke("CollectTax", 0.5f);  // once
    frames(60);
    EXPECT_EQ(probe->goldFrames.size(), 1u);
    EXPECT_EQ(probe->taxes, 2);
    probe->cancelInvoke("AddGold");
    EXPECT_FALSE(probe->isInvoking("AddGold"));
    // Cancelling one name leaves the other's schedule alone, so the next second adds one tax and
    // no gold.
    EXPECT_TRUE(probe->isInvoking("CollectTax"));
    frames(60);
    EXPECT_EQ(probe->goldFrames.size(), 1u);
    EXPECT_EQ(probe->taxes, 3);
    // Without a name it drops all the calls still pending on this component.
    probe->cancelInvoke();
    EXPECT_FALSE(probe->isInvoking("CollectTax"));
    frames(120);
    EXPECT_EQ(probe->taxes, 3);
}

TEST_F(RoutineTest, InvokingAnUnknownOperationLogsAndSchedulesNothing) {
    // Must exist before the call so that the line is captured. The comparison is with the whole
    // list, so a second message would fail too.
    LogCapture log;
    probe->invokeRepeating("Nope", 0, 1);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Invoke: RoutineProbe has no operation \"Nope\""});
    EXPECT_FALSE(probe->isInvoking("Nope"));
}

TEST_F(RoutineTest, RepeatedCallsEndWithTheirComponent) {
    probe->invokeRepeating("AddGold", 0.5f, 0.5f);
    // 0.5 s is frame 30, so exactly one call has been made, which shows that the repetition was
    // running before its owner is destroyed.
    frames(30);
    ASSERT_EQ(probe->goldFrames.size(), 1u);
    // Also ends the component, so probe dangles from here on and is not read again.
    world.destroy(unit);
    frames(120);  // a call on the freed component would trip the sanitizer
    auto* fresh = world.createEntity("fresh")->add<RoutineProbe>();
    // Pending calls belong to a component and not to its class, so a new probe starts with none.
    EXPECT_FALSE(fresh->isInvoking("AddGold"));
}

}  // namespace
}  // namespace crown
