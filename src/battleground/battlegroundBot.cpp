#include "battleground/battlegroundBot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "battleground/Castle.h"
#include "battleground/Character.h"
#include "battleground/CharacterManager.h"
#include "battleground/Manager.h"
#include "battleground/Mobile.h"
#include "battleground/Shop.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/input/tapFinder.h"
#include "platform/physics/physics.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/camera.h"
#include "platform/run/bots.h"
#include "platform/run/runReport.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiSystem.h"

namespace crown {

// ---- The hand ------------------------------------------------------------------------------------------

void BotHand::tap(Vec2 at, Pointer pointer) {
    gestures.push_back({Kind::tap, pointer, at, at, 0, Key::None});
}

void BotHand::rightClick(Vec2 at) {
    gestures.push_back({Kind::rightClick, Pointer::mouse, at, at, 0, Key::None});
}

void BotHand::drag(Vec2 from, Vec2 to, int moveFrames, Pointer pointer) {
    gestures.push_back({Kind::drag, pointer, from, to, std::max(1, moveFrames), Key::None});
}

void BotHand::pressKey(Key key) {
    gestures.push_back({Kind::key, Pointer::mouse, {}, {}, 0, key});
}

void BotHand::wait(int frames) {
    if (frames > 0) gestures.push_back({Kind::wait, Pointer::mouse, {}, {}, frames, Key::None});
}

namespace {

constexpr int fingerId = 0;

void setTouch(InputState& state, Vec2 at, Vec2 delta, TouchPhase phase) {
    state.touches.clear();
    state.touches.push_back({fingerId, at, delta, phase});
}

}  // namespace

void BotHand::start(InputState& state, const Gesture& g) {
    current = g;
    frame = 0;
    switch (g.kind) {
        case Kind::tap:
        case Kind::drag: {
            const int button = mouseLeft;
            state.mousePosition = g.from;
            state.mouseDown[button] = true;
            state.mouseHeld[button] = true;
            if (g.pointer == Pointer::touch) setTouch(state, g.from, {}, TouchPhase::Began);
            down = true;
            break;
        }
        case Kind::rightClick:
            state.mousePosition = g.from;
            state.mouseDown[mouseRight] = true;
            state.mouseHeld[mouseRight] = true;
            down = true;
            break;
        case Kind::key:
            state.keysDown.set(static_cast<size_t>(g.key));
            state.keysHeld.set(static_cast<size_t>(g.key));
            down = true;
            break;
        case Kind::wait:
            // This frame is the first of the wait.
            frame = g.frames - 1;
            if (frame <= 0) current.reset();
            break;
    }
}

void BotHand::release(InputState& state) {
    const Gesture& g = *current;
    switch (g.kind) {
        case Kind::tap:
        case Kind::drag:
            state.mousePosition = g.to;
            state.mouseUp[mouseLeft] = true;
            state.mouseHeld[mouseLeft] = false;
            if (g.pointer == Pointer::touch) setTouch(state, g.to, {}, TouchPhase::Ended);
            break;
        case Kind::rightClick:
            state.mouseUp[mouseRight] = true;
            state.mouseHeld[mouseRight] = false;
            break;
        case Kind::key:
            state.keysUp.set(static_cast<size_t>(g.key));
            state.keysHeld.reset(static_cast<size_t>(g.key));
            break;
        case Kind::wait:
            break;
    }
    down = false;
    current.reset();
}

void BotHand::fill(InputState& state) {
    if (current) {
        Gesture& g = *current;
        if (g.kind == Kind::wait) {
            if (--frame <= 0) current.reset();
            return;
        }
        // A drag moves for its frames and then holds still at its end one frame, so that whatever follows the
        // pointer sees it there with the button held, before it comes up.
        if (g.kind == Kind::drag && frame <= g.frames) {
            ++frame;
            const float t = std::min(1.0f, static_cast<float>(frame) / static_cast<float>(g.frames));
            const Vec2 previous = state.mousePosition;
            state.mousePosition = g.from + (g.to - g.from) * t;
            if (g.pointer == Pointer::touch)
                setTouch(state, state.mousePosition, state.mousePosition - previous,
                         frame > g.frames ? TouchPhase::Stationary : TouchPhase::Moved);
            return;
        }
        release(state);
        return;
    }
    if (gestures.empty()) return;
    Gesture next = gestures.front();
    gestures.pop_front();
    start(state, next);
}

// ---- Where things are on the screen ----------------------------------------------------------------------

namespace {

bool onScreen(const World& world, Vec2 p) {
    return p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(world.screen.width) &&
           p.y <= static_cast<float>(world.screen.height);
}

bool isSelfOrBelow(const Entity* e, const Entity& root) {
    for (; e; e = e->parent())
        if (e == &root) return true;
    return false;
}

}  // namespace

std::optional<Vec2> tapPointOfWidget(World& world, const Entity& widget) {
    if (!widget.activeInHierarchy()) return std::nullopt;
    const UiRect* rect = widget.get<UiRect>();
    ScreenRect r = rect ? rect->screenRect() : world.ui().screenRectOf(widget);
    if (r.empty()) return std::nullopt;
    // The middle first, then points towards the corners: a label or an icon may lie over part of it.
    constexpr float insets[][2] = {{0.5f, 0.5f}, {0.3f, 0.5f}, {0.7f, 0.5f}, {0.5f, 0.3f}, {0.5f, 0.7f}};
    for (const auto& inset : insets) {
        Vec2 p{r.x + r.width * inset[0], r.y + r.height * inset[1]};
        if (!onScreen(world, p)) continue;
        if (isSelfOrBelow(world.ui().hitTest(p), widget)) return p;
    }
    return std::nullopt;
}

std::optional<Vec2> tapPointOfThing(World& world, const Entity& thing) {
    Camera* camera = world.mainCamera();
    if (!camera || !thing.activeInHierarchy()) return std::nullopt;
    Vec3 p = camera->worldToScreenPoint(thing.position());
    Vec2 point{p.x, p.y};
    if (p.z <= 0 || !onScreen(world, point) || world.ui().isOverInterface(point)) return std::nullopt;
    Ray ray;
    RaycastHit hit;
    Entity* hitEntity = entityAtScreenPoint(world, point, ray, hit);
    if (!isSelfOrBelow(hitEntity, thing)) return std::nullopt;
    return point;
}

namespace {

constexpr std::string_view groundTag = "Battle ground";

bool tapReachesGround(World& world, Vec2 point, Vec3* where = nullptr) {
    if (!onScreen(world, point) || world.ui().isOverInterface(point)) return false;
    Ray ray;
    RaycastHit hit;
    Entity* e = entityAtScreenPoint(world, point, ray, hit);
    if (!e || !e->compareTag(groundTag)) return false;
    if (where) *where = hit.point;
    return true;
}

}  // namespace

std::optional<Vec2> tapPointOfGround(World& world, Vec3 ground) {
    Camera* camera = world.mainCamera();
    if (!camera) return std::nullopt;
    Vec3 p = camera->worldToScreenPoint(ground);
    if (p.z <= 0) return std::nullopt;
    const Vec2 centre{p.x, p.y};
    if (tapReachesGround(world, centre)) return centre;
    // Rings of points around it, nearer first: a soldier, a castle wall or a panel may cover the point itself.
    const float step = static_cast<float>(std::max(world.screen.width, world.screen.height)) / 60.0f;
    constexpr int rings = 8;
    constexpr int pointsPerRing = 8;
    for (int ring = 1; ring <= rings; ++ring) {
        for (int i = 0; i < pointsPerRing; ++i) {
            const float angle = 6.2831853f * (static_cast<float>(i) + 0.5f * static_cast<float>(ring % 2)) /
                                static_cast<float>(pointsPerRing);
            Vec2 q{centre.x + std::cos(angle) * step * static_cast<float>(ring),
                   centre.y + std::sin(angle) * step * static_cast<float>(ring)};
            if (tapReachesGround(world, q)) return q;
        }
    }
    return std::nullopt;
}

// ---- What the bot did, for the run's report ---------------------------------------------------------------

namespace {

struct GameRecord {
    std::string scene;
    std::string mission;
    std::string result = "undecided";  // "victory", "gameOver" or "undecided"
    double decidedAt = -1;             // game seconds of play when the match was decided
    double wallSeconds = 0;            // wall-clock seconds the level was played
    BattlegroundBot::Counts counts;
};

struct RunRecord {
    std::vector<GameRecord> games;
    int64_t levelSelectTaps = 0;
    std::vector<std::string> levelsChosen;
    bool tookPart = false;
};
RunRecord record;

double wallNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int envNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 0) return fallback;
    return static_cast<int>(std::min<long>(value, std::numeric_limits<int>::max()));
}

bool envFlag(const char* name) {
    const char* text = std::getenv(name);
    return text && *text && std::string_view(text) != "0";
}

}  // namespace

// ---- The mind -------------------------------------------------------------------------------------------

namespace {

constexpr int levelCount = 17;
// A person reads a panel for a moment before pressing its button.
constexpr int framesReadingPanel = 30;
constexpr int framesReadingResults = 90;
// A level button starts the load after half a second; the bot taps again only if nothing happened.
constexpr int framesAfterLevelTap = 120;
constexpr int framesAfterStartPress = 90;
// A tap in the shop shows its answer in the next frames; the bot reads it then.
constexpr int framesAfterShopTap = 10;
// How often the bot thinks about the battle, in frames, when its hand is free.
constexpr int framesBetweenDecisions = 6;
constexpr int framesBetweenCommands = 240;
constexpr int framesBetweenPushes = 900;
// Decisions between two traces of the whole field.
constexpr int framesBetweenFieldTraces = 300;
constexpr int dragFrames = 8;
constexpr int rectangleFrames = 6;

// How the bot judges the battle. Tuned on the seventeen levels.
struct Judgement {
    // Enemies this close to a part of the player's castle threaten it.
    float threatRadius = 14;
    // A new soldier is put this far in front of the nearest threat, between it and the castle.
    float deployAhead = 3;
    // With no threat, soldiers are put this share of the way from the player's castle to the enemy's; further
    // on a level won by the enemy castle. An enemy in the player's half meets them this far in front of it.
    float rallyShare = 0.3f;
    float rallyShareOnAttack = 0.5f;
    float interceptAhead = 6;
    // The bomb is dropped on enemies worth at least this much (a wizard 4, a heavy 2, others 1), or on any
    // near the castle.
    float bombLeastWorth = 3;
    // Bigger scores of a unit kind win; each soldier of the kind still alive lowers its score by this share.
    float varietyShare = 0.12f;
    // Soldiers are bought this many at a time (one at a time wins more levels than saving for a few).
    int deployBatch = 1;
    // New soldiers are put down this share of the way from the player's castle to the enemy's, and on a level
    // won by holding out or by kills those that wander this far past it are called back. On a level won by the
    // enemy castle they hold there until the army is big enough (at least this many soldiers, and this many
    // times the enemies' strength on the field), and from then on they are put further forward.
    float holdShare = 0.3f;
    float holdSlack = 8;
    int pushLeastArmy = 10;
    float pushOutnumber = 1.5f;
    // A move order goes to this many soldiers at most, and one decision gives at most this many orders.
    int soldiersPerOrder = 3;
    size_t mostOrderGroups = 4;
    // Idle soldiers are sent together on the enemy castle's weakest part when at least this many stand idle,
    // to a point this far short of it on the player's side.
    int pushLeastSoldiers = 4;
    float pushShortOfPart = 8;
    float pushClearRadius = 16;
    // The bomb's diameter when the level does not tell.
    float bombRangeFallback = 12;
};

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n')) s.remove_prefix(1);
    return s;
}

// The number after `label` in a text like "Price: 100\n Damage: 10\n Lives: 100"; -1 when there is none.
int numberAfter(std::string_view text, std::string_view label) {
    size_t at = text.find(label);
    if (at == std::string_view::npos) return -1;
    std::string_view rest = trimmed(text.substr(at + label.size()));
    int value = 0;
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        value = value * 10 + (rest[digits] - '0');
        ++digits;
    }
    return digits == 0 ? -1 : value;
}

const UiButton* buttonBoundTo(const Entity& e, std::string_view method) {
    const UiButton* b = e.get<UiButton>();
    if (!b) return nullptr;
    for (const MethodBinding& binding : b->onClick)
        if (binding.method == method) return b;
    return nullptr;
}

// The first shown button below `root` (or anywhere when null) whose click calls `method`.
Entity* findButtonBoundTo(World& world, Entity* root, std::string_view method) {
    std::vector<Entity*> open;
    if (root) {
        open.push_back(root);
    } else {
        for (const auto& e : world.allEntities())
            if (!e->isDestroyed() && !e->parent()) open.push_back(e.get());
    }
    while (!open.empty()) {
        Entity* e = open.back();
        open.pop_back();
        if (!e->activeInHierarchy()) continue;
        if (buttonBoundTo(*e, method)) return e;
        for (Entity* c : e->children()) open.push_back(c);
    }
    return nullptr;
}

// A shown entity named `name` below `root`, or null.
Entity* findShownBelow(Entity* root, std::string_view name) {
    if (!root || !root->activeInHierarchy()) return nullptr;
    if (root->name() == name) return root;
    for (Entity* c : root->children())
        if (Entity* found = findShownBelow(c, name)) return found;
    return nullptr;
}

// The button of a panel that calls `method`, else the one the panel names so.
Entity* panelButton(World& world, Entity* panel, std::string_view method, std::string_view name) {
    if (Entity* bound = findButtonBoundTo(world, panel, method)) return bound;
    return findShownBelow(panel, name);
}

bool shown(World& world, std::string_view name) {
    Entity* e = world.find(name);
    return e && e->activeInHierarchy();
}

std::string textBelow(const Entity& e) {
    // A deploy button keeps its statistics hidden until the pointer rests on it; the bot reads them all the same.
    if (const UiText* t = e.getInChildren<UiText>(true)) return t->text;
    return {};
}

float flatDistance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

class BattlegroundBot::Mind {
public:
    explicit Mind(World& w) : world(w) {
        tracing = envFlag("CROWNMARCH_BOT_TRACE");
        passive = envFlag("CROWNMARCH_BOT_PASSIVE");
        levelsToPlay = envNumber("CROWNMARCH_BOT_LEVELS", std::numeric_limits<int>::max());
        onLevelSelection = world.activeSceneName() == "levelselect" || world.find("MenuButton_01");
        onLevel = !onLevelSelection && world.find("Manager");
        record.tookPart = true;
        if (onLevel) {
            gameIndex = record.games.size();
            record.games.push_back({});
            game().scene = world.activeSceneName();
            startedWall = wallNow();
        }
    }

    void fill(InputState& state);
    std::string_view result() const { return onLevel ? std::string_view(record.games[gameIndex].result) : "undecided"; }

    Counts counts;
    bool tracing = false;
    bool passive = false;

private:
    struct UnitKind {
        Ref<Entity> button;
        int index = 0;
        int price = 0;
        int damage = 0;
        int lives = 0;
    };
    struct Sighting {
        Entity* entity;
        Vec3 position;
    };

    GameRecord& game() { return record.games[gameIndex]; }
    void trace(const char* format, ...) const;

    // The level selection.
    void chooseLevel();
    int wantedLevel() const;

    // A level.
    void playLevel();
    bool shop();
    bool pressStart();
    bool readResult();
    void look();
    void readUnitKinds();
    void noteDeployments();
    bool dropBomb();
    bool deploy();
    bool command();
    void dumpField() const;
    const Sighting* threatToCastle(float radius) const;
    bool destroyMission() const;
    void updatePush();
    template <class Wanted>
    bool orderGroup(Wanted&& wanted, Vec3 destination, int least, const char* why);
    int chooseKind() const;
    std::optional<Vec3> deployPoint() const;
    Vec3 holdPoint() const;
    float alongField(Vec3 p) const;
    Vec3 castleCentre(const std::vector<Sighting>& parts) const;
    float bombRange() const;
    CharacterManager* characterManager() const;
    void setSelectionMode(bool on);
    bool selectionModeOn() const;
    bool tapWidget(Entity* widget);
    // The level holds the phone panel: the bot's hand is a finger, deploy mode and the move switch are buttons.
    bool phone() const { return world.find("Mobile") != nullptr; }
    BotHand::Pointer pointer() const { return phone() ? BotHand::Pointer::touch : BotHand::Pointer::mouse; }
    void setMoveSwitch(bool move);

    World& world;
    Judgement judge;
    BotHand hand;
    int levelsToPlay = 0;
    size_t gameIndex = 0;  // this level's record in the run's
    bool onLevelSelection = false;
    bool onLevel = false;
    int64_t frames = 0;
    int cooldown = 0;
    double startedWall = 0;

    // Level selection.
    int framesOnSelection = 0;

    // The shop on the start panel: opened once, its units looked at from the last, one bought at most.
    enum class ShopVisit { notYet, open, looking, closing, done };
    ShopVisit shopVisit = ShopVisit::notYet;
    int shopCandidate = 0;

    // The match.
    bool started = false;
    int framesSinceStart = 0;
    int startPresses = 0;
    bool decided = false;
    int64_t decidedFrame = 0;
    bool resultLeft = false;
    std::string mission;
    std::vector<UnitKind> kinds;
    int selectedKind = 0;
    int batchLeft = 0;  // soldiers of the batch under way still to put down
    bool pushing = false;
    int pushArmy = 0;  // soldiers on the field when the push began
    bool selectionMode = false;
    // Where the phone's move switch will stand once the hand has played what is queued.
    bool moveSwitch = false;
    int framesSinceCommand = 0;
    std::vector<Sighting> knights, enemies, playerCastle, enemyCastle;
    Vec3 playerHome, enemyHome;
    bool homesKnown = false;
    // Soldiers under "Characters" the bot has counted with their kinds, and the kinds of the deploy taps not
    // yet seen to land.
    std::vector<std::pair<Ref<Entity>, int>> deployed;
    std::vector<int> pendingDeploys;
    std::vector<Vec2> pickedScratch, othersScratch;
    std::vector<ScreenRect> rectangleScratch;
    std::vector<Vec2> targetScratch;
    std::vector<char> covered;
};

void BattlegroundBot::Mind::trace(const char* format, ...) const {
    if (!tracing) return;
    std::fprintf(stderr, "bgbot %7.2f: ", world.time.timeSinceLevelLoad());
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

void BattlegroundBot::Mind::fill(InputState& state) {
    ++frames;
    if (onLevel) {
        noteDeployments();
        game().counts = counts;
        if (!decided) game().wallSeconds = wallNow() - startedWall;
    }
    if (hand.busy()) {
        hand.fill(state);
        return;
    }
    if (cooldown > 0) {
        --cooldown;
        return;
    }
    if (onLevelSelection)
        chooseLevel();
    else if (onLevel)
        playLevel();
    hand.fill(state);
}

bool BattlegroundBot::Mind::tapWidget(Entity* widget) {
    if (!widget) return false;
    std::optional<Vec2> point = tapPointOfWidget(world, *widget);
    if (!point) return false;
    hand.tap(*point, pointer());
    ++counts.taps;
    return true;
}

// ---- The level selection ----

// The first level not won yet whose button can be tapped; level 1 when every level is won.
int BattlegroundBot::Mind::wantedLevel() const {
    for (int n = 1; n <= levelCount; ++n)
        if (world.prefs().getInt("SavedLevel" + std::to_string(n), 0) != 1) return n;
    return 1;
}

void BattlegroundBot::Mind::chooseLevel() {
    if (static_cast<int>(record.games.size()) >= levelsToPlay) return;
    if (framesOnSelection++ < framesReadingPanel) return;
    const int level = wantedLevel();
    char name[32];
    std::snprintf(name, sizeof name, "MenuButton_%02d", level);
    Entity* button = world.find(name);
    std::optional<Vec2> point = button ? tapPointOfThing(world, *button) : std::nullopt;
    if (!point) {
        trace("cannot tap %s", name);
        cooldown = framesAfterLevelTap;
        return;
    }
    trace("taps %s", name);
    hand.tap(*point);
    ++counts.taps;
    ++record.levelSelectTaps;
    record.levelsChosen.push_back("scene" + std::to_string(level));
    cooldown = framesAfterLevelTap;
}

// ---- A level ----

void BattlegroundBot::Mind::playLevel() {
    if (!started) {
        if (!shop()) pressStart();
        return;
    }
    if (readResult()) return;
    if (passive) return;
    if (world.time.timeScale <= 0) return;
    ++framesSinceStart;
    framesSinceCommand += framesBetweenDecisions;
    look();
    if (dropBomb() || deploy() || command()) {
        cooldown = 1;
        return;
    }
    cooldown = framesBetweenDecisions - 1;
}

// Before the match, on a level with a shop: open it from the start panel, look at the units from the strongest
// (the last) down, buy the first one whose unlock button offers it, and close the shop. True while the visit
// goes on; the start button waits for it.
bool BattlegroundBot::Mind::shop() {
    if (passive || shopVisit == ShopVisit::done || frames < framesReadingPanel) return false;
    Shop* s = world.findComponent<Shop>();
    Entity* units = s ? s->unitsButton.get() : nullptr;
    Entity* panel = s ? s->panel() : nullptr;
    Entity* buttons = s ? s->buttonPanel.get() : nullptr;
    if (!s || !panel || !buttons) {
        shopVisit = ShopVisit::done;
        return false;
    }
    auto tapped = [&](Entity* widget) {
        if (!tapWidget(widget)) return false;
        cooldown = framesAfterShopTap;
        return true;
    };
    switch (shopVisit) {
        case ShopVisit::notYet:
            if (!units || !units->activeInHierarchy() || !tapped(units)) break;
            shopVisit = ShopVisit::open;
            shopCandidate = buttons->childCount() - 1;
            return true;
        case ShopVisit::open:
            if (!panel->activeInHierarchy() || shopCandidate < 1) {
                shopVisit = ShopVisit::closing;
                return true;
            }
            if (!tapped(buttons->findChild(std::to_string(shopCandidate)))) break;
            shopVisit = ShopVisit::looking;
            return true;
        case ShopVisit::looking: {
            Entity* unlock = s->unlockButton.get();
            const std::string offer = unlock ? textBelow(*unlock) : std::string();
            if (s->selectedUnit() == shopCandidate && offer == "Unlock unit") {
                const std::string name = s->unitNameLabel ? textBelow(*s->unitNameLabel) : std::string();
                if (!tapped(unlock)) break;
                trace("buys unit %d (%s) in the shop", shopCandidate, name.c_str());
                counts.unitsBought.push_back(name);
                shopVisit = ShopVisit::closing;
                return true;
            }
            --shopCandidate;
            shopVisit = ShopVisit::open;
            return true;
        }
        case ShopVisit::closing:
            if (panel->activeInHierarchy() && !tapped(panelButton(world, panel, "closePanel", "Close button"))) break;
            shopVisit = ShopVisit::done;
            return true;
        case ShopVisit::done:
            return false;
    }
    trace("cannot finish the visit to the shop");
    shopVisit = ShopVisit::done;
    return false;
}

bool BattlegroundBot::Mind::pressStart() {
    Entity* panel = world.find("Start panel");
    if (!panel || !panel->activeInHierarchy()) {
        // Whatever the level shows first, the match runs once time does.
        if (world.time.timeScale > 0 && frames > framesReadingPanel) started = true;
        return false;
    }
    if (frames < framesReadingPanel) return false;
    if (startPresses > 0 && world.time.timeScale > 0) {
        started = true;
        return false;
    }
    // The mission panel may be folded away: its text is read where it is.
    for (const auto& e : world.allEntities())
        if (!e->isDestroyed() && e->name() == "Mission text")
            if (const UiText* t = e->get<UiText>()) mission = t->text;
    game().mission = mission;
    Entity* button = panelButton(world, panel, "startGame", "Start button");
    if (!tapWidget(button)) {
        trace("cannot tap the start button");
        cooldown = framesAfterStartPress;
        return false;
    }
    trace("presses start: %s", mission.c_str());
    ++startPresses;
    cooldown = framesAfterStartPress;
    return true;
}

// Once a result panel shows, the match is decided: the bot reads it for a moment and leaves for the level
// selection by the panel's leave button.
bool BattlegroundBot::Mind::readResult() {
    const bool victory = shown(world, "Victory panel");
    const bool lost = shown(world, "Game over panel");
    if (!victory && !lost) return false;
    if (!decided) {
        decided = true;
        decidedFrame = frames;
        game().result = lost ? "gameOver" : "victory";
        game().decidedAt = world.time.timeSinceLevelLoad();
        game().wallSeconds = wallNow() - startedWall;
        trace("the match is decided: %s", game().result.c_str());
    }
    if (resultLeft || frames - decidedFrame < framesReadingResults) return true;
    Entity* panel = world.find(lost ? "Game over panel" : "Victory panel");
    Entity* leave = panelButton(world, panel, "endGame", "Leave button");
    if (tapWidget(leave)) {
        resultLeft = true;
        trace("leaves through %s", leave->name().c_str());
    }
    cooldown = framesReadingPanel;
    return true;
}

void BattlegroundBot::Mind::look() {
    auto see = [&](std::string_view tag, std::vector<Sighting>& out, bool castle) {
        out.clear();
        for (Entity* e : world.findAllWithTag(tag)) {
            if (!e->activeInHierarchy()) continue;
            if (castle) {
                const Castle* part = e->get<Castle>();
                if (!part || part->lives <= 0) continue;
            } else {
                const Character* c = e->get<Character>();
                if (!c || c->lives < 1) continue;
            }
            out.push_back({e, e->position()});
        }
    };
    see("Knight", knights, false);
    see("Enemy", enemies, false);
    see("Player Castle", playerCastle, true);
    see("Enemy Castle", enemyCastle, true);
    if (!homesKnown) {
        playerHome = castleCentre(playerCastle);
        enemyHome = castleCentre(enemyCastle);
        homesKnown = true;
    }
    if (kinds.empty()) readUnitKinds();
    if (tracing && framesSinceStart % framesBetweenFieldTraces == 1) dumpField();
}

void BattlegroundBot::Mind::dumpField() const {
    float knightZ = 0;
    int fighting = 0;
    for (const Sighting& k : knights) {
        knightZ += k.position.z;
        if (const Character* c = k.entity->get<Character>(); c && c->isAttacking()) ++fighting;
    }
    trace("field: %zu soldiers (%d fighting, mean z %.1f), %zu enemies, gold %d", knights.size(), fighting,
          knights.empty() ? 0.0f : knightZ / static_cast<float>(knights.size()), enemies.size(),
          CharacterManager::gold);
    std::map<std::string, int> byName;
    for (const Sighting& e : enemies) ++byName[e.entity->name()];
    for (const auto& [name, n] : byName) trace("  %d x %s", n, name.c_str());
    for (size_t i = 0; i < knights.size() && i < 14; ++i) {
        const Character* c = knights[i].entity->get<Character>();
        trace("  soldier %s at (%.1f, %.1f): castle %s at (%.1f,%.1f) target %s ordered %d attacking %d",
              knights[i].entity->name().c_str(), knights[i].position.x, knights[i].position.z,
              c->castle ? c->castle->name().c_str() : "-", c->castleAttackPosition.x, c->castleAttackPosition.z,
              c->currentTarget ? c->currentTarget->name().c_str() : "-", c->goingToClickedPos, c->isAttacking());
    }
    for (const Sighting& part : enemyCastle)
        trace("  enemy part %s at (%.1f, %.1f): %.0f lives", part.entity->name().c_str(), part.position.x,
              part.position.z, part.entity->get<Castle>()->lives);
    for (const Sighting& part : playerCastle)
        trace("  player part %s: %.0f lives", part.entity->name().c_str(), part.entity->get<Castle>()->lives);
}

Vec3 BattlegroundBot::Mind::castleCentre(const std::vector<Sighting>& parts) const {
    if (parts.empty()) return {};
    Vec3 sum{};
    for (const Sighting& s : parts) sum = sum + s.position;
    return sum * (1.0f / static_cast<float>(parts.size()));
}

// The unit buttons, as the player reads them: their price, damage and lives from their text.
void BattlegroundBot::Mind::readUnitKinds() {
    Entity* list = world.find("Character buttons");
    if (!list) return;
    for (Entity* b : list->children()) {
        const std::string& name = b->name();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string text = textBelow(*b);
        UnitKind kind;
        kind.button = b;
        kind.index = std::atoi(name.c_str());
        kind.price = std::max(0, numberAfter(text, "Price:"));
        kind.damage = std::max(1, numberAfter(text, "Damage:"));
        kind.lives = std::max(1, numberAfter(text, "Lives:"));
        // The button's text may be cut short on a small screen; the troop list has the whole price.
        if (const CharacterManager* m = characterManager();
            m && kind.index >= 0 && static_cast<size_t>(kind.index) < m->troops.size())
            kind.price = m->troops[static_cast<size_t>(kind.index)].troopCosts;
        kinds.push_back(kind);
    }
    std::sort(kinds.begin(), kinds.end(), [](const UnitKind& a, const UnitKind& b) { return a.index < b.index; });
    for (const UnitKind& k : kinds) trace("unit %d: price %d damage %d lives %d", k.index, k.price, k.damage, k.lives);
}

// Counts the soldiers that came under "Characters" since the last look: each lands after a deploy tap.
void BattlegroundBot::Mind::noteDeployments() {
    if (pendingDeploys.empty()) return;
    Entity* parent = world.find("Characters");
    if (!parent) return;
    std::erase_if(deployed, [](const auto& d) { return !d.first.get(); });
    for (Entity* c : parent->children()) {
        if (pendingDeploys.empty()) break;
        bool known = std::any_of(deployed.begin(), deployed.end(), [&](const auto& d) { return d.first.get() == c; });
        if (known) continue;
        const int kind = pendingDeploys.front();
        deployed.emplace_back(c, kind);
        pendingDeploys.erase(pendingDeploys.begin());
        ++counts.unitsDeployed;
        ++counts.deployedByKind[c->name()];
        for (const UnitKind& k : kinds)
            if (k.index == kind) counts.goldSpent += k.price;
    }
}

CharacterManager* BattlegroundBot::Mind::characterManager() const {
    Entity* manager = world.find("Manager");
    return manager ? manager->get<CharacterManager>() : nullptr;
}

float BattlegroundBot::Mind::bombRange() const {
    const CharacterManager* m = characterManager();
    return m && m->BombRange > 0 ? m->BombRange : judge.bombRangeFallback;
}

bool BattlegroundBot::Mind::dropBomb() {
    Entity* bombButton = world.find("Bomb button");
    if (!bombButton || !bombButton->activeInHierarchy() || enemies.empty()) return false;
    const UiButton* button = bombButton->get<UiButton>();
    if (button && !button->isInteractable()) return false;
    const float radius = bombRange() * 0.5f;
    // A wizard keeps raising skeletons and a heavy takes long to kill: they count for more.
    auto worth = [](const Sighting& e) {
        const Character* c = e.entity->get<Character>();
        if (c && c->wizard) return 4.0f;
        if (c && c->startLives >= 250) return 2.0f;
        return 1.0f;
    };
    auto worthAround = [&](Vec3 at) {
        float total = 0;
        for (const Sighting& o : enemies)
            if (flatDistance(at, o.position) <= radius) total += worth(o);
        return total;
    };
    // Around every enemy, the middle of those within the bomb's reach, or the enemy itself when the middle
    // reaches fewer.
    float best = 0;
    Vec3 where{};
    for (const Sighting& e : enemies) {
        Vec3 sum{};
        int near = 0;
        for (const Sighting& o : enemies)
            if (flatDistance(e.position, o.position) <= radius) {
                sum = sum + o.position;
                ++near;
            }
        const Vec3 middle = sum * (1.0f / static_cast<float>(near));
        const float atEnemy = worthAround(e.position), atMiddle = worthAround(middle);
        const float value = std::max(atEnemy, atMiddle);
        if (value > best) {
            best = value;
            where = atMiddle >= atEnemy ? middle : e.position;
        }
    }
    bool nearCastle = false;
    for (const Sighting& p : playerCastle)
        if (flatDistance(p.position, where) < judge.threatRadius) nearCastle = true;
    if (best < judge.bombLeastWorth && !nearCastle) return false;
    // The bomb falls where the tap ray hits, be it the ground or a soldier standing there.
    std::optional<Vec2> point;
    if (Camera* camera = world.mainCamera()) {
        const Vec3 p = camera->worldToScreenPoint(where);
        if (p.z > 0 && onScreen(world, {p.x, p.y}) && !world.ui().isOverInterface({p.x, p.y})) point = Vec2{p.x, p.y};
    }
    if (!point) point = tapPointOfGround(world, where);
    if (!point || !tapWidget(bombButton)) return false;
    hand.wait(1);
    hand.tap(*point, pointer());
    ++counts.taps;
    ++counts.bombs;
    trace("bomb worth %.0f at (%.1f, %.1f)", best, where.x, where.z);
    return true;
}

int BattlegroundBot::Mind::chooseKind() const {
    int best = -1;
    float bestScore = -1;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const UnitKind& k = kinds[i];
        const float price = static_cast<float>(std::max(1, k.price));
        // Under the square law of massed fights a purse buys strength as damage x lives per price squared.
        float score = static_cast<float>(k.damage) * static_cast<float>(k.lives) / (price * price);
        const auto alive = std::count_if(deployed.begin(), deployed.end(),
                                         [&](const auto& d) { return d.first.get() && d.second == k.index; });
        score /= 1 + judge.varietyShare * static_cast<float>(alive);
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Where the next soldier goes: between a threat and the castle part it threatens; else in front of the enemy
// nearest the castle once it has come into the player's half; else on the rally point, further forward on a
// level won by the enemy castle.
std::optional<Vec3> BattlegroundBot::Mind::deployPoint() const {
    auto ahead = [](Vec3 from, Vec3 toward, float distance) {
        Vec3 d = toward - from;
        d.y = 0;
        const float length = std::max(0.001f, d.length());
        return from + d * (std::min(distance, length * 0.5f) / length);
    };
    if (const Sighting* threat = threatToCastle(judge.threatRadius)) {
        const Sighting* part = nullptr;
        for (const Sighting& p : playerCastle)
            if (!part || flatDistance(p.position, threat->position) < flatDistance(part->position, threat->position))
                part = &p;
        return ahead(threat->position, part->position, judge.deployAhead);
    }
    if (pushing) return playerHome + (enemyHome - playerHome) * judge.rallyShareOnAttack;
    const Vec3 hold = holdPoint();
    const Sighting* nearest = nullptr;
    for (const Sighting& e : enemies)
        if (!nearest || flatDistance(e.position, playerHome) < flatDistance(nearest->position, playerHome))
            nearest = &e;
    if (nearest && alongField(nearest->position) < alongField(hold))
        return ahead(nearest->position, playerHome, judge.interceptAhead);
    return hold;
}

Vec3 BattlegroundBot::Mind::holdPoint() const {
    return playerHome + (enemyHome - playerHome) * judge.holdShare;
}

// How far a point lies from the player's castle towards the enemy's.
float BattlegroundBot::Mind::alongField(Vec3 p) const {
    Vec3 axis = enemyHome - playerHome;
    axis.y = 0;
    const float length = std::max(0.001f, axis.length());
    return ((p.x - playerHome.x) * axis.x + (p.z - playerHome.z) * axis.z) / length;
}

bool BattlegroundBot::Mind::selectionModeOn() const {
    return characterManager() ? CharacterManager::selectionMode : selectionMode;
}

void BattlegroundBot::Mind::setSelectionMode(bool on) {
    // On a phone, leaving selection mode leaves deploy mode off: the deploy switch turns it on and ends selection
    // in one tap.
    if (!on && phone() && !Mobile::deployMode && tapWidget(world.find("Deploy units button"))) {
        hand.wait(1);
        selectionMode = false;
        return;
    }
    if (selectionModeOn() == on && selectionMode == on) return;
    // The space key mostly; the button now and then, as a player does both.
    Entity* button = world.find("Character selection button");
    if (counts.selectionToggles % 3 == 2 && button && tapWidget(button)) {
        hand.wait(1);
    } else {
        hand.pressKey(Key::Space);
        ++counts.keys;
    }
    ++counts.selectionToggles;
    selectionMode = on;
}

// Sets what a tap does in selection mode on a phone: a move order, or the start of a rectangle.
void BattlegroundBot::Mind::setMoveSwitch(bool move) {
    if (moveSwitch == move) return;
    if (!tapWidget(world.find("Switch selection mode button"))) return;
    hand.wait(1);
    moveSwitch = move;
}

bool BattlegroundBot::Mind::deploy() {
    if (kinds.empty()) return false;
    const int pick = chooseKind();
    if (pick < 0) return false;
    const UnitKind& kind = kinds[static_cast<size_t>(pick)];
    if (CharacterManager::gold < kind.price) return false;
    // Soldiers put down one by one are beaten one by one: the bot saves for a few at once, unless the castle
    // is pressed or a batch is already going down.
    const bool pressed = threatToCastle(judge.threatRadius) != nullptr;
    if (batchLeft <= 0) {
        if (!pressed && CharacterManager::gold < kind.price * judge.deployBatch) return false;
        batchLeft = pressed ? 1 : judge.deployBatch;
    }
    --batchLeft;
    std::optional<Vec3> where = deployPoint();
    if (!where) return false;
    std::optional<Vec2> ground = tapPointOfGround(world, *where);
    Entity* button = kind.button.get();
    if (!ground || !button) return false;
    std::optional<Vec2> buttonPoint = tapPointOfWidget(world, *button);
    if (!buttonPoint) return false;
    setSelectionMode(false);
    const CharacterManager* m = characterManager();
    if (m && m->mobileDragInput) {
        // On a phone the unit's button is dragged onto the field with a finger.
        hand.drag(*buttonPoint, *ground, dragFrames, BotHand::Pointer::touch);
        ++counts.drags;
    } else {
        if (!m || m->chosenUnit() != kind.index) {
            hand.tap(*buttonPoint, pointer());
            hand.wait(1);
            ++counts.taps;
        }
        hand.tap(*ground, pointer());
        ++counts.taps;
    }
    ++counts.deployTaps;
    selectedKind = kind.index;
    pendingDeploys.push_back(kind.index);
    trace("deploys unit %d (gold %d) at (%.1f, %.1f)", kind.index, CharacterManager::gold, where->x, where->z);
    return true;
}

// The enemy nearest a part of the player's castle, when it is near enough to threaten it.
const BattlegroundBot::Mind::Sighting* BattlegroundBot::Mind::threatToCastle(float radius) const {
    const Sighting* threat = nullptr;
    float threatDistance = radius;
    for (const Sighting& e : enemies)
        for (const Sighting& p : playerCastle) {
            const float d = flatDistance(e.position, p.position);
            if (d < threatDistance) {
                threatDistance = d;
                threat = &e;
            }
        }
    return threat;
}

// Orders by rectangle and right button: when enemies press on the castle, the soldiers away from them go to
// the threat; otherwise, on a level won by the castle, the idle soldiers go together to its weakest part.
bool BattlegroundBot::Mind::command() {
    updatePush();
    if (framesSinceCommand < framesBetweenCommands || knights.empty()) return false;
    auto free = [](const Sighting& k) {
        const Character* c = k.entity->get<Character>();
        return c && !c->goingToClickedPos && !c->isAttacking();
    };
    // Holding, soldiers that wander off past the line are called back: alone on the far side they only feed
    // the enemy.
    if (!destroyMission()) {
        const Vec3 hold = holdPoint();
        const float line = alongField(hold) + judge.holdSlack;
        auto wandered = [&](const Sighting& k) { return free(k) && alongField(k.position) > line; };
        return orderGroup(wandered, hold, 1, "back to the line");
    }
    if (!pushing || framesSinceCommand < framesBetweenPushes || enemyCastle.empty()) return false;
    const Sighting* weakest = nullptr;
    float weakestLives = std::numeric_limits<float>::max();
    for (const Sighting& part : enemyCastle) {
        const float lives = part.entity->get<Castle>()->lives;
        if (lives < weakestLives) {
            weakestLives = lives;
            weakest = &part;
        }
    }
    // Soldiers on their way do not fight: the way must be clear of enemies.
    Vec3 at =
        weakest->position + (playerHome - weakest->position) *
                                (judge.pushShortOfPart / std::max(1.0f, flatDistance(playerHome, weakest->position)));
    at.y = 0;
    for (const Sighting& e : enemies)
        if (flatDistance(e.position, at) < judge.pushClearRadius) return false;
    return orderGroup(
        [&](const Sighting& k) {
            const Character* c = k.entity->get<Character>();
            return free(k) && !c->currentTarget && flatDistance(k.position, at) > judge.pushClearRadius;
        },
        at, judge.pushLeastSoldiers, "together on the weakest part");
}

// On a level won by the enemy castle the army holds until it is big enough, then marches; it holds again when
// the march has cost it half of itself.
void BattlegroundBot::Mind::updatePush() {
    if (!destroyMission()) return;
    // An army's strength: damage times lives, summed.
    auto strength = [](const std::vector<Sighting>& side) {
        float total = 0;
        for (const Sighting& k : side)
            if (const Character* c = k.entity->get<Character>()) total += c->damage * c->lives;
        return total;
    };
    const int army = static_cast<int>(knights.size());
    if (!pushing && army >= judge.pushLeastArmy && strength(knights) >= judge.pushOutnumber * strength(enemies)) {
        pushing = true;
        pushArmy = army;
        trace("marches with %d soldiers on %zu enemies", army, enemies.size());
    } else if (pushing && army * 2 < pushArmy) {
        pushing = false;
        trace("holds again with %d soldiers", army);
    }
}

bool BattlegroundBot::Mind::destroyMission() const {
    return mission.find("Destroy castle") != std::string::npos;
}

// Selects the soldiers `wanted` picks with rectangles around them on the screen, each rectangle leaving out
// every soldier not wanted (a fighting soldier must keep fighting), and sends them towards `destination` with
// the right button; nothing when fewer than `least` can be selected so. A soldier on its way fights nobody
// until it stands within a few steps of its point, and a crowd cannot all stand there: each rectangle holds a
// few soldiers and gets a point of its own around the destination, the deselect key clearing the last one.
template <class Wanted>
bool BattlegroundBot::Mind::orderGroup(Wanted&& wanted, Vec3 destination, int least, const char* why) {
    Camera* camera = world.mainCamera();
    if (!camera) return false;
    const CharacterManager* manager = characterManager();
    const Key deselect = manager ? keyFromName(manager->deselectKey) : Key::None;
    // Without a deselect key every rectangle adds to one selection: then one rectangle of a few.
    const size_t mostRectangles = deselect == Key::None ? 1 : judge.mostOrderGroups;
    constexpr float margin = 10;
    std::vector<Vec2>& picked = pickedScratch;
    std::vector<Vec2>& others = othersScratch;
    picked.clear();
    others.clear();
    for (const Sighting& k : knights) {
        const Vec3 p = camera->worldToScreenPoint(k.position);
        if (p.z <= 0 || !onScreen(world, {p.x, p.y})) continue;
        (wanted(k) ? picked : others).push_back({p.x, p.y});
    }
    auto clear = [&](const ScreenRect& r) {
        return std::none_of(others.begin(), others.end(), [&](Vec2 o) { return r.contains(o); });
    };
    auto around = [&](Vec2 p) { return ScreenRect::fromCorners(p - Vec2{margin, margin}, p + Vec2{margin, margin}); };
    auto grown = [&](const ScreenRect& r, Vec2 p) {
        return ScreenRect::fromCorners({std::min(r.x, p.x - margin), std::min(r.y, p.y - margin)},
                                       {std::max(r.xMax(), p.x + margin), std::max(r.yMax(), p.y + margin)});
    };
    std::vector<ScreenRect>& rectangles = rectangleScratch;
    rectangles.clear();
    covered.assign(picked.size(), 0);
    int selected = 0;
    for (size_t i = 0; i < picked.size() && rectangles.size() < mostRectangles; ++i) {
        if (covered[i]) continue;
        ScreenRect r = around(picked[i]);
        if (!clear(r)) continue;
        covered[i] = 1;
        int inside = 1;
        for (size_t j = i + 1; j < picked.size() && inside < judge.soldiersPerOrder; ++j) {
            if (covered[j]) continue;
            ScreenRect bigger = grown(r, picked[j]);
            // Wanted soldiers the bigger rectangle would take along beyond the few count too.
            const auto along = std::count_if(picked.begin(), picked.end(), [&](Vec2 q) { return bigger.contains(q); });
            if (!clear(bigger) || along > judge.soldiersPerOrder) continue;
            r = bigger;
            covered[j] = 1;
            ++inside;
        }
        for (size_t j = 0; j < picked.size(); ++j)
            if (r.contains(picked[j])) covered[j] = 1;
        selected += inside;
        rectangles.push_back(r);
    }
    if (selected < least || rectangles.empty()) return false;
    // Points around the destination, a few steps apart.
    constexpr float spacing = 3.5f;
    const Vec3 offsets[] = {{0, 0, 0},        {spacing, 0, 0},       {-spacing, 0, 0},        {0, 0, spacing},
                            {0, 0, -spacing}, {spacing, 0, spacing}, {-spacing, 0, -spacing}, {spacing, 0, -spacing}};
    targetScratch.clear();
    for (size_t i = 0; i < rectangles.size(); ++i) {
        std::optional<Vec2> target = tapPointOfGround(world, destination + offsets[i % std::size(offsets)]);
        if (!target) return false;
        targetScratch.push_back(*target);
    }
    framesSinceCommand = 0;
    setSelectionMode(true);
    const bool onPhone = phone();
    if (onPhone) {
        moveSwitch = Mobile::selectionModeMove;  // the hand is idle: the switch stands as the game has it
        setMoveSwitch(false);
    }
    for (size_t i = 0; i < rectangles.size(); ++i) {
        if (deselect != Key::None) {
            hand.pressKey(deselect);
            ++counts.keys;
        }
        hand.drag(rectangles[i].min(), rectangles[i].max(), rectangleFrames, pointer());
        ++counts.drags;
        ++counts.rectangles;
        hand.wait(1);
        if (onPhone) {
            // No right button on a phone: the switch makes the next tap a move order.
            setMoveSwitch(true);
            hand.tap(targetScratch[i], pointer());
            hand.wait(1);
            // A tap on the switch in move mode is a move order too: the soldiers sent go out of the selection
            // first.
            if (deselect != Key::None) hand.pressKey(deselect);
            setMoveSwitch(false);
        } else {
            hand.rightClick(targetScratch[i]);
        }
        ++counts.moveOrders;
    }
    hand.wait(1);
    setSelectionMode(false);
    trace("sends %d soldiers in %zu groups %s at (%.1f, %.1f)", selected, rectangles.size(), why, destination.x,
          destination.z);
    return true;
}

// ---- The input source -----------------------------------------------------------------------------------

BattlegroundBot::BattlegroundBot(World& world) : mind(std::make_unique<Mind>(world)) {}
BattlegroundBot::~BattlegroundBot() = default;

void BattlegroundBot::fill(InputState& state, World&) {
    mind->fill(state);
}

const BattlegroundBot::Counts& BattlegroundBot::counts() const {
    return mind->counts;
}

std::string_view BattlegroundBot::matchResult() const {
    return mind->result();
}

void BattlegroundBot::setTrace(bool on) {
    mind->tracing = on;
}

void BattlegroundBot::setPassive(bool on) {
    mind->passive = on;
}

bool isBattlegroundScene(World& world) {
    if (world.activeSceneName() == "levelselect") return true;
    Entity* manager = world.find("Manager");
    return manager && manager->get<Manager>();
}

namespace {

void writeCounts(ReportWriter& out, const BattlegroundBot::Counts& c) {
    out.addInteger("taps", c.taps);
    out.addInteger("drags", c.drags);
    out.addInteger("keys", c.keys);
    out.addInteger("deployTaps", c.deployTaps);
    out.addInteger("unitsDeployed", c.unitsDeployed);
    ReportWriter& byKind = out.addObject("deployedByKind");
    for (const auto& [kind, n] : c.deployedByKind) byKind.addInteger(kind, n);
    out.addInteger("goldSpent", c.goldSpent);
    out.addInteger("bombs", c.bombs);
    out.addInteger("rectangles", c.rectangles);
    out.addInteger("moveOrders", c.moveOrders);
    out.addInteger("selectionToggles", c.selectionToggles);
    out.startList("unitsBought");
    for (const std::string& unit : c.unitsBought) out.appendObject("unitsBought").addString("unit", unit);
}

void writeGame(ReportWriter& out, const GameRecord& g) {
    out.addString("scene", g.scene);
    out.addString("mission", g.mission);
    out.addString("result", g.result);
    out.addNumber("decidedAt", g.decidedAt);
    out.addNumber("wallSeconds", g.wallSeconds);
    writeCounts(out, g.counts);
}

}  // namespace

void registerBattlegroundBot() {
    registerBot("battleground", isBattlegroundScene,
                [](World& world) -> std::unique_ptr<InputSource> { return std::make_unique<BattlegroundBot>(world); });
    registerRunStartHook("battlegroundBot", [] { record = RunRecord{}; });
    // The newest level the bot played at the top, every level of the run in "games".
    registerReportSection("battlegroundBot", [](World&, ReportWriter& out) {
        if (!record.tookPart) return;
        static const GameRecord none;
        writeGame(out, record.games.empty() ? none : record.games.back());
        out.addInteger("levelSelectTaps", record.levelSelectTaps);
        out.startList("levelsChosen");
        for (const std::string& level : record.levelsChosen) out.appendObject("levelsChosen").addString("scene", level);
        out.startList("games");
        for (const GameRecord& g : record.games) writeGame(out.appendObject("games"), g);
    });
}

}  // namespace crown
