#pragma once
// Window input for the engine's per-frame snapshot: SDL finger, mouse, key and text events are queued as they
// arrive and applied at the start of the next frame. A press and its release never land in the same frame:
// the release waits one frame, so a quick tap still shows "began" and then "ended", as the game reads it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/input.h"

union SDL_Event;

namespace crown {

// Window points versus drawable pixels, to turn SDL's top-left points into the engine's bottom-left pixels.
struct PointerSpace {
    int windowWidth = 1, windowHeight = 1;
    int pixelWidth = 1, pixelHeight = 1;
};

Key keyFromScancode(int scancode);

class SdlInput final : public InputSource {
public:
    // Queues what the event means for the game; window events (quit, resize) are not input and are ignored.
    void handle(const SDL_Event& event, const PointerSpace& space);
    void fill(InputState& state, World& world) override;
    // Releases every held key, button and finger (the window lost focus).
    void releaseAll();
    size_t pending() const { return queue.size(); }

private:
    enum class Kind : uint8_t {
        FingerDown,
        FingerMove,
        FingerUp,
        ButtonDown,
        ButtonUp,
        Move,
        Wheel,
        KeyDown,
        KeyUp,
        Text
    };
    struct Event {
        Kind kind;
        int64_t id = 0;  // SDL finger id, mouse button or key
        Vec2 position;
        std::string text;
        bool fromFinger = false;  // a mouse event SDL made from a touch
    };
    // Stands for the mouse among SDL's finger ids on a touch screen.
    static constexpr int64_t mouseFinger = INT64_MIN;
    // False when the event would undo something this frame already shows; it then waits for the next frame.
    bool apply(const Event& e, InputState& state);
    bool applyMouseFinger(const Event& e, InputState& state);
    int fingerFor(int64_t sdlFinger, bool add);
    void forgetFinger(int64_t sdlFinger);

    std::vector<Event> queue;
    std::vector<std::pair<int64_t, int>> fingers;  // SDL finger id -> the game's finger id
    std::vector<Key> heldKeys;
    bool heldButtons[3] = {false, false, false};
    Vec2 lastMouse;
};

}  // namespace crown
