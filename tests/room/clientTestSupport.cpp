/*
 * Lets tests run whole game worlds against a room server in one process and see what reached them.
 * The probe components write each call they receive to the journal of their own world, while an
 * event log records what the room client reports. A Device ties a world, a client and such a log
 * together. Nothing moves by itself: the pump functions run the worlds' frames until a condition
 * holds, and enterRoom and meet use them to take devices step by step into a shared room.
 */
#include "clientTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "crownBuildPaths.h"
#include "platform/core/stateStream.h"

namespace crown::test {

namespace {

// The scene name shows where a call arrived: with an active scene named menu, StartGame is logged
// as "StartGame in menu".
void note(Component& c, const std::string& line) {
    c.world().systemState<RoomJournal>().lines.push_back(line + " in " + c.world().activeSceneName());
}

}  // namespace

// The two strengths are both fields and streamed state, while survive is a field only and is not
// part of the stream.
void RoomCastleProbe::declare(ClassBuilder<RoomCastleProbe>& b) {
    b.field("survive", &RoomCastleProbe::survive)
        .field("masterCastleStrength", &RoomCastleProbe::masterCastleStrength)
        .field("clientCastleStrength", &RoomCastleProbe::clientCastleStrength)
        .method("Note", &RoomCastleProbe::Note)
        .method("ClientSpawn", &RoomCastleProbe::ClientSpawn)
        .method("MoveSelected", &RoomCastleProbe::MoveSelected)
        .method("EndBattle", &RoomCastleProbe::EndBattle)
        .stream({"masterCastleStrength", "clientCastleStrength"});
}

// Lets a test choose whether the probe outlives a scene change.
void RoomCastleProbe::awake() {
    if (survive) entity().dontDestroyOnLoad();
}

void RoomCastleProbe::Note(const std::string& text) {
    note(*this, "Note " + text);
}

void RoomCastleProbe::ClientSpawn(Vec3 position, int32_t selected) {
    note(*this, "ClientSpawn " + describeValue(position) + " " + std::to_string(selected));
}

void RoomCastleProbe::MoveSelected(Vec3 target, const std::vector<int32_t>& ids) {
    note(*this, "MoveSelected " + describeValue(target) + " " + describeValue(ids));
}

void RoomCastleProbe::EndBattle(float seconds, bool masterWon, int32_t masterKills, int32_t clientKills) {
    note(*this, "EndBattle " + describeValue(seconds) + " " + describeValue(masterWon) + " " +
                    std::to_string(masterKills) + " " + std::to_string(clientKills));
}

void RoomSoldierProbe::declare(ClassBuilder<RoomSoldierProbe>& b) {
    b.method("SetLocalState", &RoomSoldierProbe::SetLocalState).stream(&RoomSoldierProbe::serializeState);
}

void RoomSoldierProbe::SetLocalState(bool isLocal) {
    local = isLocal;
    note(*this, "SetLocalState " + describeValue(isLocal));
}

// Writing and reading share this one function, so the order of health, position and attacking is
// the same on both sides. The position needs its own branch because it is reached through a getter
// and a setter, not a plain member.
void RoomSoldierProbe::serializeState(StateStream& s) {
    s.serialize(health);
    if (s.isWriting())
        s.send(entity().position());
    else
        entity().setPosition(s.receive<Vec3>(entity().position()));
    s.serialize(attacking);
}

void RoomStartProbe::declare(ClassBuilder<RoomStartProbe>& b) {
    b.method("StartGame", &RoomStartProbe::StartGame);
}

void RoomStartProbe::StartGame() {
    note(*this, "StartGame");
}

void registerRoomProbes() {
    classOf<RoomCastleProbe>();
    classOf<RoomSoldierProbe>();
    classOf<RoomStartProbe>();
}

// Matches whole lines only; a part of a line is not found.
bool EventLog::has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void EventLog::onLeftRoom() {
    lines.push_back("left room");
    // Without a world the line is still logged, but the count keeps its earlier value.
    if (!world) return;
    int n = 0;
    // Counted inside the callback, so it tells which spawned entities were still alive at that
    // very moment. Views that belong to the scene are left out.
    for (auto& [id, view] : world->networkViews())
        if (!view->isSceneView() && !view->entity().isDestroyed()) ++n;
    entitiesAtLeftRoom = n;
}

// The fixtures are found next to the assets folder: /src/assets gives /src/tests/fixtures/room.
std::string roomFixtureRoot() {
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/room").string();
}

LoopbackRoomServer::LoopbackRoomServer() {
    room::ServerSettings settings;
    settings.address = "127.0.0.1";
    settings.port = 0;
    settings.statusSeconds = 0;
    std::string error;
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // start is recorded and the test carries on.
    if (!thread.start(settings, error, [](std::string_view) {})) ADD_FAILURE() << "no room server: " << error;
}

Device::Device(uint16_t port, const std::string& nickname, std::unique_ptr<RoomLink> link) {
    registerRoomProbes();
    // A caller may pass its own link; without one the device connects to the given loopback port.
    if (!link) link = std::make_unique<EnetLink>(RoomAddress{"127.0.0.1", port, false, loopbackAnswerMs});
    client = std::make_unique<RoomClient>(world, std::move(link));
    world.setRoomService(client.get());
    // Set before the listener is added, so the log can count entities from the first event on.
    events.world = &world;
    client->addListener(&events);
    client->setNickname(nickname);
    std::string error;
    if (!world.loadSceneNow("menu", error)) ADD_FAILURE() << error;
}

Device::~Device() {
    // The listener goes while the client still exists.
    client->removeListener(&events);
    client.reset();
    world.setRoomService(nullptr);
}

// Gives one "id name owner" text for each live spawned entity, such as "12 Soldier 2". Sorting
// makes lists from different devices comparable; it goes by text, so "10 ..." comes before "9
// ...".
std::vector<std::string> networkedEntitiesOf(const World& world) {
    std::vector<std::string> out;
    for (auto& [id, view] : world.networkViews())
        if (!view->isSceneView() && !view->entity().isDestroyed())
            out.push_back(std::to_string(id) + " " + view->entity().name() + " " + std::to_string(view->ownerPlayer()));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> Device::networkedEntities() const {
    return networkedEntitiesOf(world);
}

// The limit is wall time, but each round advances every world by a fixed 1/60 s, so game time can
// run much faster than the clock. The condition is checked after all worlds have had their frame,
// and once more at the end; with a limit of 0 that last check is the only one.
bool runWorldsUntil(std::span<World* const> worlds, const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (World* w : worlds) w->runFrame(1.0f / 60);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

bool pumpUntil(std::initializer_list<Device*> devices, const std::function<bool()>& done, double seconds) {
    std::vector<World*> worlds;
    for (Device* d : devices) worlds.push_back(&d->world);
    return runWorldsUntil(worlds, done, seconds);
}

void pumpFor(std::initializer_list<Device*> devices, double seconds) {
    // The condition never holds, so the full time is always used up.
    pumpUntil(
        devices, [] { return false; }, seconds);
}

::testing::AssertionResult enterRoom(Device& d, bool create) {
    // A device that is already connected goes straight on to joining.
    if (!d.room().isConnectedAndReady() && !d.room().connect("1"))
        return ::testing::AssertionFailure() << "connect did not start";
    if (!pumpUntil({&d}, [&] { return d.room().isConnectedAndReady(); }))
        return ::testing::AssertionFailure() << "never connected";
    d.room().joinRandomRoom();
    if (create) {
        // The creating device waits for its random join to fail before it asks for a room of its
        // own.
        if (!pumpUntil({&d}, [&] { return d.events.has("join random failed"); }))
            return ::testing::AssertionFailure() << "joining a random room did not fail";
        d.room().createRoom(2);
    }
    if (!pumpUntil({&d}, [&] { return d.room().inRoom(); })) return ::testing::AssertionFailure() << "never joined";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult meet(Device& a, Device& b) {
    // The order matters: the first device has to open the room before the second can join it at
    // random.
    if (auto r = enterRoom(a, true); !r) return r;
    if (auto r = enterRoom(b, false); !r) return r;
    // The second device being in the room does not mean the first has heard of it, so both worlds
    // run on until the first one's player list shows two.
    if (!pumpUntil({&a, &b}, [&] { return a.room().players().size() == 2; }))
        return ::testing::AssertionFailure() << "the master never saw the second player";
    return ::testing::AssertionSuccess();
}

}  // namespace crown::test
