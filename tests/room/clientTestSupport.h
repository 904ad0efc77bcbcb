#pragma once
// Devices for the room client's tests: each a world of its own with a room client, in one process, meeting through
// a room server on loopback. The probes stand in for the duel's components: a castle that survives scene loads and
// streams two strengths, soldiers that stream health, position and a flag, and a start-up view in the battle scene.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "loopbackAnswer.h"
#include "platform/core/world.h"
#include "platform/room/enetLink.h"
#include "platform/room/networkView.h"
#include "platform/room/roomClient.h"
#include "platform/room/server/roomServer.h"
#include "platform/scene/assets.h"

namespace crown::test {

// What the probes of one world heard, in order: "StartGame in battle", "Note hello in lobby", ...
struct RoomJournal : World::SystemState {
    std::vector<std::string> lines;
};

class RoomCastleProbe : public Component {
    CROWN_COMPONENT(RoomCastleProbe)
public:
    bool survive = false;
    float masterCastleStrength = 0;
    float clientCastleStrength = 0;

    void awake() override;
    void Note(const std::string& text);
    void ClientSpawn(Vec3 position, int32_t selected);
    void MoveSelected(Vec3 target, const std::vector<int32_t>& ids);
    void EndBattle(float seconds, bool masterWon, int32_t masterKills, int32_t clientKills);
};

class RoomSoldierProbe : public Component {
    CROWN_COMPONENT(RoomSoldierProbe)
public:
    float health = 100;
    bool attacking = false;
    bool local = false;

    void SetLocalState(bool isLocal);
    void serializeState(StateStream& s);
};

class RoomStartProbe : public Component {
    CROWN_COMPONENT(RoomStartProbe)
public:
    void StartGame();
};

void registerRoomProbes();

// Every event of the service, as a line: "connected", "join random failed", "joined", "entered Bob", "left Bob",
// "master 2", "left room", "disconnected <reason>".
class EventLog : public RoomListener {
public:
    std::vector<std::string> lines;
    // While "left room" is handled: how many networked entities the world still held.
    int entitiesAtLeftRoom = -1;
    World* world = nullptr;

    bool has(const std::string& line) const;
    void onConnectedToMaster() override { lines.push_back("connected"); }
    void onJoinRandomFailed(const std::string&) override { lines.push_back("join random failed"); }
    void onCreateRoomFailed(const std::string& reason) override { lines.push_back("create failed " + reason); }
    void onJoinedRoom() override { lines.push_back("joined"); }
    void onPlayerEnteredRoom(const RoomPlayer& p) override { lines.push_back("entered " + p.nickname); }
    void onPlayerLeftRoom(const RoomPlayer& p) override { lines.push_back("left " + p.nickname); }
    void onMasterClientSwitched(const RoomPlayer& p) override { lines.push_back("master " + std::to_string(p.actor)); }
    void onLeftRoom() override;
    void onDisconnected(const std::string& reason) override { lines.push_back("disconnected " + reason); }
};

std::string roomFixtureRoot();

// A room server on a free loopback port, on its own thread, quiet.
struct LoopbackRoomServer {
    room::RoomServerThread thread;
    LoopbackRoomServer();
    ~LoopbackRoomServer() { thread.stop(); }
    uint16_t port() const { return thread.port(); }
};

struct Device {
    Device(uint16_t port, const std::string& nickname, std::unique_ptr<RoomLink> link = nullptr);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    Assets assets{roomFixtureRoot()};
    World world{assets};
    std::unique_ptr<RoomClient> client;
    EventLog events;

    RoomClient& room() { return *client; }
    std::vector<std::string>& journal() { return world.systemState<RoomJournal>().lines; }
    // The networked entities (spawned, not scene views) here, as "viewId template-name owner", sorted.
    std::vector<std::string> networkedEntities() const;
};

// Runs frames of every device until `done` holds or `seconds` of real time have passed; whether it held.
// The networked entities (not scene views) of a world: "viewId name owner", sorted.
std::vector<std::string> networkedEntitiesOf(const World& world);
// Runs a frame of every world, about 60 a second of wall clock, until `done` or `seconds` have passed.
bool runWorldsUntil(std::span<World* const> worlds, const std::function<bool()>& done, double seconds);

bool pumpUntil(std::initializer_list<Device*> devices, const std::function<bool()>& done, double seconds = 5);
// Runs frames for `seconds` of real time.
void pumpFor(std::initializer_list<Device*> devices, double seconds);

// Connects, fails to join a random room and creates one (a), or joins it (b); both with game version "1".
::testing::AssertionResult meet(Device& a, Device& b);
::testing::AssertionResult enterRoom(Device& d, bool create);

}  // namespace crown::test
