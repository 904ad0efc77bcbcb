// Window events become the engine's input snapshot: touches with their phases, the mouse, keys and text, in
// pixels with the origin at the bottom left, a press and its release never in the same frame.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "crownBuildPaths.h"
#include "platform/backend/sdl/sdlInput.h"
#include "platform/core/world.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

// A window of 500 x 400 points drawn at twice the pixels, as on a high-density screen.
constexpr PointerSpace space{500, 400, 1000, 800};

// SDL gives finger positions as fractions of the window, 0 to 1, with y pointing down. The id may
// be any number; the input code turns it into a small finger number of its own.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Positions are in window points, not pixels. The last argument is the mouse the event comes from:
// 0 stands for an ordinary one here, and SDL_TOUCH_MOUSEID marks the events SDL makes out of
// touches.
SDL_Event button(Uint32 type, Uint8 which, int x, int y, Uint32 mouse = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.x = x;
    e.button.y = y;
    e.button.which = mouse;
    return e;
}

// Only the scancode is filled in and the key symbol stays zero, so these tests depend on keys
// being recognised by their scancode.
SDL_Event key(Uint32 type, SDL_Scancode code, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// Tests pass events to input.handle(), run a frame and then read state(). Events handled between
// two frames are seen together in the next one, apart from a release that has to wait for its
// press to be shown. Touch screen behaviour is switched on by the tests that need it.
class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override { world.setInputSource(&input); }
    void frame() { world.runFrame(1.0f / 60); }
    const InputState& state() const { return world.input; }

    Assets assets{CROWN_SOURCE_ASSETS};
    // Has to come after the assets, which it is built from.
    World world{assets};
    SdlInput input;
};

TEST_F(WindowInputTest, QuickTapBeginsInOneFrameAndEndsInTheNext) {
    input.handle(finger(SDL_FINGERDOWN, 77, 0.25f, 0.25f), space);
    // The finger is already up again before the first frame runs. Were both events applied at
    // once, the game would miss the tap, so the end is held back for one frame.
    input.handle(finger(SDL_FINGERUP, 77, 0.25f, 0.25f), space);
    frame();
    ASSERT_EQ(state().touchCount(), 1);
    EXPECT_EQ(state().touch(0).phase, TouchPhase::Began);
    EXPECT_EQ(state().touch(0).fingerId, 0);
    // A quarter from the left and a quarter from the top of 1000 x 800 pixels, y up.
    EXPECT_EQ(state().touch(0).position, (Vec2{250, 600}));
    frame();
    ASSERT_EQ(state().touchCount(), 1);
    EXPECT_EQ(state().touch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(state().touchCount(), 0);
}

TEST_F(WindowInputTest, TouchesMoveStayAndEndWithTheirOwnFingerNumbers) {
    input.handle(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f), space);
    input.handle(finger(SDL_FINGERDOWN, 9, 0.1f, 0.9f), space);
    frame();
    ASSERT_EQ(state().touchCount(), 2);
    EXPECT_EQ(state().touch(0).fingerId, 0);
    EXPECT_EQ(state().touch(1).fingerId, 1);
    input.handle(finger(SDL_FINGERMOTION, 5, 0.6f, 0.5f), space);
    frame();
    EXPECT_EQ(state().touch(0).phase, TouchPhase::Moved);
    // The finger went from 0.5 to 0.6 of a window 1000 pixels wide, which is 100 pixels.
    EXPECT_EQ(state().touch(0).deltaPosition, (Vec2{100, 0}));
    EXPECT_EQ(state().touch(1).phase, TouchPhase::Stationary);
    input.handle(finger(SDL_FINGERUP, 5, 0.6f, 0.5f), space);
    frame();
    EXPECT_EQ(state().touch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(state().touch(1).phase, TouchPhase::Stationary);
    // The freed number goes to the next finger down.
    input.handle(finger(SDL_FINGERDOWN, 12, 0.3f, 0.3f), space);
    frame();
    ASSERT_EQ(state().touchCount(), 2);
    // The ended touch has left the list, so the finger that stayed is now at index 0 and the new
    // one follows at index 1, with the freed number 0. The index in the list and the finger number
    // are separate things.
    EXPECT_EQ(state().touch(1).fingerId, 0);
    EXPECT_EQ(state().touch(1).phase, TouchPhase::Began);
}

TEST_F(WindowInputTest, QuickClickGoesDownInOneFrameAndUpInTheNext) {
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100), space);
    input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 100), space);
    frame();
    EXPECT_TRUE(state().getMouseButtonDown(mouseLeft));
    EXPECT_TRUE(state().getMouseButton(mouseLeft));
    EXPECT_FALSE(state().getMouseButtonUp(mouseLeft));
    // Points to pixels, y up: (100, 100) of 500 x 400 points is (200, 600) of 1000 x 800 pixels.
    EXPECT_EQ(state().mousePosition, (Vec2{200, 600}));
    frame();
    EXPECT_FALSE(state().getMouseButtonDown(mouseLeft));
    EXPECT_FALSE(state().getMouseButton(mouseLeft));
    EXPECT_TRUE(state().getMouseButtonUp(mouseLeft));
    // The release shows for one frame only.
    frame();
    EXPECT_FALSE(state().getMouseButtonUp(mouseLeft));
}

TEST_F(WindowInputTest, MouseEventsMadeFromTouchesAreNotCountedAgain) {
    input.handle(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), space);
    // This is the copy that SDL sends for the finger above. Without a touch screen set, it must
    // leave the mouse button alone.
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 250, 200, SDL_TOUCH_MOUSEID), space);
    frame();
    EXPECT_EQ(state().touchCount(), 1);
    EXPECT_FALSE(state().getMouseButtonDown(mouseLeft));
    EXPECT_FALSE(state().getMouseButton(mouseLeft));
}

// Takes window points with y down, like button(), and the same kind of mouse id.
SDL_Event motion(int x, int y, Uint32 mouse = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = mouse;
    return e;
}

TEST_F(WindowInputTest, OnATouchScreenTheLeftButtonIsAlsoOneFingerThatMovesAndLifts) {
    world.input.touchScreen = true;
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100), space);
    frame();
    ASSERT_EQ(state().touchCount(), 1);
    EXPECT_EQ(state().touch(0).fingerId, 0);
    EXPECT_EQ(state().touch(0).phase, TouchPhase::Began);
    EXPECT_EQ(state().touch(0).position, (Vec2{200, 600}));
    EXPECT_TRUE(state().getMouseButtonDown(mouseLeft)) << "the button is still the mouse's too";

    // From (100, 100) to (110, 90) in points is 10 right and 10 up. In pixels that doubles to x =
    // 220 and, counted from the bottom, y = 800 - 180 = 620, so both parts of the movement are
    // +20.
    input.handle(motion(110, 90), space);
    frame();
    ASSERT_EQ(state().touchCount(), 1);
    EXPECT_EQ(state().touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(state().touch(0).position, (Vec2{220, 620}));
    EXPECT_EQ(state().touch(0).deltaPosition, (Vec2{20, 20}));
    EXPECT_EQ(state().mousePosition, (Vec2{220, 620}));

    // No event came in since the last frame, so the held finger is reported as resting and not as
    // moved again.
    frame();
    ASSERT_EQ(state().touchCount(), 1);
    EXPECT_EQ(state().touch(0).phase, TouchPhase::Stationary);

    input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 110, 90), space);
    frame();
    ASSERT_EQ(state().touchCount(), 1);
    EXPECT_EQ(state().touch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(state().getMouseButtonUp(mouseLeft));
    frame();
    EXPECT_EQ(state().touchCount(), 0);
}

TEST_F(WindowInputTest, OnATouchScreenAQuickClickStillBeginsAndEndsInTwoFrames) {
    world.input.touchScreen = true;
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100), space);
    // The finger made from the button follows the same rule as a real one: its end waits until its
    // beginning has been shown for a frame.
    input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 100), space);
    frame();
    ASSERT_EQ(state().touchCount(), 1);
    EXPECT_EQ(state().touch(0).phase, TouchPhase::Began);
    frame();
    ASSERT_EQ(state().touchCount(), 1);
    EXPECT_EQ(state().touch(0).phase, TouchPhase::Ended);
}

TEST_F(WindowInputTest, OnATouchScreenOtherButtonsAndMovesWithoutAPressAreNoFinger) {
    world.input.touchScreen = true;
    // With no button down there is no finger to move, so the motion changes the pointer alone.
    input.handle(motion(50, 50), space);
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 100), space);
    frame();
    EXPECT_EQ(state().touchCount(), 0);
    EXPECT_TRUE(state().getMouseButtonDown(mouseRight));
}

TEST_F(WindowInputTest, OnATouchScreenARealFingerIsOneTouchAndAlsoTheMouse) {
    world.input.touchScreen = true;
    input.handle(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), space);
    // The copy is placed where the finger is: (250, 200) of 500 x 400 points is the middle of the
    // window, like 0.5 and 0.5, and gives (500, 400) in pixels.
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 250, 200, SDL_TOUCH_MOUSEID), space);
    frame();
    EXPECT_EQ(state().touchCount(), 1) << "SDL's mouse copy of the finger is no second finger";
    EXPECT_TRUE(state().getMouseButtonDown(mouseLeft)) << "as on a phone, the first finger is the mouse";
    EXPECT_EQ(state().mousePosition, (Vec2{500, 400}));
}

TEST_F(WindowInputTest, KeysGoDownAndUpOnceAndTheBackButtonIsEscape) {
    struct Case {
        SDL_Scancode code;
        Key key;
    };
    // Two scancodes lead to Escape. Each round ends with its key released, so the second of them
    // starts with Escape up and can show a new press.
    for (Case c : {Case{SDL_SCANCODE_ESCAPE, Key::Escape}, Case{SDL_SCANCODE_AC_BACK, Key::Escape},
                   Case{SDL_SCANCODE_W, Key::W}, Case{SDL_SCANCODE_0, Key::Num0}, Case{SDL_SCANCODE_1, Key::Num1},
                   Case{SDL_SCANCODE_F11, Key::F11}, Case{SDL_SCANCODE_SPACE, Key::Space}}) {
        SCOPED_TRACE(keyName(c.key));
        input.handle(key(SDL_KEYDOWN, c.code), space);
        input.handle(key(SDL_KEYDOWN, c.code, true), space);  // the key repeating while held
        frame();
        EXPECT_TRUE(state().getKeyDown(c.key));
        EXPECT_TRUE(state().getKey(c.key));
        // A second frame with the key still down: it stays held, but neither the time passing nor
        // the repeat event makes it a new press.
        frame();
        EXPECT_FALSE(state().getKeyDown(c.key));
        EXPECT_TRUE(state().getKey(c.key));
        input.handle(key(SDL_KEYUP, c.code), space);
        frame();
        EXPECT_TRUE(state().getKeyUp(c.key));
        EXPECT_FALSE(state().getKey(c.key));
    }
}

TEST_F(WindowInputTest, TypedTextAndLosingFocusReleaseWhatIsHeld) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The event holds its text in an array of fixed size; snprintf keeps within it and adds the
    // closing zero.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "Ab");
    input.handle(text, space);
    input.handle(key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT), space);
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10), space);
    input.handle(finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f), space);
    frame();
    EXPECT_EQ(state().typedText, "Ab");
    // No release events were handled for the key, the button or the finger, as when the window
    // loses focus while they are down. Without this call they would stay held.
    input.releaseAll();
    frame();
    // Typed text belongs to the frame that received it and is gone in the next.
    EXPECT_EQ(state().typedText, "");
    EXPECT_TRUE(state().getKeyUp(Key::LeftShift));
    EXPECT_TRUE(state().getMouseButtonUp(mouseRight));
    ASSERT_EQ(state().touchCount(), 1);
    EXPECT_EQ(state().touch(0).phase, TouchPhase::Ended);
}

}  // namespace
}  // namespace crown
