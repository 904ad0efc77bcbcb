#pragma once
// A player for the battle ground, used by headless runs (--bot), tests and benchmarks. It plays only through the
// input snapshot, as a person would: on the level selection it taps the button of the level it wants; in a level
// it buys the strongest unit it can afford in the level's shop, if the level has one, presses the start button, taps
// unit buttons and the ground (or drags a button onto the field), draws selection rectangles, gives move orders with
// the right button, drops the bomb where enemies gather, and on the victory panel leaves for the level selection.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"
#include "platform/math/vec.h"

namespace crown {

class Entity;
class World;

// The bot's hand: gestures queued by the mind and played into the input snapshot one frame at a time. A tap is
// the button down one frame and up the next; a drag goes down, moves in even steps and comes up at its end.
class BotHand {
public:
    enum class Pointer { mouse, touch };

    void tap(Vec2 at, Pointer pointer = Pointer::mouse);
    void rightClick(Vec2 at);
    void drag(Vec2 from, Vec2 to, int moveFrames, Pointer pointer = Pointer::mouse);
    void pressKey(Key key);
    // Frames with the hand off every control.
    void wait(int frames);

    bool busy() const { return !gestures.empty() || down; }
    // Plays this frame's part of the queue into `state`.
    void fill(InputState& state);

private:
    enum class Kind { tap, rightClick, drag, key, wait };
    struct Gesture {
        Kind kind = Kind::wait;
        Pointer pointer = Pointer::mouse;
        Vec2 from, to;
        int frames = 0;
        Key key = Key::None;
    };
    void start(InputState& state, const Gesture& g);
    void release(InputState& state);

    std::deque<Gesture> gestures;
    // The gesture under way: its button is down, or it moves, or it waits.
    std::optional<Gesture> current;
    bool down = false;
    int frame = 0;
};

// Where to tap an interface widget: the middle of its rect on the screen when the interface's hit test there
// finds the widget (or something inside it) and nothing over it. Null otherwise (also off a screen canvas).
std::optional<Vec2> tapPointOfWidget(World& world, const Entity& widget);
// Where to tap a thing of the 3D scene: its position projected by the main camera, when that lies on the screen,
// no widget covers it, and the tap ray from there hits the thing (or a child of it) first. Null otherwise.
std::optional<Vec2> tapPointOfThing(World& world, const Entity& thing);
// A screen point whose tap ray hits the ground (tagged "Battle ground") near `ground` and no widget lies over
// it; the point projected first, then points around it on the screen.
std::optional<Vec2> tapPointOfGround(World& world, Vec3 ground);

class BattlegroundBot final : public InputSource {
public:
    struct Counts {
        int64_t taps = 0;
        int64_t drags = 0;
        int64_t keys = 0;
        int64_t deployTaps = 0;
        int64_t unitsDeployed = 0;
        std::map<std::string, int64_t> deployedByKind;  // by the soldier's template
        int64_t goldSpent = 0;
        int64_t bombs = 0;
        int64_t rectangles = 0;
        int64_t moveOrders = 0;
        int64_t selectionToggles = 0;
        // Units unlocked in the level's shop before the match, by the names the shop shows.
        std::vector<std::string> unitsBought;
    };

    explicit BattlegroundBot(World& world);
    ~BattlegroundBot() override;
    BattlegroundBot(const BattlegroundBot&) = delete;
    BattlegroundBot& operator=(const BattlegroundBot&) = delete;

    void fill(InputState& state, World& world) override;
    const Counts& counts() const;
    // "victory", "gameOver" or "undecided" on a level; "undecided" elsewhere.
    std::string_view matchResult() const;

    // Tracing of the bot's decisions to stderr; off unless CROWNMARCH_BOT_TRACE is set to a non-empty value.
    void setTrace(bool on);
    // A passive player presses start and nothing more until the match is decided.
    void setPassive(bool on);

    class Mind;

private:
    std::unique_ptr<Mind> mind;
};

// True on a battle-ground level (an entity "Manager" with the match manager on it) and on "levelselect".
bool isBattlegroundScene(World& world);

// Registers the bot "battleground" with the headless runner's bots, and its report section "battlegroundBot".
// CROWNMARCH_BOT_PASSIVE=1 makes it a passive player (it presses start and nothing else), and
// CROWNMARCH_BOT_LEVELS=N makes it stay on the level selection after N levels.
void registerBattlegroundBot();

}  // namespace crown
