// Animator controllers: the file format and its errors, transitions, trigger consumption, exit time, normalised
// time, fades, and the Animator component in a world (late-tick advance, time scale 0, speed, unknown names).
#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/anim/animatorController.h"
#include "platform/anim/animatorPlayback.h"
#include "platform/core/platformComponents.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/assets.h"
#include "platform/scene/checker.h"

namespace fs = std::filesystem;
using namespace crown;

namespace {

// The fixtures lie beside the assets directory: parent_path drops the last part of the assets path
// before the tests folder is appended. Scene and controller lookups below use this folder as their
// root.
const std::string fixtures = (fs::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/anim").string();
// A power of two, so that sums of steps are exact and exit times fall on a known update.
constexpr float step = 1.0f / 64;

// One indented line per issue, made to be streamed into a failure message. An empty list gives an
// empty string.
std::string describe(const std::vector<LoadIssue>& issues) {
    std::string out;
    for (auto& i : issues) out += "  " + i.text() + "\n";
    return out;
}

// The checks here are EXPECT because gtest's ASSERT macros can't be used in a function that
// returns a value. After a failed load the issues are in the test output and the caller receives
// null.
std::shared_ptr<const AnimatorController> fighterController() {
    std::vector<LoadIssue> issues;
    auto c = loadAnimatorControllerFile(fixtures + "/animators/fighter.json", "fighter", issues);
    EXPECT_TRUE(c) << describe(issues);
    return c;
}

// Applies "Name=1", "Name=0" (bools) or "Name!" (a trigger); "" does nothing.
void apply(AnimatorPlayback& p, const std::string& action) {
    // This has to come first, since back() on an empty string is undefined.
    if (action.empty()) return;
    if (action.back() == '!') {
        // "Hit!" loses its last character and sets the trigger "Hit".
        p.setTrigger(p.parameterIndex(action.substr(0, action.size() - 1)));
        return;
    }
    size_t eq = action.find('=');
    // For "Attacking=1" the sign is at index 9, so the name is the nine characters before it and
    // the value is what follows. Only the exact text "1" means true.
    p.setBool(p.parameterIndex(action.substr(0, eq)), action.substr(eq + 1) == "1");
}

// Makes separate updates instead of one long one, because transitions are tested per update. 64
// updates are one second, and 0 updates leave a parameter set but not yet acted on.
void run(AnimatorPlayback& p, int updates) {
    for (int i = 0; i < updates; ++i) p.update(step);
}

}  // namespace

TEST(AnimatorControllerFile, ReadsParametersLayersStatesAndTransitions) {
    auto c = fighterController();
    ASSERT_TRUE(c);
    // The sizes are asserted before the elements are indexed, so a shorter list ends the test
    // instead of reading past its end.
    ASSERT_EQ(c->parameters.size(), 4u);
    EXPECT_EQ(c->parameters[0].name, "Attacking");
    EXPECT_EQ(c->parameters[2].kind, ParameterKind::Trigger);
    ASSERT_EQ(c->layers.size(), 2u);
    const AnimatorLayer& base = c->layers[0];
    EXPECT_EQ(base.name, "Base");
    // States are referred to by index. The index is signed, as -1 serves as "none" elsewhere,
    // hence the cast before it is used on the vector.
    EXPECT_EQ(base.states[static_cast<size_t>(base.defaultState)].name, "Run");
    EXPECT_EQ(base.states[0].clip, "Run");  // the clip defaults to the state's name
    EXPECT_FLOAT_EQ(base.states[0].length, 0.8f);
    EXPECT_TRUE(base.states[0].loop);
    EXPECT_FALSE(base.states[2].loop);
    ASSERT_EQ(base.states[2].transitions.size(), 1u);
    EXPECT_TRUE(base.states[2].transitions[0].hasExitTime);
    // Exit times are normalised: 1 is one full length of the state, whatever that is in seconds.
    EXPECT_FLOAT_EQ(base.states[2].transitions[0].exitTime, 1.0f);
    // Durations, unlike exit times, are in seconds. The fade test below relies on this: 0.125 s
    // into a 0.25 s fade gives a weight of 0.5.
    EXPECT_FLOAT_EQ(base.states[0].transitions[1].duration, 0.25f);
    ASSERT_EQ(base.anyState.size(), 1u);
    // The target name has been resolved to an index of the same layer by the time loading is done.
    EXPECT_EQ(base.anyState[0].to, base.stateIndex("Dead"));
}

// Runs the checker over the real assets. The lower bound on the count keeps the test from passing
// when the directory is wrong and no file was looked at.
TEST(AnimatorControllerFile, TheGamesControllersAreValid) {
    std::vector<LoadIssue> issues;
    int n = checkAnimatorControllers(CROWN_SOURCE_ASSETS, issues);
    EXPECT_GE(n, 1);
    EXPECT_TRUE(issues.empty()) << describe(issues);
}

// Goes through a table of texts. Each must give no controller and at least one issue with the
// right file, field and reason; further issues for the same text are allowed.
TEST(AnimatorControllerFile, BrokenFilesNameTheFieldAndTheReason) {
    // Each text is broken in one place; the issue names the file and the field path.
    auto layer = [](const std::string& states, const std::string& extra = "") {
        // Wraps the given states in a controller with a bool "On", a trigger "Go" and the default
        // state "A". A case that leaves out a state "A" therefore breaks defaultState as well. The
        // extra text goes behind the closing bracket of the states, so it must bring its own
        // leading comma.
        return R"({"parameters": [{"name": "On", "type": "bool"}, {"name": "Go", "type": "trigger"}],
                   "layers": [{"name": "L", "defaultState": "A", "states": [)" +
               states + "]" + extra + "}]}";
    };
    // The smallest valid state: a name and a length. Used twice it gives the duplicate name, used
    // once it lets the any-state cases fail for their own reason.
    const std::string a = R"({"name": "A", "length": 1})";
    // The field path is compared whole, and is empty when the fault concerns the document itself.
    // The reason only has to occur somewhere in the message, so wording around it can change
    // freely.
    struct Case {
        std::string text;
        const char* field;
        const char* reason;
    };
    const Case cases[] = {
        {"{", "", "not valid JSON"},
        {"[]", "", "a controller is an object"},
        {R"({"parameters": []})", "layers", "at least one layer"},
        {R"({"layers": [], "extra": 1})", "extra", "unknown key"},
        {R"({"parameters": [{"name": "X", "type": "float"}], "layers": [{"defaultState": "A", "states": [{"name": "A", "length": 1}]}]})",
         "parameters[0].type", "must be \"bool\" or \"trigger\""},
        {R"({"parameters": [{"name": "X", "type": "bool"}, {"name": "X", "type": "trigger"}], "layers": [{"defaultState": "A", "states": [{"name": "A", "length": 1}]}]})",
         "parameters[1].name", "declared twice"},
        {R"({"parameters": [{"name": "X", "type": "trigger", "default": true}], "layers": [{"defaultState": "A", "states": [{"name": "A", "length": 1}]}]})",
         "parameters[0].default", "takes no default"},
        {R"({"parameters": [{"type": "bool"}], "layers": [{"defaultState": "A", "states": [{"name": "A", "length": 1}]}]})",
         "parameters[0].name", "is missing"},
        {layer(R"({"name": "A", "length": 0})"), "layers[0].states[0].length", "must be above 0"},
        {layer(R"({"name": "A"})"), "layers[0].states[0].length", "is missing"},
        {layer(R"({"name": "A", "length": "long"})"), "layers[0].states[0].length", "must be a number"},
        {layer(a + "," + a), "layers[0].states[1].name", "declared twice"},
        {layer(R"({"name": "B", "length": 1})"), "layers[0].defaultState", "names no state of this layer: \"A\""},
        {layer(R"({"name": "A", "length": 1, "loop": 1})"), "layers[0].states[0].loop", "true or false"},
        {layer(R"({"name": "A", "length": 1, "speed": 2})"), "layers[0].states[0].speed", "unknown key"},
        {layer(R"({"name": "A", "length": 1, "transitions": [{"to": "Z", "exitTime": 1}]})"),
         "layers[0].states[0].transitions[0].to", "names no state of this layer: \"Z\""},
        {layer(R"({"name": "A", "length": 1, "transitions": [{"exitTime": 1}]})"),
         "layers[0].states[0].transitions[0].to", "is missing"},
        {layer(
             R"({"name": "A", "length": 1, "transitions": [{"to": "A", "conditions": [{"parameter": "Off", "equals": true}]}]})"),
         "layers[0].states[0].transitions[0].conditions[0].parameter",
         "names no parameter of this controller: \"Off\""},
        {layer(R"({"name": "A", "length": 1, "transitions": [{"to": "A", "conditions": [{"parameter": "On"}]}]})"),
         "layers[0].states[0].transitions[0].conditions[0].equals", "is a bool"},
        {layer(
             R"({"name": "A", "length": 1, "transitions": [{"to": "A", "conditions": [{"parameter": "Go", "equals": true}]}]})"),
         "layers[0].states[0].transitions[0].conditions[0].equals", "is a trigger"},
        {layer(R"({"name": "A", "length": 1, "transitions": [{"to": "A"}]})"), "layers[0].states[0].transitions[0]",
         "needs conditions or an exit time"},
        {layer(R"({"name": "A", "length": 1, "transitions": [{"to": "A", "exitTime": -0.5}]})"),
         "layers[0].states[0].transitions[0].exitTime", "must be at least 0"},
        {layer(R"({"name": "A", "length": 1, "transitions": [{"to": "A", "exitTime": 1, "duration": "short"}]})"),
         "layers[0].states[0].transitions[0].duration", "must be a number"},
        {layer(a, R"(, "anyState": [{"to": "A"}])"), "layers[0].anyState[0].conditions", "needs a condition"},
        {layer(a, R"(, "anyState": {"to": "A"})"), "layers[0].anyState", "must be a list"},
        {R"({"layers": [{"defaultState": "A", "states": []}]})", "layers[0].states", "at least one state"},
        {R"({"layers": [{"states": [{"name": "A", "length": 1}]}]})", "layers[0].defaultState", "is missing"},
    };
    for (const Case& c : cases) {
        // A fresh list per case, so that an issue of an earlier text can't satisfy a later one.
        std::vector<LoadIssue> issues;
        auto parsed = parseAnimatorController(c.text, "broken", "animators/broken.json", issues);
        EXPECT_FALSE(parsed) << c.text;
        bool found = false;
        for (auto& i : issues)
            found |=
                i.file == "animators/broken.json" && i.field == c.field && i.reason.find(c.reason) != std::string::npos;
        EXPECT_TRUE(found) << "expected " << c.field << ": " << c.reason << "\nfor " << c.text << "\ngot:\n"
                           << describe(issues);
    }
}

// Covers two ways of not getting a controller, each with exactly one issue: a path with no file
// behind it, and a name the library refuses.
TEST(AnimatorControllerFile, AMissingFileOrANameThatClimbsOutIsAProblem) {
    std::vector<LoadIssue> issues;
    EXPECT_FALSE(loadAnimatorControllerFile(fixtures + "/animators/none.json", "none", issues));
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_NE(issues[0].reason.find("does not exist"), std::string::npos);
    // Emptied so that the next count covers the library call alone.
    issues.clear();
    // Followed as a path, this name would lead back to the existing fighter fixture. The refusal
    // thus comes from the form of the name and not from an absent file.
    EXPECT_FALSE(AnimatorControllerLibrary::instance().find(fixtures, "../animators/fighter", issues));
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_NE(issues[0].reason.find("not a plain name"), std::string::npos);
}

// ---- Playback ----

struct Step {
    // Within a step the order is fixed: the action is applied, the updates run, then the states
    // are compared.
    const char* action;  // see apply()
    // May be 0, which leaves the action pending for the next step's update.
    int updates;
    const char* base;   // state of layer 0 after the updates
    const char* upper;  // state of layer 1, or null when not checked
};

// A named sequence of steps. State carries over from step to step but not from one scenario to the
// next.
struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

TEST(AnimatorPlayback, TransitionTables) {
    // An update first advances the time and then takes at most one transition per layer. So with
    // "Hit" already waiting, Run goes to Attack in one update and to Flinch only in the next.
    // Flinch is entered at time 0; its 32nd update brings it to 32/64 s, which is 1.0 of 0.5 s,
    // and it leaves in that same update. In the last scenario "Hit" and "Die" are both pending in
    // Attack, and Dead wins over Flinch.
    const Scenario scenarios[] = {
        {"bools switch states in the update after they are set, on every layer",
         {{"", 1, "Run", "Still"},
          {"Attacking=1", 1, "Attack", "Wave"},
          {"Attacking=0", 1, "Run", "Wave"},
          {"Attacking=1", 3, "Attack", "Wave"}}},
        {"a trigger waits until a transition of the current state uses it, then is consumed",
         {{"Hit!", 5, "Run", nullptr},
          {"Attacking=1", 1, "Attack", nullptr},
          {"", 1, "Flinch", nullptr},
          {"", 31, "Flinch", nullptr},    // 31/64 s of a 0.5 s state: exit time 1 not reached
          {"", 1, "Attack", nullptr},     // 32/64 s: reached
          {"", 10, "Attack", nullptr}}},  // the trigger was used up: no second flinch
        {"an exit time holds a transition back even when its condition is met",
         {{"Spawning=1", 1, "Summon", nullptr},
          {"Spawning=0", 63, "Summon", nullptr},  // 63/64 s of 2 s: normalised 0.49
          {"", 1, "Run", nullptr}}},
        {"the any-state trigger reaches its state from anywhere and nothing leaves it",
         {{"Attacking=1", 1, "Attack", nullptr},
          {"Die!", 1, "Dead", nullptr},
          {"Attacking=0", 10, "Dead", nullptr},
          {"Spawning=1", 10, "Dead", nullptr}}},
        {"the any-state transition is tried before the current state's own",
         {{"Attacking=1", 1, "Attack", nullptr}, {"Hit!", 0, "Attack", nullptr}, {"Die!", 1, "Dead", nullptr}}},
    };
    auto controller = fighterController();
    ASSERT_TRUE(controller);
    for (const Scenario& s : scenarios) {
        // The controller is shared and const; parameters, pending triggers and times belong to the
        // playback. A new one per scenario starts again from the defaults.
        AnimatorPlayback p(controller);
        for (size_t i = 0; i < s.steps.size(); ++i) {
            const Step& st = s.steps[i];
            apply(p, st.action);
            run(p, st.updates);
            EXPECT_EQ(p.currentState(0).name, st.base) << s.name << ", step " << i;
            if (st.upper) {
                EXPECT_EQ(p.currentState(1).name, st.upper) << s.name << ", step " << i;
            }
        }
    }
}

// Sets two triggers at once to show that taking a transition clears its own trigger and leaves the
// other pending.
TEST(AnimatorPlayback, TriggersAreConsumedOnlyByTheTransitionThatUsesThem) {
    auto controller = fighterController();
    AnimatorPlayback p(controller);
    const int die = p.parameterIndex("Die");
    const int hit = p.parameterIndex("Hit");
    p.setTrigger(hit);
    p.setTrigger(die);
    run(p, 1);
    EXPECT_EQ(p.currentState(0).name, "Dead");
    EXPECT_FALSE(p.isTriggerSet(die));
    EXPECT_TRUE(p.isTriggerSet(hit));  // not used by the transition taken
    // Already in the state the any-state transition leads to: it does not restart it nor use the trigger.
    run(p, 8);
    p.setTrigger(die);
    run(p, 1);
    EXPECT_TRUE(p.isTriggerSet(die));
    // Dead was entered at time 0 in the first update; 8 updates and then 1 more make 9 steps. A
    // restart by the second "Die" would have put the time back to 0.
    EXPECT_FLOAT_EQ(p.layer(0).time, 9 * step);
    // A trigger that no transition uses stays set until it is reset by hand.
    p.resetTrigger(die);
    EXPECT_FALSE(p.isTriggerSet(die));
}

// Normalised time is the time in the state divided by its length, without wrapping at the end of a
// loop. Exit times and callers can thus tell a second pass from the first.
TEST(AnimatorPlayback, NormalisedTimeAtGivenUpdatesGrowsPastOne) {
    auto controller = fighterController();
    struct Case {
        int updates;
        float runNormalized;  // Run is 0.8 s and loops
    };
    // 16 updates are 0.25 s, or 0.3125 of Run's 0.8 s. 64 updates are 1 s, or 1.25: one full loop
    // and a quarter of the next.
    const Case cases[] = {{0, 0}, {1, step / 0.8f}, {16, 0.25f / 0.8f}, {32, 0.625f}, {64, 1.25f}, {128, 2.5f}};
    for (const Case& c : cases) {
        AnimatorPlayback p(controller);
        run(p, c.updates);
        EXPECT_NEAR(p.normalizedTime(0), c.runNormalized, 1e-5f) << c.updates << " updates";
        EXPECT_NEAR(p.normalizedTime(1), c.updates * step, 1e-5f) << c.updates << " updates";  // Still: 1 s
    }
    // A state that does not loop keeps counting too; its pose holds the last frame.
    AnimatorPlayback p(controller);
    p.setTrigger(p.parameterIndex("Die"));
    // The first update only enters Dead, at time 0. The 192 that follow are 3 s, twice its length
    // of 1.5 s.
    run(p, 1 + 192);
    EXPECT_EQ(p.currentState(0).name, "Dead");
    EXPECT_NEAR(p.normalizedTime(0), 3.0f / 1.5f, 1e-5f);
    // A new state starts at 0.
    EXPECT_EQ(p.normalizedTime(5), 0);  // no such layer
}

// Follows one fade from start to end. The new state is current from the first update, while the
// old one is kept as the fading state with a time of its own.
TEST(AnimatorPlayback, AFadeRunsForItsDurationAndTheOldStateKeepsCounting) {
    auto controller = fighterController();
    AnimatorPlayback p(controller);
    run(p, 4);
    p.setBool(p.parameterIndex("Spawning"), true);
    run(p, 1);
    EXPECT_EQ(p.currentState(0).name, "Summon");
    EXPECT_EQ(p.layer(0).fadingState, controller->layers[0].stateIndex("Run"));
    // Four updates in Run, plus the one that takes the transition: that update adds its step to
    // Run before Summon begins.
    EXPECT_FLOAT_EQ(p.layer(0).fadingTime, 5 * step);
    EXPECT_FLOAT_EQ(p.fadeWeight(0), 0);
    run(p, 8);  // 0.125 s of a 0.25 s fade
    EXPECT_FLOAT_EQ(p.fadeWeight(0), 0.5f);
    EXPECT_FLOAT_EQ(p.layer(0).fadingTime, 13 * step);
    // Now 16 updates, or 0.25 s, have passed since the transition, so the fade is over. No fading
    // state is shown as -1, and the weight of the current state is 1.
    run(p, 8);
    EXPECT_EQ(p.layer(0).fadingState, -1);
    EXPECT_FLOAT_EQ(p.fadeWeight(0), 1);
    // A transition without a duration cuts at once.
    p.setBool(p.parameterIndex("Spawning"), false);
    // Summon has already run for 16 updates and may leave half way through its 2 s, at 64. That
    // falls on the 48th of these updates, so the 64 are enough.
    run(p, 64);
    EXPECT_EQ(p.currentState(0).name, "Run");
    EXPECT_EQ(p.layer(0).fadingState, -1);
}

// An update without positive time must skip transitions as well as time, which is what lets a
// paused game hold its animations.
TEST(AnimatorPlayback, ZeroSecondsChangeNothingAndResetRestoresDefaults) {
    auto controller = fighterController();
    AnimatorPlayback p(controller);
    run(p, 3);
    // Set before the empty updates on purpose: if they evaluated transitions, the state would
    // become Dead and the trigger would be used up.
    p.setTrigger(p.parameterIndex("Die"));
    p.update(0);
    p.update(-1);
    EXPECT_EQ(p.currentState(0).name, "Run");
    EXPECT_FLOAT_EQ(p.layer(0).time, 3 * step);
    EXPECT_TRUE(p.isTriggerSet(p.parameterIndex("Die")));
    p.reset();
    EXPECT_FALSE(p.isTriggerSet(p.parameterIndex("Die")));
    EXPECT_EQ(p.layer(0).time, 0);
    // A playback without a controller has no layers and knows no parameter. Updating it is allowed
    // and does nothing.
    AnimatorPlayback empty;
    empty.update(1);
    EXPECT_EQ(empty.layerCount(), 0);
    EXPECT_EQ(empty.parameterIndex("Attacking"), -1);
}

// ---- The component in a world ----

class AnimatorInWorld : public ::testing::Test {
protected:
    // The scene file names its components by type, so the types are registered before SetUp loads
    // it. Once for the whole suite is enough.
    static void SetUpTestSuite() { registerPlatformComponents(); }
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so the pointers below aren't
        // used without a loaded scene.
        ASSERT_TRUE(world.loadSceneFileNow(fixtures + "/scenes/fighters.json", error)) << error;
        fighter = world.find("Fighter")->get<Animator>();
        quick = world.find("Quick")->get<Animator>();
        lost = world.find("Lost")->get<Animator>();
        ASSERT_TRUE(fighter && quick && lost);
    }

    LogCapture log;  // before the load: the missing controller is reported then
    // Members are constructed in the order they are declared. The world is built from the assets,
    // so the assets must stay above it.
    Assets assets{fixtures};
    World world{assets};
    // The three pointers don't own their components, which belong to entities of the world. They
    // are set in SetUp and are of use only while those entities exist.
    Animator* fighter = nullptr;
    Animator* quick = nullptr;
    Animator* lost = nullptr;
};

TEST_F(AnimatorInWorld, AdvancesInTheLateTickByScaledTimeTimesSpeed) {
    // One frame of 0.25 s is 0.3125 of Run for the fighter. "Quick" gets twice that from the same
    // frame, 0.625, through its speed.
    world.runFrame(0.25f);
    EXPECT_EQ(fighter->currentStateInfo().name, "Run");
    EXPECT_NEAR(fighter->normalizedTime(), 0.25f / 0.8f, 1e-6f);
    EXPECT_NEAR(quick->normalizedTime(), 0.5f / 0.8f, 1e-6f);
    EXPECT_NEAR(fighter->normalizedTime(1), 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(fighter->currentStateInfo().length, 0.8f);
    EXPECT_TRUE(fighter->currentStateInfo().loop);
    EXPECT_EQ(fighter->layerCount(), 2);

    fighter->setBool("Attacking", true);
    // The parameter can be read back at once, but the states change only when the next frame runs.
    EXPECT_TRUE(fighter->getBool("Attacking"));
    world.runFrame(0.25f);
    EXPECT_TRUE(fighter->isInState("Attack"));
    EXPECT_TRUE(fighter->isInState("Wave", 1));
    // The frame's time went to Run, the state being left. Attack is entered at 0 and starts
    // counting with the next frame.
    EXPECT_EQ(fighter->normalizedTime(), 0);
}

// A trigger set during a pause isn't lost: it stays pending through the five frozen frames and
// acts in the first frame with time.
TEST_F(AnimatorInWorld, TimeScaleZeroFreezesTimeAndTransitions) {
    world.runFrame(0.25f);
    world.time.timeScale = 0;
    fighter->setTrigger("Die");
    for (int i = 0; i < 5; ++i) world.runFrame(0.25f);
    EXPECT_TRUE(fighter->isInState("Run"));
    EXPECT_NEAR(fighter->normalizedTime(), 0.25f / 0.8f, 1e-6f);
    world.time.timeScale = 1;
    world.runFrame(0.25f);
    EXPECT_TRUE(fighter->isInState("Dead"));
}

TEST_F(AnimatorInWorld, UnknownOrMistypedParametersLogOneLineEachAndDoNothing) {
    // Drops the line about the missing controller from loading the scene, so that the comparison
    // at the end can be exact.
    log.clear();
    fighter->setBool("Atacking", true);
    // The same wrong name three times, twice to set and once to read, must give one line in total.
    fighter->setBool("Atacking", true);
    EXPECT_FALSE(fighter->getBool("Atacking"));
    fighter->setTrigger("Attacking");
    fighter->setBool("Die", true);
    // A frame is run so that a value wrongly stored above would show up as a transition:
    // "Attacking" would lead to Attack, "Die" to Dead.
    world.runFrame(0.25f);
    EXPECT_TRUE(fighter->isInState("Run"));
    EXPECT_FALSE(fighter->getBool("Attacking"));
    const std::vector<std::string> expected = {
        "Animator on \"Fighter\": controller \"fighter\" has no parameter \"Atacking\"",
        "Animator on \"Fighter\": controller \"fighter\" parameter \"Attacking\" is a bool, not a trigger",
        "Animator on \"Fighter\": controller \"fighter\" parameter \"Die\" is a trigger, not a bool",
    };
    EXPECT_EQ(log.lines, expected);
}

// The report is made while the scene loads. After that the animator accepts calls, logs nothing
// more and answers with zero time and an empty state name.
TEST_F(AnimatorInWorld, AMissingControllerIsReportedOnceAndTheAnimatorStaysStill) {
    int reported = 0;
    // Compares only the beginning of the line, since the text after "unusable" may go on with the
    // details. Each match adds 1.
    for (auto& line : log.lines)
        reported += line.rfind("Animator on \"Lost\": controller \"missing\" is unusable", 0) == 0;
    EXPECT_EQ(reported, 1);
    log.clear();
    lost->setBool("Attacking", true);
    lost->setTrigger("Die");
    world.runFrame(0.25f);
    EXPECT_FALSE(lost->hasController());
    EXPECT_EQ(lost->normalizedTime(), 0);
    EXPECT_EQ(lost->currentStateInfo().name, "");
    EXPECT_TRUE(log.lines.empty());
}

// The controller name is still empty when the component is added, so it can't be bound at that
// moment. The first setBool binds it, and the value set there has to survive until the frame that
// acts on it.
TEST_F(AnimatorInWorld, AnAnimatorAddedInCodeBindsWhenFirstUsed) {
    Animator* added = world.createEntity("Added")->add<Animator>();
    added->controller = "fighter";
    added->setBool("Attacking", true);
    world.runFrame(0.25f);
    EXPECT_TRUE(added->isInState("Attack"));
}

// ---- The scene checker ----

TEST(AnimatorChecks, ControllerFilesAndTheAnimatorsThatNameThemAreChecked) {
    // This test doesn't use the fixture above, so it registers the types itself and can be run
    // alone.
    registerPlatformComponents();
    const std::string corpus = (fs::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/broken").string();
    // The library is one instance for the whole process. Clearing it keeps controllers found by
    // earlier tests from answering for this folder.
    AnimatorControllerLibrary::instance().clear();
    std::vector<LoadIssue> files;
    // The count is of files looked at, including those that turn out broken.
    EXPECT_EQ(checkAnimatorControllers(corpus, files), 2);
    const std::string wrong = corpus + "/animators/wrong_names.json";
    struct Expected {
        std::string file;
        const char* field;
        const char* reason;
    };
    // Three of the entries are for the same file: the checker carries on after the first fault and
    // reports the others too.
    const Expected expectedFiles[] = {
        {corpus + "/animators/bad_json.json", "", "not valid JSON"},
        {wrong, "layers[0].states[0].transitions[0].to", "names no state of this layer: \"Atack\""},
        {wrong, "layers[0].states[0].transitions[1].conditions[0].parameter",
         "names no parameter of this controller: \"Spawning\""},
        {wrong, "layers[0].defaultState", "names no state of this layer: \"Idle\""},
    };
    for (const Expected& e : expectedFiles) {
        bool found = false;
        for (auto& i : files)
            found |= i.file == e.file && i.field == e.field && i.reason.find(e.reason) != std::string::npos;
        EXPECT_TRUE(found) << e.file << ": " << e.field << ": " << e.reason << "\ngot:\n" << describe(files);
    }

    const std::string scene = corpus + "/scenes/animator_controllers.json";
    // The second argument is the root under which the scene's controller names are looked up.
    std::vector<LoadIssue> found = checkSceneFile(scene, corpus);
    struct ExpectedAnimator {
        const char* entity;
        const char* reason;
    };
    const ExpectedAnimator expectedAnimators[] = {
        {"Ghost (a)", "controller \"no_such_controller\" is unusable"},
        {"Muddle (b)", "controller \"wrong_names\" is unusable"},
        {"Blank (c)", "names no controller"},
    };
    // Together with the three different matches below, this count means there is nothing beyond
    // one issue per animator. The single faults inside wrong_names.json aren't repeated for the
    // scene.
    ASSERT_EQ(found.size(), 3u) << describe(found);
    for (const ExpectedAnimator& e : expectedAnimators) {
        bool hit = false;
        // File, entity, component, field and reason must agree within one issue; parts spread over
        // several issues don't count.
        for (auto& i : found)
            hit |= i.file == scene && i.entity == e.entity && i.component == "Animator" && i.field == "controller" &&
                   i.reason.find(e.reason) != std::string::npos;
        EXPECT_TRUE(hit) << e.entity << ": " << e.reason << "\ngot:\n" << describe(found);
    }
}
