#pragma once
// One device of an online duel under test: a world with the repository's assets and a room client, sharing a room
// on a loopback server with a scripted peer that speaks the wire itself. The castle controller keeps this
// device's castle in a shared value, so only one device may live in the process; the peer is the other device,
// played message by message. The table holds both castles, a ground, flags on both halves and the duel's display,
// and "StartGame" has initialised both castles.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../room/serverTestClient.h"
#include "duel/CastleMultiplayer.h"
#include "duel/GameUI.h"
#include "duel/Unit.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/room/roomClient.h"
#include "platform/scene/assets.h"

namespace crown::test {

// Pointer gestures and keys played into the next frames, one step a frame; nothing held once the steps are out.
class DuelInput final : public InputSource {
public:
    void press(Vec2 at, int button = mouseLeft) { steps.push_back({Kind::press, at, button, Key::None}); }
    void hold(Vec2 at) { steps.push_back({Kind::hold, at, mouseLeft, Key::None}); }
    void release(Vec2 at) { steps.push_back({Kind::release, at, mouseLeft, Key::None}); }
    void move(Vec2 at) { steps.push_back({Kind::idle, at, mouseLeft, Key::None}); }
    void key(Key k) { steps.push_back({Kind::key, last, mouseLeft, k}); }
    bool done() const { return steps.empty(); }
    void fill(InputState& s, World&) override;

private:
    enum class Kind { press, hold, release, idle, key };
    struct Step {
        Kind kind;
        Vec2 at;
        int button;
        Key key;
    };
    std::deque<Step> steps;
    Vec2 last;
};

struct TableOptions {
    bool deviceIsMaster = true;
    // Changes to the castle template's values, applied to both castles before "StartGame".
    std::function<void(CastleMultiplayer&)> tune;
};

class DuelTable {
public:
    explicit DuelTable(TableOptions options);
    explicit DuelTable(bool deviceIsMaster = true) : DuelTable(TableOptions{deviceIsMaster, {}}) {}
    ~DuelTable();

    CastleMultiplayer& own() { return *ownCastle->get<CastleMultiplayer>(); }
    CastleMultiplayer& other() { return *otherCastle->get<CastleMultiplayer>(); }
    CastleMultiplayer& masterCastle() { return master ? own() : other(); }
    CastleMultiplayer& clientCastle() { return master ? other() : own(); }
    GameUI& ui() { return *gameUI; }
    int32_t peerCastleView() const { return master ? 200001 : 100001; }

    // Frames of 1/60 s; messages on the wire are given real time to travel.
    void runFrames(int count);
    void runSeconds(float seconds) { runFrames(static_cast<int>(seconds * 60 + 0.5f)); }
    // Runs frames until `done` holds (at most `seconds` of real time); whether it held.
    bool runUntil(const std::function<bool()>& done, double seconds = 15);

    // The screen point of a world point, by the main camera.
    Vec2 screenPoint(Vec3 world) const;
    // A tap (press, then release) at a world point.
    void tapAt(Vec3 world, int button = mouseLeft);

    // The peer's side of the wire.
    // A call through the peer's castle, or through the view `through` when given.
    void peerCall(std::string method, room::CallTarget target, room::WireValues args, int32_t through = 0);
    void peerStream(room::WireValues fields);
    // The next call the peer receives with this method name (other messages are passed over), within `limit`.
    std::optional<room::Called> peerReceives(const std::string& method,
                                             std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

    // A soldier spawned by the master as the castle's SpawnUnit does, started by a frame.
    Unit& soldier(Vec3 at, bool masterSide, int troop = 0);
    // The networked soldiers on this device now.
    std::vector<Unit*> soldiers() const;

    bool master;
    room::test::LoopbackServer server;
    Assets assets;
    World world;
    std::unique_ptr<RoomClient> client;
    room::test::TestClient peer;
    DuelInput input;
    LogCapture log;
    Entity* ownCastle = nullptr;
    Entity* otherCastle = nullptr;
    GameUI* gameUI = nullptr;
    Entity* ground = nullptr;
    std::vector<Entity*> flags;

private:
    bool peerJoins();
    void meetAsMaster();
    void meetAsClient();
    void layTable(const TableOptions& options);
};

// The text shown by an entity with a text (on it or below it).
std::string textOf(const Ref<Entity>& e);
bool isShown(const Ref<Entity>& e);

}  // namespace crown::test
