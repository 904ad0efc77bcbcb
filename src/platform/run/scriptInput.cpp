/*
 * Turns a text script of timed commands into mouse, touch and key input. parseInputScript() reads
 * the lines into commands sorted by time, and ScriptInput plays them, one fill() per frame: it
 * finishes what earlier frames began, dispatches the commands now due, then starts a waiting mouse
 * gesture. Keys and touches act on dispatch, while taps and drags queue for the one mouse.
 * Commands fall due by game time but gestures progress by unscaled time, so a drag can finish
 * while the game clock stands still.
 */
#include "platform/run/scriptInput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <sstream>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/os/regularFile.h"
#include "platform/render/camera.h"

namespace crown {
namespace {

// Frames of 1/60 s add up to a hair less than whole seconds; a command due "now" must not slip a frame.
constexpr double timeEpsilon = 1e-6;

// Also drops a trailing carriage return, so lines ending in CR LF parse like those ending in LF.
// The result points into the caller's text and owns nothing.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits off the first whitespace-separated word; `rest` keeps what follows, trimmed.
std::string_view nextWord(std::string_view& rest) {
    rest = trim(rest);
    // Without a further blank this is npos: the word is then all of `rest`, and the line that sets
    // `rest` must not use npos as a start, for which substr throws.
    size_t end = rest.find_first_of(" \t");
    std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : trim(rest.substr(end));
    return word;
}

std::vector<std::string_view> words(std::string_view rest) {
    std::vector<std::string_view> out;
    while (!trim(rest).empty()) out.push_back(nextWord(rest));
    return out;
}

// from_chars takes no leading plus sign, so one is removed first. The whole text must be used up,
// which rejects "1.5s", and the isfinite test turns away "inf" and "nan", which from_chars
// accepts.
bool parseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    if (text.front() == '+') text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Reads exactly `count` numbers; `what` describes them for the message.
bool parseNumbers(std::string_view rest, size_t count, std::vector<double>& out, std::string_view command,
                  std::string_view what, std::string& message) {
    // Callers index `out` without checking its size, which is valid only after this returned true.
    auto list = words(rest);
    if (list.size() != count) {
        message = std::string(command) + " needs " + std::string(what);
        return false;
    }
    out.clear();
    for (auto w : list) {
        double v = 0;
        if (!parseNumber(w, v)) {
            message = std::string(command) + ": \"" + std::string(w) + "\" is not a number";
            return false;
        }
        out.push_back(v);
    }
    return true;
}

Vec2 point(double x, double y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}

// Fills the kind and arguments of `c` from the words after the time. Failure is signalled through
// `message`, which must be empty on entry; the result only says whether it still is.
bool parseCommand(std::string_view name, std::string_view rest, ScriptCommand& c, std::string& message) {
    std::vector<double> n;
    if (name == "tap") {
        if (rest.starts_with('#')) {
            c.kind = ScriptCommandKind::TapEntityId;
            c.text = std::string(trim(rest.substr(1)));
            if (c.text.empty()) message = "tap # needs an entity id";
        } else if (rest.starts_with("name:")) {
            c.kind = ScriptCommandKind::TapEntityName;
            // 5 is the length of "name:". Blanks inside the pattern are kept, so "tap name: Red
            // Door" looks for "Red Door".
            c.text = std::string(trim(rest.substr(5)));
            if (c.text.empty()) message = "tap name: needs a name pattern";
        } else {
            c.kind = ScriptCommandKind::TapPoint;
            if (parseNumbers(rest, 2, n, name, "#ID, name:PATTERN or a point X Y", message)) c.from = point(n[0], n[1]);
        }
    } else if (name == "touch") {
        c.kind = ScriptCommandKind::Touch;
        if (parseNumbers(rest, 2, n, name, "a point X Y", message)) c.from = point(n[0], n[1]);
    } else if (name == "drag") {
        c.kind = ScriptCommandKind::Drag;
        // Zero seconds is allowed: such a drag starts in one frame and jumps to its end in a later
        // one.
        if (parseNumbers(rest, 5, n, name, "X1 Y1 X2 Y2 SECONDS", message)) {
            c.from = point(n[0], n[1]);
            c.to = point(n[2], n[3]);
            c.seconds = static_cast<float>(n[4]);
            if (n[4] < 0) message = "drag: the duration cannot be negative";
        }
    } else if (name == "key" || name == "hold" || name == "release") {
        c.kind = name == "key"    ? ScriptCommandKind::KeyPress
                 : name == "hold" ? ScriptCommandKind::KeyHold
                                  : ScriptCommandKind::KeyRelease;
        auto list = words(rest);
        if (list.size() != 1) {
            message = std::string(name) + " needs one key name";
        } else {
            c.text = std::string(list[0]);
            c.key = keyFromName(list[0]);
            if (c.key == Key::None) message = "unknown key \"" + c.text + "\"";
        }
    } else if (name == "scene") {
        c.kind = ScriptCommandKind::Scene;
        c.text = std::string(rest);
        if (c.text.empty()) message = "scene needs a scene name";
    } else {
        message = "unknown command \"" + std::string(name) + "\" (tap, touch, drag, key, hold, release, scene)";
    }
    return message.empty();
}

// Default stream formatting drops trailing zeros: 1.5 prints as "1.5", where std::to_string would
// give "1.500000".
std::string shortNumber(double t) {
    std::ostringstream out;
    out << t;
    return out.str();
}

}  // namespace

// Stops at the first bad line and returns nullopt with its number. A text with only blank lines
// and comments is valid and gives an empty list.
std::optional<std::vector<ScriptCommand>> parseInputScript(std::string_view text, ScriptError& error) {
    std::vector<ScriptCommand> commands;
    int lineNumber = 0;
    // Some editors start UTF-8 files with a byte order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so that messages name the line as an
        // editor shows it.
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;

        ScriptCommand c;
        c.line = lineNumber;
        std::string_view rest = line;
        // For "2.5 drag 0 0 100 50 1" the time word is "2.5", the name is "drag" and `rest` keeps
        // the five numbers.
        std::string_view timeWord = nextWord(rest);
        std::string_view name = nextWord(rest);
        std::string message;
        if (!parseNumber(timeWord, c.time) || c.time < 0)
            // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string here.
            message.append("\"").append(timeWord).append(
                "\" is not a time: each line starts with game seconds (0 or more)");
        else if (name.empty())
            message = "a command must follow the time";
        else
            parseCommand(name, rest, c, message);
        if (!message.empty()) {
            error = {lineNumber, message};
            return std::nullopt;
        }
        commands.push_back(std::move(c));
    }
    // Playing relies on this order, as fill() looks only at the next command. The sort is stable,
    // so a hold and a release written for the same second keep their order in the file.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
    return commands;
}

std::optional<std::vector<ScriptCommand>> loadInputScript(const std::string& path, std::string& error) {
    std::string text;
    FileReadResult read = readRegularFile(path, maxInputScriptBytes, text);
    if (read.failure == FileReadFailure::missing) {
        error = path + ": cannot open the input script";
        return std::nullopt;
    }
    if (!read) {
        error = path + ": " + read.problem;
        return std::nullopt;
    }
    ScriptError parseError;
    auto commands = parseInputScript(text, parseError);
    if (!commands) error = path + ":" + std::to_string(parseError.line) + ": " + parseError.message;
    return commands;
}

// Matches the whole name, case included, with * standing for any run of characters, even none.
// Only the last star needs remembering. With "*ab" and "aab" the first "a" matches, "b" then fails
// on the second "a", so the star swallows one character and "ab" matches from there.
bool nameMatchesPattern(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0;
    size_t starAt = std::string_view::npos, matchedUpTo = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            matchedUpTo = n;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            // Let the last star swallow one more character and retry from there.
            p = starAt + 1;
            n = ++matchedUpTo;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// ---- Playing a script -----------------------------------------------------------------------------------

ScriptInput::ScriptInput(std::vector<ScriptCommand> list, std::string scriptLabel)
    : commands(std::move(list)), label(std::move(scriptLabel)) {}

// RunInput stops calling fill() once this is true, so gestures must have ended and pressed keys
// must be released first. A key left down by a hold command does not keep the script unfinished.
bool ScriptInput::finished() const {
    return nextCommand == commands.size() && mouseQueue.empty() && !mouse && touchGestures.empty() &&
           keysToRelease.empty();
}

void ScriptInput::fill(InputState& state, World& world) {
    mouseReleasedThisFrame = false;
    // Must come before dispatch(), which adds to keysToRelease: a key pressed in this frame then
    // stays held until the next fill() instead of going down and up at once.
    releasePressedKeys(state);
    advanceMouse(state, world);
    advanceTouches(state, world);
    // Several commands can fall due together: with frames of 1/60 s, those at 1.001 and 1.010 both
    // play in the frame at about 1.017.
    while (nextCommand < commands.size() && commands[nextCommand].time <= world.time.time + timeEpsilon)
        dispatch(commands[nextCommand++], state, world);
    startNextMouseGesture(state, world);
}

// Moves in a straight line by elapsed unscaled time: a 2 s drag from x = 0 to x = 100 is at 25
// after 0.5 s. When done it returns g.to itself, so rounding cannot leave the pointer short. A
// gesture of 0 s is done at once.
Vec2 ScriptInput::pointAt(const Gesture& g, const World& world, bool& done) {
    double progress = g.seconds > 0 ? (world.time.unscaledTime - g.startedAt) / g.seconds : 1.0;
    done = progress + timeEpsilon >= 1.0;
    if (done) return g.to;
    return g.from + (g.to - g.from) * static_cast<float>(std::max(0.0, progress));
}

void ScriptInput::releasePressedKeys(InputState& state) {
    for (Key k : keysToRelease) {
        auto bit = static_cast<size_t>(k);
        // Live input writes to the same state and may have released the key already; no second
        // release is signalled then.
        if (!state.keysHeld[bit]) continue;
        state.keysHeld.reset(bit);
        state.keysUp.set(bit);
    }
    keysToRelease.clear();
}

void ScriptInput::advanceMouse(InputState& state, World& world) {
    // The frame that pressed the button must not release it too, so even a tap waits for the frame
    // count to move on.
    if (!mouse || world.time.frameCount <= mouse->startFrame) return;
    bool done = false;
    state.mousePosition = pointAt(*mouse, world, done);
    if (!done) return;
    state.mouseUp[mouseLeft] = true;
    state.mouseHeld[mouseLeft] = false;
    mouse.reset();
    // Keeps startNextMouseGesture() from pressing again in this frame, which would show the game a
    // release and a press at once.
    mouseReleasedThisFrame = true;
}

void ScriptInput::advanceTouches(InputState& state, World& world) {
    // The predicate does the work as well as the test: it moves each finger and returns true for
    // gestures that are over. Fingers are looked up by id, since other input may have changed the
    // touch list since the last frame.
    std::erase_if(touchGestures, [&](const Gesture& g) {
        if (world.time.frameCount <= g.startFrame) return false;
        auto touch = std::find_if(state.touches.begin(), state.touches.end(),
                                  [&](const Touch& t) { return t.fingerId == g.fingerId; });
        if (touch == state.touches.end()) return true;  // someone else cancelled the finger
        bool done = false;
        Vec2 now = pointAt(g, world, done);
        // Taken before the position is overwritten, as it is the move since the previous position.
        touch->deltaPosition = now - touch->position;
        touch->position = now;
        if (done)
            touch->phase = TouchPhase::Ended;
        else if (touch->deltaPosition != Vec2{})
            touch->phase = TouchPhase::Moved;
        return done;
    });
}

void ScriptInput::dispatch(const ScriptCommand& c, InputState& state, World& world) {
    auto bit = static_cast<size_t>(c.key);
    switch (c.kind) {
        case ScriptCommandKind::TapEntityId:
        case ScriptCommandKind::TapEntityName:
        case ScriptCommandKind::TapPoint:
        case ScriptCommandKind::Drag:
            // The entity of a tap is looked up only when its turn comes, so the tap lands where
            // the entity is then.
            mouseQueue.push_back(c);
            break;
        case ScriptCommandKind::Touch:
            startTouch(state, world, c.from, c.from, 0);
            break;
        case ScriptCommandKind::KeyPress:
            // Going on would signal a second press and later release a key that something else is
            // holding.
            if (state.keysHeld[bit]) {
                skip(c, "key " + c.text + " is already held");
                break;
            }
            state.keysDown.set(bit);
            state.keysHeld.set(bit);
            // This is what sets key apart from hold: the next fill() lets the key go.
            keysToRelease.push_back(c.key);
            break;
        case ScriptCommandKind::KeyHold:
            if (state.keysHeld[bit]) break;
            state.keysDown.set(bit);
            state.keysHeld.set(bit);
            break;
        case ScriptCommandKind::KeyRelease:
            if (!state.keysHeld[bit]) {
                skip(c, "key " + c.text + " is not held");
                break;
            }
            state.keysHeld.reset(bit);
            state.keysUp.set(bit);
            // Matters when key, release and hold of one key fall due in the same frame: a leftover
            // entry would let go of the held key on the next fill().
            std::erase(keysToRelease, c.key);
            break;
        case ScriptCommandKind::Scene:
            world.loadScene(c.text);
            break;
    }
}

void ScriptInput::startNextMouseGesture(InputState& state, World& world) {
    // Loops because a tap without a usable target is dropped and the next gesture gets its chance
    // in the same frame. Starting one sets `mouse`, which ends the loop.
    while (!mouse && !mouseReleasedThisFrame && !mouseQueue.empty()) {
        ScriptCommand c = std::move(mouseQueue.front());
        mouseQueue.erase(mouseQueue.begin());
        Gesture g;
        if (c.kind == ScriptCommandKind::TapEntityId || c.kind == ScriptCommandKind::TapEntityName) {
            auto target = entityScreenPoint(c, world);
            if (!target) continue;
            g.from = g.to = *target;
        } else {
            g.from = c.from;
            g.to = c.kind == ScriptCommandKind::Drag ? c.to : c.from;
            g.seconds = c.seconds;
        }
        g.startedAt = world.time.unscaledTime;
        g.startFrame = world.time.frameCount;
        mouse = g;
        state.mousePosition = g.from;
        state.mouseDown[mouseLeft] = true;
        state.mouseHeld[mouseLeft] = true;
        // A drag is also played as a finger along the same path; a tap uses the mouse alone.
        if (c.kind == ScriptCommandKind::Drag) startTouch(state, world, g.from, g.to, g.seconds);
    }
}

void ScriptInput::startTouch(InputState& state, World& world, Vec2 from, Vec2 to, float seconds) {
    Gesture g;
    g.from = from;
    g.to = to;
    g.seconds = seconds;
    g.startedAt = world.time.unscaledTime;
    // advanceTouches() leaves the finger alone until the frame count passes this value, so Began
    // is not overwritten in the frame that set it.
    g.startFrame = world.time.frameCount;
    g.fingerId = freeFingerId(state);
    Touch t;
    t.fingerId = g.fingerId;
    t.position = from;
    t.phase = TouchPhase::Began;
    state.touches.push_back(t);
    touchGestures.push_back(g);
}

// Gives the lowest id that no touch in the state uses, live fingers included: with 0 and 2 taken
// it returns 1.
int ScriptInput::freeFingerId(const InputState& state) {
    for (int id = 0;; ++id)
        if (std::none_of(state.touches.begin(), state.touches.end(), [&](const Touch& t) { return t.fingerId == id; }))
            return id;
}

// Finds the target of a tap and projects its position to the screen. Each failure prints its own
// reason through skip() and gives nullopt, on which the caller drops the tap.
std::optional<Vec2> ScriptInput::entityScreenPoint(const ScriptCommand& c, World& world) const {
    Entity* target = nullptr;
    std::string what;
    if (c.kind == ScriptCommandKind::TapEntityId) {
        what = "entity #" + c.text;
        target = world.findByFileId(c.text);
        if (target && !target->activeInHierarchy()) {
            skip(c, what + " is not active");
            return std::nullopt;
        }
    } else {
        what = "entity named \"" + c.text + "\"";
        // Inactive and destroyed entities are passed over, and of several matches the first in the
        // world's order wins.
        for (auto& e : world.allEntities()) {
            if (!e->isDestroyed() && e->activeInHierarchy() && nameMatchesPattern(c.text, e->name())) {
                target = e.get();
                break;
            }
        }
    }
    if (!target) {
        skip(c, "no active " + what + " in scene \"" + world.activeSceneName() + "\"");
        return std::nullopt;
    }
    Camera* camera = world.mainCamera();
    if (!camera) {
        skip(c, "no camera to see " + what + " through");
        return std::nullopt;
    }
    Vec3 p = camera->worldToScreenPoint(target->position());
    // Depth is tested before x and y, since a point behind the camera can still project inside the
    // screen.
    if (p.z <= 0) {
        skip(c, what + " is behind the camera");
        return std::nullopt;
    }
    // The edges count as on screen: with a width of 800, x = 800 passes.
    if (p.x < 0 || p.y < 0 || p.x > static_cast<float>(world.screen.width) ||
        p.y > static_cast<float>(world.screen.height)) {
        skip(c, what + " is off screen at (" + shortNumber(p.x) + ", " + shortNumber(p.y) + ")");
        return std::nullopt;
    }
    return Vec2{p.x, p.y};
}

void ScriptInput::skip(const ScriptCommand& c, const std::string& why) const {
    std::cerr << label << ":" << c.line << ": at " << shortNumber(c.time) << " s " << why << "; command skipped\n";
}

}  // namespace crown
