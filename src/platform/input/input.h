#pragma once
// The per-frame input snapshot the game reads: touches, mouse, keys and whether the pointer is over the interface.
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vec.h"

namespace crown {

enum class Key : uint16_t {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Space,
    Escape,
    Return,
    Tab,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

// "Space", "Escape", "W", "Alpha1"... ; Key::None when unknown.
Key keyFromName(std::string_view name);
const char* keyName(Key key);

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;  // pixels, origin bottom left, y up
    Vec2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

enum MouseButton : int { mouseLeft = 0, mouseRight = 1, mouseMiddle = 2 };

struct InputState {
    std::vector<Touch> touches;
    Vec2 mousePosition;
    Vec2 mouseScrollDelta;
    bool mouseDown[3] = {false, false, false};  // went down this frame
    bool mouseUp[3] = {false, false, false};    // released this frame
    bool mouseHeld[3] = {false, false, false};
    std::bitset<static_cast<size_t>(Key::Count)> keysDown, keysHeld, keysUp;
    bool pointerOverInterface = false;
    std::string typedText;  // text typed this frame, for input fields
    // The player plays with fingers (a phone, or a desktop run with --touch): the game offers its phone
    // controls, and the window turns the mouse's left button into one finger. Kept from frame to frame.
    bool touchScreen = false;

    int touchCount() const { return static_cast<int>(touches.size()); }
    const Touch& touch(int i) const { return touches[static_cast<size_t>(i)]; }
    bool getMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseDown[b]; }
    bool getMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseUp[b]; }
    bool getMouseButton(int b) const { return b >= 0 && b < 3 && mouseHeld[b]; }
    bool getKeyDown(Key k) const { return keysDown[static_cast<size_t>(k)]; }
    bool getKey(Key k) const { return keysHeld[static_cast<size_t>(k)]; }
    bool getKeyUp(Key k) const { return keysUp[static_cast<size_t>(k)]; }

    // Clears the edges (went down, released, typed) and ended touches, keeping what is held.
    void beginNextFrame();
};

class World;

// Where a frame's input comes from: the window, a script or a bot.
class InputSource {
public:
    virtual ~InputSource() = default;
    // Called once at the start of every frame, after the edges of the last frame were cleared.
    virtual void fill(InputState& state, World& world) = 0;
};

}  // namespace crown
