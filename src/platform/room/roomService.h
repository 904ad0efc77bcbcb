#pragma once
// The room service as the game sees it: connect under a game version, meet one other player in a room, and share
// networked entities with it (spawns, destroys, remote calls by name and state streams). Everything happens on the
// main thread: what arrives is handed out in the frame step deliver(), after the late ticks.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/callValue.h"
#include "platform/math/vec.h"

namespace crown {

class Entity;
class NetworkView;

struct RoomPlayer {
    int32_t actor = 0;  // the player's number in the room, 1 for the first to join
    std::string nickname;
    bool operator==(const RoomPlayer&) const = default;
};

// Who a remote call goes to: everyone (the sender runs it at once), everyone but the sender, or the room's master
// (run locally when the sender is the master).
enum class RpcTarget : uint8_t { All, Others, MasterClient };

// The service's events. A component that wants them derives from this as well and registers with
// RoomService::addListener (when created) and removeListener (when destroyed); each runs inside deliver().
class RoomListener {
public:
    virtual ~RoomListener() = default;
    // Connected to the service and ready to join or create a room (also after leaving one).
    virtual void onConnectedToMaster() {}
    virtual void onJoinRandomFailed(const std::string& reason) { (void)reason; }
    virtual void onCreateRoomFailed(const std::string& reason) { (void)reason; }
    virtual void onJoinedRoom() {}
    virtual void onPlayerEnteredRoom(const RoomPlayer& player) { (void)player; }
    virtual void onPlayerLeftRoom(const RoomPlayer& player) { (void)player; }
    virtual void onMasterClientSwitched(const RoomPlayer& newMaster) { (void)newMaster; }
    // The local player left the room (by leaving, or because the connection ended). The room's networked entities
    // are removed right after the handlers have run.
    virtual void onLeftRoom() {}
    virtual void onDisconnected(const std::string& reason) { (void)reason; }
};

// Counters of one client, for tests, logs and the load test.
struct RoomStats {
    uint64_t messagesSent = 0;
    uint64_t messagesReceived = 0;
    uint64_t streamsSent = 0;
    uint64_t streamsReceived = 0;
    uint64_t callsDropped = 0;    // for views this device does not hold
    uint64_t streamsDropped = 0;  // for views never spawned here, or that did not fit their layout
    uint64_t refusals = 0;        // messages the server refused
};

class RoomService {
public:
    virtual ~RoomService() = default;

    // ---- Connection and rooms -------------------------------------------------------------------------------
    // Starts connecting with the stored settings; clients meet only clients of the same version. False when it
    // cannot start (already connected or connecting).
    virtual bool connect(std::string_view gameVersion) = 0;
    virtual void disconnect() = 0;
    // Connected to the service (in a room or not).
    virtual bool isConnected() const = 0;
    // Connected and able to join or create a room right now.
    virtual bool isConnectedAndReady() const = 0;
    virtual bool inRoom() const = 0;
    virtual const std::string& gameVersion() const = 0;
    virtual void joinRandomRoom() = 0;
    // A room without a name (the service names it) for at most `maxPlayers`, in the default lobby.
    virtual void createRoom(int maxPlayers) = 0;
    virtual void leaveRoom() = 0;
    virtual const std::string& roomName() const = 0;
    virtual int maxPlayers() const = 0;

    // ---- Players --------------------------------------------------------------------------------------------
    virtual void setNickname(std::string_view nickname) = 0;
    virtual const std::string& nickname() const = 0;
    // Everyone in the room, this device included, in the order they joined; empty outside a room.
    virtual const std::vector<RoomPlayer>& players() const = 0;
    virtual RoomPlayer localPlayer() const = 0;
    // The room's other player after this device, wrapping round; the local player in a room of one.
    virtual RoomPlayer nextPlayer() const = 0;
    virtual bool isMasterClient() const = 0;
    virtual int32_t masterActor() const = 0;

    // ---- Scenes and rates -----------------------------------------------------------------------------------
    // On: a scene the master loads through the service is loaded on the others too.
    virtual void setAutomaticallySyncScene(bool on) = 0;
    virtual bool automaticallySyncScene() const = 0;
    // Loads the scene here and, from the master in a room, on the others; what arrives meanwhile waits for it.
    virtual bool loadScene(std::string_view sceneName) = 0;
    // How many times a second queued messages go out, and state streams are written.
    virtual void setSendRate(int perSecond) = 0;
    virtual int sendRate() const = 0;
    virtual void setSerializationRate(int perSecond) = 0;
    virtual int serializationRate() const = 0;

    // ---- Networked entities ---------------------------------------------------------------------------------
    // Spawns the template by name here and on every other device of the room, owned by this device. Null (with a
    // log line) outside a room or when the template is missing.
    virtual Entity* instantiate(std::string_view templateName, Vec3 position, Quat rotation, uint8_t group = 0) = 0;
    // Removes a networked entity here and everywhere; only its owner (or the master) may.
    virtual void destroy(Entity* entity) = 0;
    // A remote call of `method` on the components of the view's entity, with typed arguments.
    virtual void rpc(NetworkView& view, std::string_view method, RpcTarget target,
                     std::span<const CallValue> args = {}) = 0;
    // Whether this device writes the view's stream and owns it (a scene view belongs to the master).
    virtual bool isMine(const NetworkView& view) const = 0;
    virtual NetworkView* findView(int32_t viewId) const = 0;

    // ---- Events and the frame -------------------------------------------------------------------------------
    virtual void addListener(RoomListener* listener) = 0;
    virtual void removeListener(RoomListener* listener) = 0;
    // The frame step: takes in what arrived, hands it out, and sends at the send and stream rates.
    virtual void deliver() = 0;
    virtual const RoomStats& stats() const = 0;
};

}  // namespace crown
