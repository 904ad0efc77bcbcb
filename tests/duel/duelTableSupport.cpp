/*
 * Lays a duel between a real game world and a scripted peer, which meet through a room server on
 * this machine. The constructor brings both into one room in the order that gives the device the
 * wanted role, then lays the ground, flags and display and initializes both castles. After that a
 * test moves everything on through runFrames or runUntil, which step the world and pump the peer
 * in turn. Input is a queue of steps played back by the world's frames, while the peer's side is
 * played by sending room messages by hand.
 */
#include "duelTableSupport.h"

#include <chrono>
#include <thread>

#include "../room/loopbackAnswer.h"
#include "crownBuildPaths.h"
#include "duel/MobileMultiplayer.h"
#include "game/gameComponents.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/room/enetLink.h"
#include "platform/room/networkView.h"
#include "platform/ui/uiComponents.h"

namespace crown::test {

using namespace std::chrono_literals;

namespace {

constexpr float frameSeconds = 1.0f / 60;
// Generous: the machine may be busy with other tests, and a table that is not laid fails every case.
constexpr auto meetingLimit = 15s;
// Both ways of meeting use these places, so the master's castle stands at x = -32 whichever side
// the device plays.
const Vec3 masterCastleAt{-32, 0, 0};
const Vec3 clientCastleAt{32, 0, 0};

}  // namespace

// Plays one queued step per call. With the queue empty the pointer stays where it was last and no
// button counts as held, so a long press needs a hold step for each further frame.
void DuelInput::fill(InputState& s, World&) {
    s.mousePosition = last;
    if (steps.empty()) return;
    const Step st = steps.front();
    steps.pop_front();
    s.mousePosition = last = st.at;
    switch (st.kind) {
        case Kind::press:
            s.mouseDown[st.button] = s.mouseHeld[st.button] = true;
            break;
        case Kind::hold:
            s.mouseHeld[st.button] = true;
            break;
        case Kind::release:
            s.mouseUp[st.button] = true;
            break;
        case Kind::key:
            s.keysDown.set(static_cast<size_t>(st.key));
            break;
        case Kind::idle:
            break;
    }
}

std::string textOf(const Ref<Entity>& e) {
    if (!e) return "(no entity)";
    const UiText* t = e->getInChildren<UiText>(true);
    return t ? t->text : "(no text)";
}

bool isShown(const Ref<Entity>& e) {
    return e && e->activeSelf();
}

DuelTable::DuelTable(TableOptions options)
    : master(options.deviceIsMaster), assets(CROWN_SOURCE_ASSETS), world(assets) {
    registerGameComponents();
    // Static state would otherwise carry over from an earlier table in the same process.
    CastleMultiplayer::resetShared();
    MobileMultiplayer::resetSharedFlags();
    client = std::make_unique<RoomClient>(
        world, std::make_unique<EnetLink>(RoomAddress{"127.0.0.1", server.port(), false, loopbackAnswerMs}));
    world.setRoomService(client.get());
    world.setInputSource(&input);
    client->setNickname(master ? "Device" : "Device client");
    // The meeting is in void helpers because a fatal assertion returns from its function and
    // cannot be used in a constructor. Such a return ends only the helper, so the constructor goes
    // on and checks the castles itself.
    if (master)
        meetAsMaster();
    else
        meetAsClient();
    layTable(options);
    // Stops the case at once rather than letting it reach for castles that are not there.
    if (!ownCastle || !otherCastle || !gameUI) throw std::runtime_error("the duel table could not be laid");
}

// Serves both roles: the peer asks for any room and creates one for two only when none is found.
// If the device already has a room open, the peer lands there as the second player.
bool DuelTable::peerJoins() {
    if (!peer.connect(server.port(), meetingLimit)) return false;
    peer.send(room::Hello{room::protocolVersion, "1", "Peer"});
    if (!peer.take<room::Welcome>(meetingLimit)) return false;
    peer.send(room::JoinRandom{});
    const auto end = std::chrono::steady_clock::now() + meetingLimit;
    while (std::chrono::steady_clock::now() < end) {
        // The device under test keeps its own connection alive meanwhile.
        world.runFrame(frameSeconds);
        peer.pump(2ms);
        if (peer.take<room::JoinRandomFailed>(0ms)) peer.send(room::CreateRoom{2});
        if (peer.take<room::Joined>(0ms)) return true;
    }
    return false;
}

DuelTable::~DuelTable() {
    world.setInputSource(nullptr);
    client.reset();
    world.setRoomService(nullptr);
}

// The device creates the room before the peer looks for one, which makes it the master. Each wait
// matters, since the next step relies on an answer that arrives only while frames run.
void DuelTable::meetAsMaster() {
    ASSERT_TRUE(client->connect("1"));
    ASSERT_TRUE(runUntil([&] { return client->isConnectedAndReady(); }));
    client->createRoom(2);
    ASSERT_TRUE(runUntil([&] { return client->inRoom(); }));
    ASSERT_TRUE(peerJoins());
    ASSERT_TRUE(runUntil([&] { return client->players().size() == 2; }));
    ownCastle = client->instantiate("duel/castle", masterCastleAt, Quat::euler(0, 180, 0));
    ASSERT_NE(ownCastle, nullptr);
    // The test picks the view id itself, so it can wait for exactly this castle to appear in the
    // device's world.
    peer.send(room::Spawn{200001, "duel/castle", clientCastleAt, Quat::identity(), 0});
    ASSERT_TRUE(runUntil([&] { return client->findView(200001) != nullptr; }));
    otherCastle = &client->findView(200001)->entity();
}

// The reverse order: the peer finds no room and opens its own, and only then does the device
// connect and join it.
void DuelTable::meetAsClient() {
    ASSERT_TRUE(peerJoins());
    ASSERT_TRUE(client->connect("1"));
    ASSERT_TRUE(runUntil([&] { return client->isConnectedAndReady(); }));
    client->joinRandomRoom();
    ASSERT_TRUE(runUntil([&] { return client->inRoom(); }));
    peer.send(room::Spawn{100001, "duel/castle", masterCastleAt, Quat::euler(0, 180, 0), 0});
    ASSERT_TRUE(runUntil([&] { return client->findView(100001) != nullptr; }));
    otherCastle = &client->findView(100001)->entity();
    ownCastle = client->instantiate("duel/castle", clientCastleAt, Quat::identity());
    ASSERT_NE(ownCastle, nullptr);
}

void DuelTable::layTable(const TableOptions& options) {
    // A failed meeting has already been reported, so the rest is left out.
    if (!ownCastle || !otherCastle) return;
    ground = world.createEntity("Ground");
    ground->setTag("Battle ground");
    auto* box = ground->add<BoxCollider>();
    // Centred half a unit down with a height of 1, the box has its top at y = 0, where the castles
    // and flags stand. It reaches 60 to each side, past the castles at 32.
    box->center = {0, -0.5f, 0};
    box->size = {120, 1, 60};
    box->shapeChanged();
    for (float x : {-20.0f, 20.0f}) {
        Entity* f = world.createEntity("Flag");
        f->setTag("Flag");
        f->setPosition({x, 0, 25});
        f->add<MeshRenderer>()->mesh = "box";
        flags.push_back(f);
    }
    Entity* display = world.spawn("duel/ui/gameUI", {}, Quat::identity());
    ASSERT_NE(display, nullptr);
    gameUI = display->get<GameUI>();
    // The castles' first tick: their side is known once the room gave their views to their owners.
    runFrames(1);
    // Tuning comes after the first tick and before Initialize, so that Initialize already works
    // with the changed values.
    if (options.tune) {
        options.tune(own());
        options.tune(other());
    }
    own().Initialize();
    other().Initialize();
}

void DuelTable::runFrames(int count) {
    for (int i = 0; i < count; ++i) {
        world.runFrame(frameSeconds);
        peer.pump(0ms);
        // Frames run without waiting for real time, so a short sleep after every fourth one gives
        // the messages a chance to travel. Sixty frames, one second of game time, sleep about 15
        // ms.
        if (i % 4 == 3) std::this_thread::sleep_for(1ms);
    }
}

// The limit is wall-clock time, while the world advances a sixtieth of a second per pass, so game
// time can run well ahead of it.
bool DuelTable::runUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        world.runFrame(frameSeconds);
        peer.pump(0ms);
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    // Asks once more after the limit, so a condition that is met at the last moment, or a limit of
    // zero, still gets an answer.
    return done();
}

Vec2 DuelTable::screenPoint(Vec3 at) const {
    const Camera* camera = world.mainCamera();
    if (!camera) return {};
    const Vec3 p = camera->worldToScreenPoint(at);
    return {p.x, p.y};
}

void DuelTable::tapAt(Vec3 at, int button) {
    const Vec2 p = screenPoint(at);
    input.press(p, button);
    // Only a left press is followed by a release. The two frames then play the press and the
    // release.
    if (button == mouseLeft) input.release(p);
    runFrames(2);
}

// A `through` of zero stands for the peer's own castle view.
void DuelTable::peerCall(std::string method, room::CallTarget target, room::WireValues args, int32_t through) {
    peer.send(room::Call{through ? through : peerCastleView(), target, std::move(method), std::move(args)});
}

void DuelTable::peerStream(room::WireValues fields) {
    peer.send(room::Stream{peerCastleView(), std::move(fields)}, room::streamChannel);
}

std::optional<room::Called> DuelTable::peerReceives(const std::string& method, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        runFrames(1);
        // Calls with other names are taken off the queue and dropped, so calls have to be awaited
        // in the order they arrive.
        while (auto called = peer.take<room::Called>(0ms))
            if (called->method == method) return called;
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

// Finds the new soldier by comparing the lists before and after the spawn. The master's castle
// spawns for both sides; `masterSide` is passed on to it.
Unit& DuelTable::soldier(Vec3 at, bool masterSide, int troop) {
    const std::vector<Unit*> before = soldiers();
    masterCastle().SpawnUnit(at, masterSide, troop);
    runFrames(1);
    for (Unit* u : soldiers())
        if (std::find(before.begin(), before.end(), u) == before.end()) return *u;
    ADD_FAILURE() << "no soldier was spawned";
    // A reference has to be returned even after the failure was recorded, so an unused unit
    // serves.
    static Unit none;
    return none;
}

std::vector<Unit*> DuelTable::soldiers() const {
    std::vector<Unit*> out;
    for (auto& [id, view] : world.networkViews())
        if (!view->entity().isDestroyed())
            if (Unit* u = view->entity().get<Unit>()) out.push_back(u);
    // Ordering by view id keeps positions in the list the same from call to call while no soldier
    // comes or goes.
    std::sort(out.begin(), out.end(), [](Unit* a, Unit* b) {
        return a->entity().get<NetworkView>()->viewId < b->entity().get<NetworkView>()->viewId;
    });
    return out;
}

}  // namespace crown::test
