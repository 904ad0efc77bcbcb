#pragma once
// Input scripts: timed taps, touches, drags, keys and scene requests played through the input layer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"
#include "platform/math/vec.h"

namespace crown {

enum class ScriptCommandKind {
    TapEntityId,
    TapEntityName,
    TapPoint,
    Touch,
    Drag,
    KeyPress,
    KeyHold,
    KeyRelease,
    Scene
};

struct ScriptCommand {
    double time = 0;  // game seconds
    int line = 0;     // 1-based line in the script, for messages
    ScriptCommandKind kind = ScriptCommandKind::TapPoint;
    std::string text;   // entity id, name pattern, key name or scene name
    Vec2 from;          // tap, touch and drag start, in pixels
    Vec2 to;            // drag end
    float seconds = 0;  // drag duration
    Key key = Key::None;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Commands in the order they run (by time; lines with the same time keep their order in the file).
// On the first bad line returns nothing and fills `error`.
std::optional<std::vector<ScriptCommand>> parseInputScript(std::string_view text, ScriptError& error);

// Scripts larger than this are refused before they are read; a script of many hours of play is far smaller.
constexpr size_t maxInputScriptBytes = 16 * 1024 * 1024;

// Reads and parses a script file; `error` reads "PATH:LINE: reason" (or "PATH: reason" when unreadable, not a
// regular file or too large).
std::optional<std::vector<ScriptCommand>> loadInputScript(const std::string& path, std::string& error);

// `*` matches any run of characters, everything else matches itself.
bool nameMatchesPattern(std::string_view pattern, std::string_view name);

// Plays parsed commands. The mouse is one pointer, so mouse gestures that fall due together run one after the
// other; every touch gets a finger of its own. Entity taps resolve their target when the gesture starts.
class ScriptInput final : public InputSource {
public:
    // `label` names the script in the messages about skipped commands.
    ScriptInput(std::vector<ScriptCommand> commands, std::string label);

    void fill(InputState& state, World& world) override;

    // Every command has run and no gesture or key press is still under way (keys held by `hold` may remain).
    bool finished() const;

private:
    // A tap is a gesture of no duration: it goes down on one frame and up on the next.
    struct Gesture {
        Vec2 from, to;
        float seconds = 0;
        double startedAt = 0;  // unscaled seconds, so a paused game does not freeze a finger mid-drag
        uint64_t startFrame = 0;
        int fingerId = 0;  // touches only
    };

    // Where the gesture is this frame; `done` once its time is up.
    static Vec2 pointAt(const Gesture& gesture, const World& world, bool& done);
    void advanceMouse(InputState& state, World& world);
    void advanceTouches(InputState& state, World& world);
    void releasePressedKeys(InputState& state);
    void dispatch(const ScriptCommand& command, InputState& state, World& world);
    void startNextMouseGesture(InputState& state, World& world);
    void startTouch(InputState& state, World& world, Vec2 from, Vec2 to, float seconds);
    std::optional<Vec2> entityScreenPoint(const ScriptCommand& command, World& world) const;
    void skip(const ScriptCommand& command, const std::string& why) const;
    static int freeFingerId(const InputState& state);

    std::vector<ScriptCommand> commands;
    std::string label;
    size_t nextCommand = 0;
    std::vector<ScriptCommand> mouseQueue;  // due, waiting for the pointer to be free
    std::optional<Gesture> mouse;
    bool mouseReleasedThisFrame = false;
    std::vector<Gesture> touchGestures;
    std::vector<Key> keysToRelease;  // pressed by `key`, released next frame
};

}  // namespace crown
