// Input scripts: what the parser accepts and rejects, and the input the game sees frame by frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "crownBuildPaths.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/run/scriptInput.h"
#include "platform/scene/assets.h"
#include "prefs/prefsTestSupport.h"

namespace crown {
namespace {

constexpr float frame = 1.0f / 60;

// Returns an empty list after recording the failure, because gtest's ASSERT macros cannot be used
// in a function that returns a value. Callers that index the result must therefore check its size
// first.
std::vector<ScriptCommand> parseOrFail(const std::string& text) {
    ScriptError error;
    auto commands = parseInputScript(text, error);
    EXPECT_TRUE(commands.has_value()) << "line " << error.line << ": " << error.message;
    return commands.value_or(std::vector<ScriptCommand>{});
}

TEST(ScriptParser, ReadsEveryCommand) {
    auto c = parseOrFail(
        "# one of each command\n"
        "\n"
        "1.5 tap #baseA\n"
        "1.5 tap name:Main Camera*\n"
        "2.0 tap 640 360\n"
        "  2.5\ttouch 640.5 -3  \r\n"
        "3.0 drag 100 100 400 300 0.5\n"
        "4.0 key Escape\n"
        "4.5 hold space\n"
        "5.0 release Space\n"
        "6 scene menu\n");
    // An ASSERT, since the checks below index up to c[8] and would read past the end of a shorter
    // list.
    ASSERT_EQ(c.size(), 9u);
    EXPECT_EQ(c[0].kind, ScriptCommandKind::TapEntityId);
    EXPECT_EQ(c[0].text, "baseA");
    EXPECT_EQ(c[0].line, 3);
    EXPECT_DOUBLE_EQ(c[0].time, 1.5);
    EXPECT_EQ(c[1].kind, ScriptCommandKind::TapEntityName);
    // The pattern runs to the end of the line, so the blank inside the name is part of it.
    EXPECT_EQ(c[1].text, "Main Camera*");
    EXPECT_EQ(c[2].kind, ScriptCommandKind::TapPoint);
    EXPECT_EQ(c[2].from, (Vec2{640, 360}));
    EXPECT_EQ(c[3].kind, ScriptCommandKind::Touch);
    // Points may have fractions and may be negative; the parser does not hold them to the screen.
    EXPECT_EQ(c[3].from, (Vec2{640.5f, -3}));
    EXPECT_DOUBLE_EQ(c[3].time, 2.5);
    EXPECT_EQ(c[4].kind, ScriptCommandKind::Drag);
    EXPECT_EQ(c[4].from, (Vec2{100, 100}));
    EXPECT_EQ(c[4].to, (Vec2{400, 300}));
    EXPECT_FLOAT_EQ(c[4].seconds, 0.5f);
    EXPECT_EQ(c[5].kind, ScriptCommandKind::KeyPress);
    EXPECT_EQ(c[5].key, Key::Escape);
    EXPECT_EQ(c[6].kind, ScriptCommandKind::KeyHold);
    // The script writes "space" here and "Space" in the release line, so the case of a key name
    // does not matter.
    EXPECT_EQ(c[6].key, Key::Space);
    EXPECT_EQ(c[7].kind, ScriptCommandKind::KeyRelease);
    EXPECT_EQ(c[8].kind, ScriptCommandKind::Scene);
    EXPECT_EQ(c[8].text, "menu");
    EXPECT_EQ(c[8].line, 11);
}

TEST(ScriptParser, OrdersByTimeKeepingFileOrderForTiesAndSkipsAByteOrderMark) {
    // The mark is a literal of its own because a hex escape takes in every hex digit that follows:
    // "\xBF2" would be read as one escape instead of the last byte of the mark and the digit 2.
    auto c = parseOrFail(
        "\xEF\xBB\xBF"
        "2 key A\n1 key B\n2 key C\n1 key D\n");
    ASSERT_EQ(c.size(), 4u);
    // By time the two commands at 1 s come first, B before D as in the file, then the two at 2 s,
    // A before C. A sort that did not keep the order of equal times could swap either pair.
    std::vector<Key> order{c[0].key, c[1].key, c[2].key, c[3].key};
    EXPECT_EQ(order, (std::vector<Key>{Key::B, Key::D, Key::A, Key::C}));
}

TEST(ScriptParser, RejectsBadLinesNamingTheLine) {
    struct Case {
        const char* line;
        const char* reason;
    };
    // The reasons are matched as parts of the message, so the parser may add more around them. "3
    // tap 10" fails for its missing Y, while "3 tap 10 x" has two words and fails on the second
    // one. "Left Shift" is refused as two words before it is looked up as a key.
    const Case cases[] = {
        {"tap 1 2", "is not a time"},
        {"-1 tap 1 2", "is not a time"},
        {"nan tap 1 2", "is not a time"},
        {"1s tap 1 2", "is not a time"},
        {"3", "a command must follow the time"},
        {"3 jump", "unknown command \"jump\""},
        {"3 tap", "tap needs #ID, name:PATTERN or a point X Y"},
        {"3 tap 10", "tap needs #ID, name:PATTERN or a point X Y"},
        {"3 tap 10 x", "\"x\" is not a number"},
        {"3 tap #", "tap # needs an entity id"},
        {"3 tap name:  ", "tap name: needs a name pattern"},
        {"3 touch 1 2 3", "touch needs a point X Y"},
        {"3 drag 1 2 3 4", "drag needs X1 Y1 X2 Y2 SECONDS"},
        {"3 drag 1 2 3 4 -0.5", "the duration cannot be negative"},
        {"3 key", "key needs one key name"},
        {"3 hold Left Shift", "hold needs one key name"},
        {"3 release Banana", "unknown key \"Banana\""},
        {"3 scene", "scene needs a scene name"},
    };
    for (const Case& c : cases) {
        ScriptError error;
        // The bad line is placed fourth, after a comment, a blank line and a good command, with
        // another good command after it. One bad line must refuse the whole script, good lines
        // included, and the error must count the lines that hold no command.
        auto commands = parseInputScript(std::string("# header\n\n0.5 tap 1 2\n") + c.line + "\n9 key A\n", error);
        EXPECT_FALSE(commands.has_value()) << c.line;
        EXPECT_EQ(error.line, 4) << c.line;
        EXPECT_NE(error.message.find(c.reason), std::string::npos) << c.line << " gave: " << error.message;
    }
}

TEST(ScriptParser, FileErrorsNameTheFileAndLine) {
    test::TempFolder folder;
    std::string error;
    EXPECT_FALSE(loadInputScript(folder.file("absent.txt"), error));
    EXPECT_EQ(error, folder.file("absent.txt") + ": cannot open the input script");

    test::writeBytes(folder.file("moves.txt"), "1 key A\n2 kye B\n");
    EXPECT_FALSE(loadInputScript(folder.file("moves.txt"), error));
    // rfind with position 0 can match only at the start of the string, so this checks that the
    // message begins with the file's path and the line number.
    EXPECT_EQ(error.rfind(folder.file("moves.txt") + ":2: unknown command", 0), 0u) << error;
}

// Loads a script on a thread of its own, so that a load blocked on a pipe fails the test instead of hanging it:
// the pipe is then opened for writing and closed, which lets the blocked open return.
std::string loadErrorWithin(const std::string& path, std::chrono::seconds limit) {
    // The launch policy is needed: a deferred task would run inside get() on this thread, and
    // wait_for() would report it as deferred instead of timing out.
    auto load = std::async(std::launch::async, [path] {
        std::string error;
        auto commands = loadInputScript(path, error);
        // A load that succeeds returns text too, so the caller's comparison fails with a readable
        // message instead of an empty one.
        return commands ? std::string("loaded ") + std::to_string(commands->size()) + " commands" : error;
    });
    if (load.wait_for(limit) == std::future_status::timeout) {
        ADD_FAILURE() << "loading " << path << " blocked";
        // Opened without blocking, a pipe gives a writer only while a reader is waiting on it and
        // fails otherwise, hence the check before the close. Closing the writer shows the reader
        // the end of the file.
        int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    // get() waits for the loading thread to finish, which is why a blocked open has to be let go
    // first.
    return load.get();
}

TEST(ScriptParser, WhatIsNotARegularFileIsRefusedBeforeItIsOpened) {
    test::TempFolder folder;
    const std::string fifo = folder.file("moves.fifo");
    // Nobody ever writes to this pipe, so an ordinary open for reading would wait on it without
    // end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder.file("moves"));
    struct Case {
        std::string path;
        const char* reason;
    };
    // Opening the pipe would block, and /dev/zero opens at once but has no end to read to. Both
    // must be recognised by their file type, without relying on an open or a read.
    const Case cases[] = {
        {fifo, "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {folder.file("moves"), "is a folder, not a file"},
    };
    for (const Case& c : cases) EXPECT_EQ(loadErrorWithin(c.path, std::chrono::seconds(10)), c.path + ": " + c.reason);
}

TEST(ScriptParser, AScriptLargerThanTheLimitIsRefusedWithoutBeingRead) {
    test::TempFolder folder;
    const std::string path = folder.file("huge.txt");
    test::writeBytes(path, "1 key A\n");
    // Growing a file this way fills it with zero bytes, so the test needs no buffer of that size.
    // One byte over the limit is the smallest size that must be refused.
    std::filesystem::resize_file(path, maxInputScriptBytes + 1);
    std::string error;
    EXPECT_FALSE(loadInputScript(path, error));
    EXPECT_EQ(error, path + ": is " + std::to_string(maxInputScriptBytes + 1) + " bytes, more than the " +
                         std::to_string(maxInputScriptBytes) + " bytes such a file may have");
    std::filesystem::resize_file(path, maxInputScriptBytes);
    EXPECT_FALSE(loadInputScript(path, error)) << "a script of the largest size is read (and its zeros refused)";
    EXPECT_EQ(error.rfind(path + ":2: ", 0), 0u) << error;
}

TEST(ScriptParser, NamePatternsUseStarAsWildcard) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A star may stand for nothing, as "*" against the empty name shows. In "*ab" against "aab"
    // the first "a" looks like a match but is followed by another "a", so the matcher has to go
    // back and let the star take one more character. "a*b*c" needs its parts in order with the c
    // at the very end, and "k*p" against "Keep" shows that case counts.
    const Case cases[] = {
        {"Keep", "Keep", true},          {"Keep", "Keep2", false},     {"*", "", true},
        {"__Base_*", "__Base_12", true}, {"__Base_*", "__Bas", false}, {"*Base*", "PlayerBaseA", true},
        {"a*b*c", "a_b_x_c", true},      {"a*b*c", "a_c_b", false},    {"*ab", "aab", true},
        {"k*p", "Keep", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameMatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

// A world playing a script, advanced one frame at a time.
class ScriptPlay : public ::testing::Test {
protected:
    Assets assets{std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path().string() + "/tests/fixtures/runner/assets"};
    // Declared after the assets because members are built in order of declaration and the world is
    // built from them.
    World world{assets};
    std::unique_ptr<ScriptInput> script;

    // May be called again in one test: the old ScriptInput is destroyed by the assignment, and the
    // world gets the new pointer before another frame runs. The world's clock is not reset, so the
    // times of a second script count from the start of the test as well. The file name given here
    // is the one that the messages begin with.
    void play(const std::string& text) {
        script = std::make_unique<ScriptInput>(parseOrFail(text), "moves.txt");
        world.setInputSource(script.get());
    }
    // Returns a reference to the world's own input, not a copy. A test can take it once and see
    // the newest frame through it after each further step.
    const InputState& step() {
        world.runFrame(frame);
        return world.input;
    }
    // Runs up to and including frame `n` (frame n ends at n/60 s).
    const InputState& stepTo(uint64_t n) {
        while (world.time.frameCount < n) step();
        // If frame n has already been reached, the loop runs nothing and the present state is
        // returned.
        return world.input;
    }
    // Stands at z = -10 and looks towards +z, so an entity at z = 0 is in front of it and one at z
    // = -20 behind.
    Entity* camera() {
        Entity* e = world.createEntity("Main Camera");
        e->setTag("MainCamera");
        e->setPosition({0, 0, -10});
        e->add<Camera>();
        return e;
    }
};

TEST_F(ScriptPlay, MouseTapGoesDownOnItsFrameAndUpOnTheNext) {
    play("0.1 tap 200 100\n");
    // Frame 5 ends at 0.083 s, just before the tap is due.
    const InputState& in = stepTo(5);
    EXPECT_FALSE(in.getMouseButtonDown(mouseLeft));
    EXPECT_FALSE(in.getMouseButton(mouseLeft));

    stepTo(6);
    EXPECT_TRUE(in.getMouseButtonDown(mouseLeft));
    EXPECT_TRUE(in.getMouseButton(mouseLeft));
    EXPECT_FALSE(in.getMouseButtonUp(mouseLeft));
    EXPECT_EQ(in.mousePosition, (Vec2{200, 100}));
    // The tap still owes its release, so the script is not finished while the button is down.
    EXPECT_FALSE(script->finished());

    step();
    EXPECT_FALSE(in.getMouseButtonDown(mouseLeft));
    EXPECT_FALSE(in.getMouseButton(mouseLeft));
    EXPECT_TRUE(in.getMouseButtonUp(mouseLeft));
    EXPECT_TRUE(script->finished());

    step();
    // The release shows for one frame, while the pointer stays where the tap left it.
    EXPECT_FALSE(in.getMouseButtonUp(mouseLeft));
    EXPECT_EQ(in.mousePosition, (Vec2{200, 100}));
}

TEST_F(ScriptPlay, MouseTapsDueTogetherRunOneAfterTheOther) {
    play("0.1 tap 10 10\n0.1 tap 20 20\n");
    struct Expect {
        bool down, up;
        Vec2 position;
    };
    // There is one left button, so a tap fills two frames and the second has to wait for the
    // first: down on frame 6, up on 7, then down on 8 and up on 9.
    const Expect frames[] = {
        {true, false, {10, 10}}, {false, true, {10, 10}}, {true, false, {20, 20}}, {false, true, {20, 20}}};
    stepTo(5);
    for (size_t i = 0; i < std::size(frames); ++i) {
        const InputState& in = step();
        EXPECT_EQ(in.getMouseButtonDown(mouseLeft), frames[i].down) << "frame " << i;
        EXPECT_EQ(in.getMouseButtonUp(mouseLeft), frames[i].up) << "frame " << i;
        EXPECT_EQ(in.mousePosition, frames[i].position) << "frame " << i;
    }
}

TEST_F(ScriptPlay, TouchBeginsAndEndsTheNextFrameWithAFingerEach) {
    play("0.1 touch 30 40\n0.1 touch 50 60\n");
    const InputState& in = stepTo(6);
    // Unlike mouse taps, touches due together begin on the same frame, since each has a finger of
    // its own.
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touch(0).fingerId, 0);
    EXPECT_EQ(in.touch(1).fingerId, 1);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
    EXPECT_EQ(in.touch(1).position, (Vec2{50, 60}));
    EXPECT_FALSE(in.getMouseButtonDown(mouseLeft));

    step();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(in.touch(1).phase, TouchPhase::Ended);
    EXPECT_EQ(in.touch(0).position, (Vec2{30, 40}));

    step();
    // An ended touch is reported for one frame and then leaves the list.
    EXPECT_EQ(in.touchCount(), 0);
}

TEST_F(ScriptPlay, DragMovesMouseAndFingerLinearlyAndReleasesAtTheEnd) {
    play("0.1 drag 0 0 60 120 0.1\n");
    const InputState& in = stepTo(6);
    EXPECT_TRUE(in.getMouseButtonDown(mouseLeft));
    EXPECT_EQ(in.mousePosition, (Vec2{0, 0}));
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);

    // Six frames of 1/60 s make the 0.1 s of the drag.
    for (int k = 1; k < 6; ++k) {
        step();
        EXPECT_TRUE(in.getMouseButton(mouseLeft)) << k;
        EXPECT_FALSE(in.getMouseButtonUp(mouseLeft)) << k;
        // After k of the 6 frames the pointer has gone k/6 of the way: at k = 3 that is 30 of 60
        // across and 60 of 120 up. The tolerance allows for rounding in the frame times.
        EXPECT_NEAR(in.mousePosition.x, 10.0f * k, 1e-3) << k;
        EXPECT_NEAR(in.mousePosition.y, 20.0f * k, 1e-3) << k;
        ASSERT_EQ(in.touchCount(), 1);
        EXPECT_EQ(in.touch(0).phase, TouchPhase::Moved) << k;
        EXPECT_NEAR(in.touch(0).deltaPosition.x, 10.0f, 1e-3) << k;
    }
    // This is frame 12, at 0.2 s, when the drag's time is up. Button and finger are let go at the
    // end point itself.
    step();
    EXPECT_TRUE(in.getMouseButtonUp(mouseLeft));
    EXPECT_FALSE(in.getMouseButton(mouseLeft));
    EXPECT_EQ(in.mousePosition, (Vec2{60, 120}));
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(in.touch(0).position, (Vec2{60, 120}));
    EXPECT_TRUE(script->finished());
}

TEST_F(ScriptPlay, KeysPressHoldAndRelease) {
    play("0.1 key Return\n0.1 hold W\n0.2 release W\n");
    const InputState& in = stepTo(6);
    EXPECT_TRUE(in.getKeyDown(Key::Return));
    EXPECT_TRUE(in.getKey(Key::Return));
    EXPECT_TRUE(in.getKeyDown(Key::W));

    // On frame 7 the pressed key comes up by itself, while the held one stays down but no longer
    // counts as newly pressed.
    step();
    EXPECT_TRUE(in.getKeyUp(Key::Return));
    EXPECT_FALSE(in.getKey(Key::Return));
    EXPECT_FALSE(in.getKeyDown(Key::W));
    EXPECT_TRUE(in.getKey(Key::W));

    // Frame 11 is the last one before the release at 0.2 s falls due on frame 12.
    stepTo(11);
    EXPECT_TRUE(in.getKey(Key::W));
    step();
    EXPECT_TRUE(in.getKeyUp(Key::W));
    EXPECT_FALSE(in.getKey(Key::W));
    EXPECT_TRUE(script->finished());
}

TEST_F(ScriptPlay, TapOnEntityHitsItsPointOnScreen) {
    Camera* cam = camera()->get<Camera>();
    Entity* keep = world.createEntity("Keep");
    keep->setFileId("keep");
    keep->setPosition({2, 1, 0});
    Entity* hiddenTower = world.createEntity("Tower Hidden");
    // Its name matches "Tower*" too and it is created before the other tower, so a search that
    // ignored the active flag would come upon it first.
    hiddenTower->setActive(false);
    Entity* tower = world.createEntity("Tower East");
    tower->setPosition({-3, -1, 5});

    play("0.1 tap #keep\n0.1 tap name:Tower*\n");
    const InputState& in = stepTo(6);
    Vec3 expected = cam->worldToScreenPoint(keep->position());
    ASSERT_TRUE(in.getMouseButtonDown(mouseLeft));
    EXPECT_EQ(in.mousePosition, (Vec2{expected.x, expected.y}));
    EXPECT_GT(in.mousePosition.x, 640.0f);  // right of the centre, as the keep is right of the camera

    // The first tap takes frames 6 and 7, so the second, though due at the same time, goes down on
    // frame 8.
    stepTo(8);
    expected = cam->worldToScreenPoint(tower->position());
    ASSERT_TRUE(in.getMouseButtonDown(mouseLeft));
    EXPECT_EQ(in.mousePosition, (Vec2{expected.x, expected.y}));
}

TEST_F(ScriptPlay, TapsThatCannotLandAreSkippedWithAMessage) {
    Entity* keep = world.createEntity("Keep");
    keep->setFileId("keep");
    Entity* gate = world.createEntity("Gate");
    gate->setFileId("gate");
    gate->setActive(false);

    // Without a camera first, then with one for the rest.
    play("0.1 tap #keep\n0.2 tap #gate\n0.2 tap #moat\n0.2 tap name:Wall*\n0.2 tap 5 5\n");
    // Capturing must begin before the frames that print. Reading the captured text ends the
    // capture, so the second script below starts a new one.
    testing::internal::CaptureStderr();
    const InputState& in = stepTo(6);
    EXPECT_FALSE(in.getMouseButtonDown(mouseLeft));
    camera();
    keep->setPosition({0, 0, -20});  // behind the camera
    stepTo(12);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("moves.txt:1: at 0.1 s no camera to see entity #keep through; command skipped"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("moves.txt:2: at 0.2 s entity #gate is not active"), std::string::npos) << err;
    EXPECT_NE(err.find("moves.txt:3: at 0.2 s no active entity #moat"), std::string::npos) << err;
    EXPECT_NE(err.find("moves.txt:4: at 0.2 s no active entity named \"Wall*\""), std::string::npos) << err;
    // The point tap behind the skipped ones still lands, on the same frame.
    EXPECT_TRUE(in.getMouseButtonDown(mouseLeft));
    EXPECT_EQ(in.mousePosition, (Vec2{5, 5}));

    // The world is already at frame 12, so 0.3 s is reached six frames on, at frame 18.
    play("0.3 tap #keep\n");
    testing::internal::CaptureStderr();
    stepTo(18);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("entity #keep is behind the camera"), std::string::npos) << err;
    EXPECT_FALSE(in.getMouseButtonDown(mouseLeft));
}

TEST_F(ScriptPlay, SceneCommandLoadsTheSceneAtTheEndOfItsFrame) {
    std::string error;
    ASSERT_TRUE(world.loadSceneNow("first", error)) << error;
    play("0.1 scene second\n");
    stepTo(5);
    EXPECT_EQ(world.activeSceneName(), "first");
    // The command is due on frame 6, and the new scene is already the active one when that frame's
    // run returns.
    stepTo(6);
    EXPECT_EQ(world.activeSceneName(), "second");
    EXPECT_EQ(world.activeSceneIndex(), 1);
}

}  // namespace
}  // namespace crown
