/*
 * Turns SDL events into queued records in the engine's own pixels and keys, then replays them into
 * a frame's InputState. handle only translates and appends; fill applies from the front until
 * apply refuses an event, and that one and those behind it wait, in order, for the next fill. The
 * finger table, held buttons, held keys and last mouse position outlive the frame, so that later
 * events and releaseAll know what is still down.
 */
#include "platform/backend/sdl/sdlInput.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace crown {
namespace {

int buttonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return mouseLeft;
        case SDL_BUTTON_RIGHT:
            return mouseRight;
        case SDL_BUTTON_MIDDLE:
            return mouseMiddle;
        default:
            return -1;
    }
}

// Scales window points to pixels and turns y upside down: with an 800 by 600 window drawn at 1600
// by 1200, the point (100, 50) becomes (200, 1100). A window size of zero counts as one, so
// nothing is divided by zero.
Vec2 fromWindowPoint(float x, float y, const PointerSpace& s) {
    float sx = static_cast<float>(s.pixelWidth) / static_cast<float>(std::max(1, s.windowWidth));
    float sy = static_cast<float>(s.pixelHeight) / static_cast<float>(std::max(1, s.windowHeight));
    return {x * sx, static_cast<float>(s.pixelHeight) - y * sy};
}

// SDL gives touches as fractions of the window from its top left: (0.25, 0.25) on 1600 by 1200
// pixels becomes (400, 900).
Vec2 fromTouchPoint(float x, float y, const PointerSpace& s) {
    return {x * static_cast<float>(s.pixelWidth), (1 - y) * static_cast<float>(s.pixelHeight)};
}

}  // namespace

// Scancodes name the key's place on the keyboard, not the letter printed there. The three ranges
// need the matching Key values to be consecutive and in SDL's order; 0 stands apart because SDL
// puts it after 9. A key without a match gives None, which handle drops.
Key keyFromScancode(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (scancode - SDL_SCANCODE_A));
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (scancode - SDL_SCANCODE_1));
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (scancode - SDL_SCANCODE_F1));
    switch (scancode) {
        case SDL_SCANCODE_0:
            return Key::Num0;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK:
            return Key::Escape;  // a phone's back button is the game's back key
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return Key::Return;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_DELETE:
            return Key::Delete;
        case SDL_SCANCODE_LEFT:
            return Key::Left;
        case SDL_SCANCODE_RIGHT:
            return Key::Right;
        case SDL_SCANCODE_UP:
            return Key::Up;
        case SDL_SCANCODE_DOWN:
            return Key::Down;
        case SDL_SCANCODE_LSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return Key::RightShift;
        case SDL_SCANCODE_LCTRL:
            return Key::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return Key::RightControl;
        case SDL_SCANCODE_LALT:
            return Key::LeftAlt;
        case SDL_SCANCODE_RALT:
            return Key::RightAlt;
        default:
            return Key::None;
    }
}

void SdlInput::handle(const SDL_Event& event, const PointerSpace& space) {
    switch (event.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            Kind kind = event.type == SDL_FINGERDOWN ? Kind::FingerDown
                        : event.type == SDL_FINGERUP ? Kind::FingerUp
                                                     : Kind::FingerMove;
            queue.push_back(
                {kind, event.tfinger.fingerId, fromTouchPoint(event.tfinger.x, event.tfinger.y, space), {}});
            break;
        }
        case SDL_MOUSEMOTION:
            queue.push_back(
                {Kind::Move,
                 0,
                 fromWindowPoint(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), space),
                 {},
                 event.motion.which == SDL_TOUCH_MOUSEID});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = buttonIndex(event.button.button);
            // Buttons other than the three known ones have no slot in heldButtons, so they are
            // dropped before their index is used.
            if (b < 0) break;
            queue.push_back(
                {event.type == SDL_MOUSEBUTTONDOWN ? Kind::ButtonDown : Kind::ButtonUp,
                 b,
                 fromWindowPoint(static_cast<float>(event.button.x), static_cast<float>(event.button.y), space),
                 {},
                 event.button.which == SDL_TOUCH_MOUSEID});
            break;
        }
        case SDL_MOUSEWHEEL:
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
            // The scroll amounts travel in the position field, and apply adds them to the scroll
            // delta as they are.
            queue.push_back({Kind::Wheel, 0, {event.wheel.preciseX, event.wheel.preciseY}, {}});
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (event.key.repeat) break;
            Key k = keyFromScancode(event.key.keysym.scancode);
            if (k == Key::None) break;
            queue.push_back({event.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp, static_cast<int64_t>(k), {}, {}});
            break;
        }
        case SDL_TEXTINPUT:
            queue.push_back({Kind::Text, 0, {}, event.text.text});
            break;
        default:
            break;
    }
}

// Only queues the releases, behind whatever is already waiting, so they obey the same one-frame
// rule as real ones. The held lists are cleared when apply takes these events, not here.
void SdlInput::releaseAll() {
    // The zero position tells apply that no place is known, and the touch then ends where it last
    // was.
    for (auto& [sdlId, id] : fingers) queue.push_back({Kind::FingerUp, sdlId, {}, {}});
    for (int b = 0; b < 3; ++b)
        if (heldButtons[b]) queue.push_back({Kind::ButtonUp, b, lastMouse, {}});
    for (Key k : heldKeys) queue.push_back({Kind::KeyUp, static_cast<int64_t>(k), {}, {}});
}

// Finds the game's number for an SDL finger, or -1 when it is unknown and add is false. With add,
// a new finger gets the first gap: when 0 and 2 are in use, it gets 1.
int SdlInput::fingerFor(int64_t sdlFinger, bool add) {
    for (auto& [sdlId, id] : fingers)
        if (sdlId == sdlFinger) return id;
    if (!add) return -1;
    // Like a phone, the game numbers fingers from 0 and reuses the lowest free number.
    int id = 0;
    while (std::any_of(fingers.begin(), fingers.end(), [&](auto& f) { return f.second == id; })) ++id;
    fingers.emplace_back(sdlFinger, id);
    return id;
}

void SdlInput::forgetFinger(int64_t sdlFinger) {
    std::erase_if(fingers, [&](auto& f) { return f.first == sdlFinger; });
}

// True means the event is finished with, applied or ignored; false keeps it at the front of the
// queue. For a tap that arrives whole in one frame, the down adds a touch in Began, the up sees
// Began and returns false, and the next frame's fill ends the touch.
bool SdlInput::apply(const Event& e, InputState& state) {
    if (e.fromFinger && !state.touchScreen) return true;  // a desktop reads the finger itself, not SDL's copy
    // The finger goes first: if it has to wait, the mouse state must stay untouched too, so that
    // both change in the same frame.
    if (!e.fromFinger && state.touchScreen && !applyMouseFinger(e, state)) return false;
    auto touchOf = [&](int id) -> Touch* {
        for (Touch& t : state.touches)
            if (t.fingerId == id) return &t;
        return nullptr;
    };
    switch (e.kind) {
        case Kind::FingerDown: {
            int known = fingerFor(e.id, false);
            if (known >= 0) return true;  // a second down for a finger already down
            int id = fingerFor(e.id, true);
            // The number may belong to a touch that ended this frame; the new one starts next frame.
            if (touchOf(id)) {
                // Without this the retry next frame would find the finger already known and drop
                // its down as a repeat.
                forgetFinger(e.id);
                return false;
            }
            state.touches.push_back({id, e.position, {}, TouchPhase::Began});
            return true;
        }
        case Kind::FingerMove: {
            Touch* t = touchOf(fingerFor(e.id, false));
            if (!t || t->phase == TouchPhase::Ended) return true;
            // Several moves in one frame add up: from 10 to 14 and then to 19 gives a delta of 9.
            t->deltaPosition = t->deltaPosition + (e.position - t->position);
            t->position = e.position;
            // A touch still in Began keeps that phase when it moves, so the game does not miss its
            // start.
            if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
            return true;
        }
        case Kind::FingerUp: {
            int id = fingerFor(e.id, false);
            Touch* t = touchOf(id);
            if (t && t->phase == TouchPhase::Began) return false;
            if (t) {
                if (e.position.x != 0 || e.position.y != 0) {
                    t->deltaPosition = t->deltaPosition + (e.position - t->position);
                    t->position = e.position;
                }
                t->phase = TouchPhase::Ended;
            }
            // The number is free at once, though the ended touch is still listed in this frame;
            // that is why a new finger checks the list before it uses its number.
            forgetFinger(e.id);
            return true;
        }
        case Kind::ButtonDown: {
            auto b = static_cast<size_t>(e.id);
            if (state.mouseUp[b]) return false;
            state.mousePosition = lastMouse = e.position;
            state.mouseDown[b] = state.mouseHeld[b] = heldButtons[b] = true;
            return true;
        }
        case Kind::ButtonUp: {
            auto b = static_cast<size_t>(e.id);
            if (state.mouseDown[b]) return false;
            // A release whose press was not applied is ignored, so the game sees no "up" without a
            // "down".
            if (!state.mouseHeld[b]) return true;
            state.mousePosition = lastMouse = e.position;
            state.mouseUp[b] = true;
            state.mouseHeld[b] = heldButtons[b] = false;
            return true;
        }
        case Kind::Move:
            state.mousePosition = lastMouse = e.position;
            return true;
        case Kind::Wheel:
            state.mouseScrollDelta = state.mouseScrollDelta + e.position;
            return true;
        case Kind::KeyDown: {
            auto k = static_cast<size_t>(e.id);
            if (state.keysUp[k]) return false;
            if (state.keysHeld[k]) return true;
            state.keysDown[k] = state.keysHeld[k] = true;
            heldKeys.push_back(static_cast<Key>(e.id));
            return true;
        }
        case Kind::KeyUp: {
            auto k = static_cast<size_t>(e.id);
            if (state.keysDown[k]) return false;
            if (!state.keysHeld[k]) return true;
            state.keysUp[k] = true;
            state.keysHeld[k] = false;
            std::erase(heldKeys, static_cast<Key>(e.id));
            return true;
        }
        case Kind::Text:
            state.typedText += e.text;
            return true;
    }
    return true;
}

// On a touch screen the mouse's left button is a finger too, with a finger number of its own, as a phone's
// first finger is also the mouse. False when the event must wait for the next frame.
bool SdlInput::applyMouseFinger(const Event& e, InputState& state) {
    const bool left = e.id == mouseLeft;
    switch (e.kind) {
        case Kind::ButtonDown:
            // When the button event itself is about to be refused, the finger must not go ahead of
            // it, or the retry would apply the finger a second time. The release below takes the
            // same care.
            if (!left || state.mouseUp[mouseLeft]) return true;
            return apply({Kind::FingerDown, mouseFinger, e.position, {}, false}, state);
        case Kind::ButtonUp:
            if (!left || state.mouseDown[mouseLeft] || !state.mouseHeld[mouseLeft]) return true;
            return apply({Kind::FingerUp, mouseFinger, e.position, {}, false}, state);
        case Kind::Move:
            // The mouse moves the finger only while the left button is held; otherwise there is no
            // touch to move.
            if (!heldButtons[mouseLeft]) return true;
            return apply({Kind::FingerMove, mouseFinger, e.position, {}, false}, state);
        // The finger events passed to apply above come back through here and end at this case, so
        // the two methods call each other only one level deep.
        default:
            return true;
    }
}

// Stops at the first refusal instead of skipping it, so the order of events holds: with a key's
// down, its up and a text queued, the first fill takes the down, and the up and the text stay for
// the next.
void SdlInput::fill(InputState& state, World&) {
    size_t applied = 0;
    while (applied < queue.size() && apply(queue[applied], state)) ++applied;
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(applied));
}

}  // namespace crown
