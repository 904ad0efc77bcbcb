/*
 * Plays the duel by feeding taps, drags and typed text into the input state, as a player's hand
 * would. DuelBot::fill() passes each call to Mind, which thinks only while the hand is free:
 * think() picks the menu or the battlefield by scene name, and one decision queues the next
 * gesture in BotHand. Results are read back from the game at a later decision. Since the bot is
 * rebuilt on scene changes, what must outlast a scene sits in the file-wide memory, which is reset
 * at the start of a run and written into the report.
 */
#include "duel/duelBot.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "battleground/battlegroundBot.h"
#include "duel/CastleMultiplayer.h"
#include "duel/GameUI.h"
#include "duel/MainMenu.h"
#include "duel/Unit.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/os/osServices.h"
#include "platform/render/camera.h"
#include "platform/run/bots.h"
#include "platform/run/runReport.h"
#include "platform/ui/uiComponents.h"

namespace crown {
namespace {

// These are compared exactly with the active scene's name, both to decide whether the bot plays
// and to choose what it does.
constexpr std::string_view startMenuScene = "Start Menu";
constexpr std::string_view waitingRoomScene = "Waiting Room";
constexpr std::string_view battlefieldScene = "Battlefield";
constexpr const char* defaultName = "Duel Bot";

// Frames between two decisions while the hand is free: a player does not act on every frame.
constexpr int thinkFrames = 6;
// The results panel is read for this long before the bot closes the game; on the menu after a duel, this.
constexpr double resultsSeconds = 2;
constexpr double menuAfterDuelSeconds = 1;
// Soldiers are sent at the enemy castle in groups of at least this many, this often.
constexpr size_t leastGroup = 3;
constexpr double moveEverySeconds = 6;
// The bomb is dropped where at least this many enemies stand within its blast.
constexpr int leastBombVictims = 2;
// Deploying: this far in from the own castle towards the middle, spread across the field.
constexpr float deployShare = 0.55f;
constexpr float leastDeployX = 3;
constexpr float deploySpread = 6;
constexpr int dragFrames = 8;

// Returns -1 for a variable that is unset or empty, which callers read as no limit. Text that is
// not a number becomes 0 through atof, and 0 is a real limit.
double envSeconds(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : -1;
}

// Unset, empty and "0" mean off. Other text means on, even "false".
bool envFlag(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::string_view(v) != "0";
}

// What the bot remembers from one scene to the next: it is made again on every scene change.
struct BotMemory {
    // Set when a Mind is built; without it the report section stays empty.
    bool tookPart = false;
    bool duelStarted = false;
    bool duelEnded = false;
    std::string quitReason;
    DuelBot::Counts counts;
};
BotMemory memory;

bool buttonCalls(const Entity& e, std::string_view method) {
    const UiButton* b = e.get<UiButton>();
    if (!b) return false;
    for (const MethodBinding& binding : b->onClick)
        if (binding.method == method) return true;
    return false;
}

// Finds a button by the method it calls, so the search depends neither on its label nor on its
// place. Buttons hidden by an inactive parent are passed over, and null means none is shown.
Entity* shownButtonCalling(World& world, std::string_view method) {
    for (const auto& e : world.allEntities())
        if (!e->isDestroyed() && e->activeInHierarchy() && buttonCalls(*e, method)) return e.get();
    return nullptr;
}

bool shown(const Ref<Entity>& e) {
    return e && e->activeInHierarchy();
}

// Leaves height out, so soldiers on uneven ground are compared by their place on the field.
float flatDistance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Where the duel stands on this device's screen at the end of the run: both castles, every soldier of both sides
// that is in view, and each side's colour; a picture of the last frame is held against it.
void writeView(World& world, ReportWriter& out) {
    Entity* ownEntity = CastleMultiplayer::LocalCastle.get();
    CastleMultiplayer* own = ownEntity ? ownEntity->get<CastleMultiplayer>() : nullptr;
    Camera* camera = world.mainCamera();
    ReportWriter& view = out.addObject("view");
    view.addInteger("width", world.screen.width);
    view.addInteger("height", world.screen.height);
    // Both lists are opened before the early return below, so a report without castles still has
    // them, empty.
    view.startList("ownSoldiers");
    view.startList("enemySoldiers");
    // Tells a reader of the report whether the colours, castles and soldiers follow at all.
    view.addBool("castles", own && camera);
    if (!own || !camera) return;
    auto point = [&](ReportWriter& to, Vec3 p) {
        const Vec3 s = camera->worldToScreenPoint(p);
        to.addNumber("x", s.x);
        to.addNumber("y", s.y);
        // A point behind the camera still gets screen coordinates, so this flag is needed to tell
        // whether they mean anything.
        to.addBool("inFront", s.z > 0);
    };
    auto colour = [](ReportWriter& to, Color c) {
        to.addNumber("r", c.r);
        to.addNumber("g", c.g);
        to.addNumber("b", c.b);
    };
    // The colour and tag fields are named by side, not by device, so own and enemy are chosen by
    // whether this device is the master.
    const bool master = own->master;
    colour(view.addObject("ownColor"), master ? own->masterClientColor : own->clientColor);
    colour(view.addObject("enemyColor"), master ? own->clientColor : own->masterClientColor);
    point(view.addObject("ownCastle"), ownEntity->position());
    // The enemy's castle is recognised as an entity other than our own that carries a
    // CastleMultiplayer.
    for (const auto& e : world.allEntities()) {
        if (e->isDestroyed() || e.get() == ownEntity) continue;
        if (e->get<CastleMultiplayer>()) point(view.addObject("enemyCastle"), e->position());
    }
    const std::string& ownTag = master ? own->masterClientUnit : own->clientUnit;
    const std::string& enemyTag = master ? own->clientUnit : own->masterClientUnit;
    // Soldiers are listed whether or not they fall inside the picture; the coordinates and inFront
    // let the reader sort them out.
    for (Entity* s : world.findAllWithTag(ownTag)) point(view.appendObject("ownSoldiers"), s->position());
    for (Entity* s : world.findAllWithTag(enemyTag)) point(view.appendObject("enemySoldiers"), s->position());
}

}  // namespace

class DuelBot::Mind {
public:
    // Runs again for each scene, so the settings are read anew while memory carries on.
    explicit Mind(World& w) : world(w) {
        tracing = envFlag("CROWNMARCH_BOT_TRACE");
        const char* n = std::getenv("CROWNMARCH_DUEL_BOT_NAME");
        name = n && *n ? n : defaultName;
        quitAfter = envSeconds("CROWNMARCH_DUEL_BOT_QUIT_AFTER");
        stay = envFlag("CROWNMARCH_DUEL_BOT_STAY");
        practice = envFlag("CROWNMARCH_DUEL_BOT_PRACTICE");
        const double most = envSeconds("CROWNMARCH_DUEL_BOT_MOST_SOLDIERS");
        // A fraction is cut off, so 2.9 allows two deployments. 0 allows none and -1 sets no
        // limit.
        mostDeployments = most >= 0 ? static_cast<int64_t>(most) : -1;
        memory.tookPart = true;
        sceneStart = world.time.time;
    }

    // Typed text goes out first, and only when the hand has finished the tap and wait queued
    // before it. Frames with a busy hand do not count towards thinkFrames. The hand is filled
    // last, so a gesture chosen in this call can start in this same call.
    void fill(InputState& state) {
        if (!typing.empty() && !hand.busy()) {
            state.typedText = typing;
            typing.clear();
        }
        if (!hand.busy() && ++framesIdle >= thinkFrames) {
            framesIdle = 0;
            think();
        }
        hand.fill(state);
    }

private:
    void trace(const char* format, ...) const {
        if (!tracing) return;
        // Stamped with the game's clock, the same one that the waits and limits below use.
        std::fprintf(stderr, "[duel bot %.2f] ", world.time.time);
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
        std::fputc('\n', stderr);
    }

    void think() {
        const std::string& scene = world.activeSceneName();
        if (scene == startMenuScene) return playMenu();
        if (scene == battlefieldScene) return playBattlefield();
        // The waiting room: the master takes both players on when the second arrives.
    }

    // Returns true only if a tap was really queued. Callers change their own state on true alone,
    // so a widget that cannot be tapped yet is simply tried again at a later decision.
    bool tap(const Entity* widget) {
        if (!widget) return false;
        std::optional<Vec2> at = tapPointOfWidget(world, *widget);
        if (!at) return false;
        hand.tap(*at);
        ++memory.counts.taps;
        return true;
    }

    void closeGame(const char* why) {
        // Keeps the first reason: once a quit has been requested, later calls change nothing.
        if (world.os().quitRequested()) return;
        trace("closes the game: %s", why);
        memory.quitReason = why;
        world.os().quit();
    }

    // ---- "Start Menu" ---------------------------------------------------------------------------------------

    void playMenu() {
        // memory survived the scene change, so a started duel means that this is the return to the
        // menu and not the first visit.
        if (memory.duelStarted) {
            // Back from a duel: a player who has seen it through closes the game.
            if (world.time.time - sceneStart >= menuAfterDuelSeconds && !stay) closeGame("back on the menu");
            return;
        }
        MainMenu* menu = world.findComponent<MainMenu>();
        // Pressing has to wait until the menu exists and is no longer connecting.
        if (!menu || menu->connecting()) return;
        // Checked before pressedStart, so the name is still entered if its screen appears after
        // the start button was pressed.
        if (shown(menu->nameScreen)) return enterName(*menu);
        // One press is enough for a scene. The flag belongs to Mind and starts as false again with
        // the next bot.
        if (pressedStart) return;
        if (tap(shownButtonCalling(world, practice ? "Practice" : "Battle"))) {
            pressedStart = true;
            trace(practice ? "presses practice" : "presses start");
        }
    }

    void enterName(MainMenu& menu) {
        // Takes two decisions: the first taps the field and queues the name, the second presses
        // the button that submits it. Clearing typed afterwards means that the name is entered
        // again if the screen is still there.
        if (!typed) {
            if (!tap(menu.nameInput.get())) return;
            typing = name;  // typed once the field has the focus
            typed = true;
            hand.wait(2);
            trace("types the name %s", name.c_str());
            return;
        }
        if (tap(shownButtonCalling(world, "SubmitName"))) typed = false;
    }

    // ---- "Battlefield" --------------------------------------------------------------------------------------

    void playBattlefield() {
        // The checks below are in order of priority: end of the duel, early exit, aiming the bomb,
        // running selection mode, arming the bomb, starting a group move and last deploying. Each
        // decision takes one of them.
        CastleMultiplayer* own = ownCastle();
        // After the end both devices leave the room, which takes the castles away; the results panel stays.
        const bool over = memory.duelStarted && (!own || own->battleEnded);
        if (!over && (!own || !own->gameUI)) return;  // before "StartGame"
        if (!memory.duelStarted) {
            memory.duelStarted = true;
            duelStart = world.time.time;
        }
        if (over) {
            // Noted once, so that resultsSeconds counts from the first sight of the end and not
            // from each decision.
            if (!memory.duelEnded) {
                memory.duelEnded = true;
                endSeen = world.time.time;
            }
            if (world.time.time - endSeen >= resultsSeconds && !stay) closeGame("the duel is over");
            return;
        }
        // With a limit of 0 the bot leaves at the decision that first sees the duel running.
        if (quitAfter >= 0 && world.time.time - duelStart >= quitAfter) return closeGame("leaves mid-duel");
        GameUI& ui = *own->gameUI;
        // Must come before the branches below, which all work on the three lists it fills.
        readField(*own);
        if (shown(ui.bombRange)) return dropBomb(*own);
        if (own->selectionMode) return commandGroup(*own);
        // A charged bomb is armed only when there is already a place worth dropping it.
        if (own->bombProgress >= 1 && bombTarget(*own)) {
            if (tap(ui.bombButton.get())) {
                ++memory.counts.bombsArmed;
                trace("arms the bomb");
            }
            return;
        }
        if (wantsToMove()) {
            if (tap(ui.selectionButton.get())) {
                ++memory.counts.selectionToggles;
                // Set only after a successful tap, so commandGroup() begins with the rectangle
                // once selection mode is on.
                movePhase = MovePhase::draw;
                trace("selection mode on, %zu soldiers to send", ownSoldiers.size());
            }
            return;
        }
        deploy(*own);
    }

    CastleMultiplayer* ownCastle() const {
        Entity* e = CastleMultiplayer::LocalCastle.get();
        return e ? e->get<CastleMultiplayer>() : nullptr;
    }

    CastleMultiplayer* enemyCastle(const CastleMultiplayer& own) const {
        for (const auto& e : world.allEntities()) {
            if (e->isDestroyed()) continue;
            CastleMultiplayer* c = e->get<CastleMultiplayer>();
            if (c && c != &own) return c;
        }
        return nullptr;
    }

    // Refreshes the lists at each decision, because soldiers and castle parts may have gone since
    // the last one and the pointers are plain.
    void readField(const CastleMultiplayer& own) {
        const bool master = own.master;
        const std::string& ownTag = master ? own.masterClientUnit : own.clientUnit;
        const std::string& enemyTag = master ? own.clientUnit : own.masterClientUnit;
        ownSoldiers = world.findAllWithTag(ownTag);
        enemySoldiers = world.findAllWithTag(enemyTag);
        const std::string& enemyCastleTag = master ? own.clientCastle : own.masterClientCastle;
        enemyParts = world.findAllWithTag(enemyCastleTag);
    }

    bool wantsToMove() const {
        // lastMove is set when selection mode is left, so the pause of moveEverySeconds runs from
        // the end of one group order to the start of the next.
        return ownSoldiers.size() >= leastGroup && world.time.time - lastMove >= moveEverySeconds &&
               !enemyParts.empty();
    }

    // The own half's deploy point: between the own castle and the middle, spread across the field.
    void deploy(CastleMultiplayer& own) {
        // The count is kept in memory, so the limit holds for the whole run and not for one scene.
        if (mostDeployments >= 0 && memory.counts.deployTaps >= mostDeployments) return;
        const int troop = chooseTroop(own);
        if (troop < 0) return;
        // Deploying takes two decisions: one taps the troop's button, and a later one, when the
        // game shows the troop as selected, taps the ground.
        if (own.selectedUnit != troop) {
            Entity* button = own.troops[static_cast<size_t>(troop)].button.get();
            if (tap(button)) {
                ++memory.counts.troopChoices;
                trace("chooses troop %d", troop);
            }
            return;
        }
        const Vec3 castle = own.entity().position();
        const float side = castle.x < 0 ? -1.0f : 1.0f;
        // A castle at x = -20 gives max(3, 11) = 11 on its own side, so -11. One at x = -4 would
        // give 2.2, and the minimum makes it -3.
        const float x = side * std::max(leastDeployX, std::fabs(castle.x) * deployShare);
        // Spread across the field in a fixed pattern: the game's own random draws stay the game's.
        constexpr float spreadPattern[] = {0, 0.6f, -0.5f, 0.9f, -0.9f, 0.3f, -0.2f};
        // The second deployment lands 6 * 0.6 = 3.6 beside the castle's line. The counter moves on
        // even if the point cannot be tapped, so the next attempt tries another spot.
        const float z = castle.z + deploySpread * spreadPattern[deployCount++ % std::size(spreadPattern)];
        std::optional<Vec2> at = tapPointOfGround(world, {x, castle.y, z});
        if (!at) return;
        hand.tap(*at);
        ++memory.counts.taps;
        ++memory.counts.deployTaps;
        trace("deploys troop %d at x %.1f z %.1f (gold %.0f)", troop, x, z, own.gold);
    }

    // The dearest troop the gold pays for; -1 while none.
    int chooseTroop(const CastleMultiplayer& own) const {
        // With 50 gold and costs of 20, 40 and 60, the one for 40 is chosen. Between equal costs
        // the earlier index stays, and entries without a button are left out.
        int best = -1;
        for (size_t i = 0; i < own.troops.size(); ++i) {
            const Troop& t = own.troops[i];
            if (!t.button || static_cast<float>(t.troopCosts) > own.gold) continue;
            if (best < 0 || t.troopCosts > own.troops[static_cast<size_t>(best)].troopCosts) best = static_cast<int>(i);
        }
        return best;
    }

    // Selection mode: a rectangle over the own soldiers, an order at the enemy castle, selection mode off.
    void commandGroup(CastleMultiplayer& own) {
        GameUI& ui = *own.gameUI;
        // Each decision does one phase. The first two move on before they try their gesture, so a
        // missing rectangle or order point cannot hold the bot in selection mode.
        switch (movePhase) {
            case MovePhase::draw: {
                movePhase = MovePhase::order;
                if (std::optional<std::pair<Vec2, Vec2>> box = soldiersBox()) {
                    hand.drag(box->first, box->second, dragFrames);
                    ++memory.counts.rectangles;
                    trace("draws a rectangle over its soldiers");
                }
                return;
            }
            case MovePhase::order: {
                movePhase = MovePhase::leave;
                if (std::optional<Vec2> at = orderPoint(own)) {
                    hand.rightClick(*at);
                    ++memory.counts.moveOrders;
                    trace("orders its soldiers at the enemy castle");
                }
                return;
            }
            case MovePhase::leave:
            // Also reached if selection mode is on without a phase begun by the bot; it is then
            // just switched off.
            case MovePhase::none:
                // The phase changes only if the tap was queued, so leaving is tried again until it
                // is.
                if (tap(ui.selectionButton.get())) {
                    ++memory.counts.selectionToggles;
                    movePhase = MovePhase::none;
                    lastMove = world.time.time;
                }
                return;
        }
    }

    // The screen box around every own soldier on the screen, with a margin, kept off the screen's edges.
    std::optional<std::pair<Vec2, Vec2>> soldiersBox() const {
        Camera* camera = world.mainCamera();
        if (!camera) return std::nullopt;
        const float w = static_cast<float>(world.screen.width), h = static_cast<float>(world.screen.height);
        // Starts inside out, with the minimum at the far edges and the maximum at zero, so the
        // first soldier seen sets all four sides.
        float x0 = w, y0 = h, x1 = 0, y1 = 0;
        int seen = 0;
        for (Entity* s : ownSoldiers) {
            Vec3 p = camera->worldToScreenPoint(s->position());
            // Soldiers behind the camera or outside the screen would stretch the box to points
            // that cannot be dragged over.
            if (p.z <= 0 || p.x < 0 || p.y < 0 || p.x > w || p.y > h) continue;
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            ++seen;
        }
        if (seen == 0) return std::nullopt;
        // On a 1920 by 1080 screen this is 64 pixels, which gives even a single soldier a box of
        // real size. Clamping keeps it at least one pixel inside the edges.
        const float margin = std::max(w, h) / 30.0f;
        auto clampX = [&](float v) { return std::clamp(v, 1.0f, w - 1); };
        auto clampY = [&](float v) { return std::clamp(v, 1.0f, h - 1); };
        return std::make_pair(Vec2{clampX(x0 - margin), clampY(y0 - margin)},
                              Vec2{clampX(x1 + margin), clampY(y1 + margin)});
    }

    // Ground just in front of the nearest enemy castle part, on the enemy's half.
    std::optional<Vec2> orderPoint(const CastleMultiplayer& own) const {
        const Vec3 castle = own.entity().position();
        const Entity* nearest = nullptr;
        float best = std::numeric_limits<float>::max();
        for (Entity* part : enemyParts) {
            // Measured from the own castle, not from the soldiers, so the choice does not shift as
            // they advance.
            const float d = flatDistance(part->position(), castle);
            if (d < best) best = d, nearest = part;
        }
        if (!nearest) return std::nullopt;
        Vec3 p = nearest->position();
        const float towardsUs = castle.x < p.x ? -1.0f : 1.0f;
        // For a part at x = 20 and an own castle at x = -20, the order goes to x = 16, on the near
        // side of the part.
        return tapPointOfGround(world, {p.x + towardsUs * 4, castle.y, p.z});
    }

    // The enemy soldier with the most other enemies within the bomb's blast, when enough stand there.
    const Entity* bombTarget(const CastleMultiplayer& own) const {
        // bombRange is taken as the width of the blast, so half of it is the radius.
        const float radius = own.bombRange * 0.5f;
        const Entity* best = nullptr;
        int most = 0;
        for (const Entity* a : enemySoldiers) {
            int near = 0;
            // The soldier itself is counted too, at distance 0, so a lone enemy has a count of 1.
            for (const Entity* b : enemySoldiers)
                if (flatDistance(a->position(), b->position()) <= radius) ++near;
            if (near > most) most = near, best = a;
        }
        // With two or more enemies at least two must stand together, but a single remaining one is
        // enough. With none left, best is still null.
        return most >= std::min<int>(leastBombVictims, static_cast<int>(enemySoldiers.size())) ? best : nullptr;
    }

    void dropBomb(CastleMultiplayer& own) {
        const Entity* target = bombTarget(own);
        std::optional<Vec2> at;
        if (target) at = tapPointOfGround(world, target->position());
        if (!at) {
            // Nothing worth the bomb any more: keep aiming at the middle of the enemy half.
            if (CastleMultiplayer* enemy = enemyCastle(own)) {
                const Vec3 e = enemy->entity().position();
                // An enemy castle at x = 20 gives a point at x = 11, the same share that deploy()
                // uses on the own side.
                at = tapPointOfGround(world, {e.x * deployShare, e.y, e.z});
            }
        }
        // Without a point on the screen nothing is tapped, and the next decision tries again while
        // the aim is still shown.
        if (!at) return;
        hand.tap(*at);
        ++memory.counts.bombsDropped;
        trace("drops the bomb");
    }

    enum class MovePhase { none, draw, order, leave };

    World& world;
    BotHand hand;
    bool tracing = false;
    std::string name;
    double quitAfter = -1;
    bool stay = false;
    bool practice = false;
    int64_t mostDeployments = -1;
    // The times from here to lastMove are on the world's clock and start anew with each Mind,
    // unlike the counts in memory.
    double sceneStart = 0;
    double duelStart = 0;
    double endSeen = 0;
    double lastMove = 0;
    int framesIdle = 0;
    size_t deployCount = 0;
    bool typed = false;
    // Text waiting for the hand to be free; fill() hands it over once and empties it.
    std::string typing;
    bool pressedStart = false;
    MovePhase movePhase = MovePhase::none;
    // Plain pointers, to be used only within the decision whose readField() filled them.
    std::vector<Entity*> ownSoldiers, enemySoldiers, enemyParts;
};

DuelBot::DuelBot(World& world) : mind(std::make_unique<Mind>(world)) {}
// Defined here because unique_ptr needs the complete Mind to delete it, and Mind is defined in
// this file.
DuelBot::~DuelBot() = default;

// The world passed in is not needed, since Mind keeps the reference it was built with.
void DuelBot::fill(InputState& state, World&) {
    mind->fill(state);
}

bool isDuelScene(World& world) {
    const std::string& scene = world.activeSceneName();
    return scene == startMenuScene || scene == waitingRoomScene || scene == battlefieldScene;
}

void registerDuelBot() {
    registerBot("duel", isDuelScene,
                [](World& world) -> std::unique_ptr<InputSource> { return std::make_unique<DuelBot>(world); });
    // Without this, a second run in the same process would start with the counts and the ended
    // duel of the first.
    registerRunStartHook("duelBot", [] { memory = BotMemory{}; });
    registerReportSection("duelBot", [](World& world, ReportWriter& out) {
        // A run in which the bot did not play adds nothing to this section.
        if (!memory.tookPart) return;
        const DuelBot::Counts& c = memory.counts;
        out.addBool("duelStarted", memory.duelStarted);
        out.addBool("duelEnded", memory.duelEnded);
        out.addString("quitReason", memory.quitReason);
        out.addInteger("taps", c.taps);
        out.addInteger("deployTaps", c.deployTaps);
        out.addInteger("troopChoices", c.troopChoices);
        out.addInteger("rectangles", c.rectangles);
        out.addInteger("moveOrders", c.moveOrders);
        out.addInteger("bombsArmed", c.bombsArmed);
        out.addInteger("bombsDropped", c.bombsDropped);
        out.addInteger("selectionToggles", c.selectionToggles);
        writeView(world, out);
    });
}

}  // namespace crown
