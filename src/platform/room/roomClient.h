#pragma once
// The room service's client: the RoomService the game uses, over a link to a room server (ENet to roomd, or the
// offline room of one). It keeps the room's players and master, repeats the master's scene loads and holds what
// arrives during them, spawns and removes networked entities, runs remote calls and reads and writes state
// streams, and sends what is queued at the send rate.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/room/roomLink.h"
#include "platform/room/roomService.h"
#include "platform/room/wire.h"

namespace crown {

class World;

class RoomClient : public RoomService {
public:
    RoomClient(World& world, std::unique_ptr<RoomLink> link);
    ~RoomClient() override;
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    bool connect(std::string_view gameVersion) override;
    void disconnect() override;
    bool isConnected() const override;
    bool isConnectedAndReady() const override { return state == State::Ready; }
    bool inRoom() const override { return state == State::InRoom || state == State::Leaving; }
    const std::string& gameVersion() const override { return version; }
    void joinRandomRoom() override;
    void createRoom(int maxPlayers) override;
    void leaveRoom() override;
    const std::string& roomName() const override { return currentRoom; }
    int maxPlayers() const override { return roomSize; }

    void setNickname(std::string_view nickname) override;
    const std::string& nickname() const override { return nick; }
    const std::vector<RoomPlayer>& players() const override { return playerList; }
    RoomPlayer localPlayer() const override;
    RoomPlayer nextPlayer() const override;
    bool isMasterClient() const override { return inRoom() && master == actor; }
    int32_t masterActor() const override { return master; }

    void setAutomaticallySyncScene(bool on) override { syncScene = on; }
    bool automaticallySyncScene() const override { return syncScene; }
    bool loadScene(std::string_view sceneName) override;
    void setSendRate(int perSecond) override;
    int sendRate() const override { return sendPerSecond; }
    void setSerializationRate(int perSecond) override;
    int serializationRate() const override { return streamPerSecond; }

    Entity* instantiate(std::string_view templateName, Vec3 position, Quat rotation, uint8_t group = 0) override;
    void destroy(Entity* entity) override;
    void rpc(NetworkView& view, std::string_view method, RpcTarget target,
             std::span<const CallValue> args = {}) override;
    bool isMine(const NetworkView& view) const override;
    NetworkView* findView(int32_t viewId) const override;

    void addListener(RoomListener* listener) override;
    void removeListener(RoomListener* listener) override;
    void deliver() override;
    const RoomStats& stats() const override { return counters; }

    // Whether what arrived waits for a scene load through the service to finish.
    bool holdingForSceneLoad() const { return loading; }
    // This device's actor number in the room (0 outside one).
    int32_t actorNumber() const { return inRoom() ? actor : 0; }

private:
    enum class State : uint8_t { Disconnected, Connecting, Greeting, Ready, Joining, InRoom, Leaving };
    struct Incoming {
        LinkEvent::Kind kind = LinkEvent::Kind::Received;
        room::Message message;
        std::string reason;
    };

    void takeIn();
    void handOut();
    void sendOut();
    void handle(Incoming& in);
    void handleMessage(room::Message& message);
    void onClosed(const std::string& reason);
    void onJoined(room::Joined& joined);
    void onPlayerLeft(const room::PlayerLeft& left);
    void onLeft();
    void onSceneLoaded(const room::SceneLoaded& loaded);
    void onSpawned(const room::Spawned& spawned);
    void onCalled(const room::Called& called);
    void onStreamed(room::Streamed& streamed);
    void writeStreams();

    // Queues a message for the next send; false (with a log line naming `what`) when it breaks the wire's limits,
    // which the server would count against this client.
    bool queue(const room::Message& message, const std::string& what);
    // Adds an encoded message to its channel's batch; sendQueued() hands the batches to the link and sends.
    void pass(std::span<const uint8_t> message, uint8_t channel);
    void handToLink(room::Batcher& batch, uint8_t channel);
    void sendQueued();
    void runLocally(NetworkView& view, std::string_view method, std::span<const CallValue> args);
    void leaveRoomState();
    void removeEntitiesOf(int32_t owner);
    void removeAllNetworkedEntities();
    template <class Fn>
    void notify(Fn&& fn);

    World& world;
    std::unique_ptr<RoomLink> link;
    State state = State::Disconnected;
    std::string version;
    std::string nick;
    std::string currentRoom;
    int roomSize = 0;
    int32_t actor = 0;
    int32_t master = 0;
    std::vector<RoomPlayer> playerList;
    std::string goodbyeReason;

    bool syncScene = false;
    bool loading = false;  // a scene load through the service is under way
    int sendPerSecond = 30;
    int streamPerSecond = 10;
    double nextSendAt = 0;
    double nextStreamAt = 0;
    int32_t nextViewNumber = 1;

    std::vector<LinkEvent> arrived;
    std::deque<Incoming> inbox;
    std::vector<uint8_t> scratch;
    // What goes out at the next send, one packet per channel.
    room::Batcher reliableOut{room::maxMessageBytes};
    room::Batcher streamOut{room::streamBatchBytes};
    std::vector<std::span<const uint8_t>> parts;
    std::vector<CallValue> streamValues;
    // What each view last sent, for the modes that send only changes.
    std::unordered_map<int32_t, std::vector<CallValue>> lastStreamed;
    // The latest stream of views not spawned here yet (the stream channel may overtake the spawn): applied right
    // after the spawn, so that the spawn still comes first. Bounded.
    std::unordered_map<int32_t, room::WireValues> earlyStreams;
    // Views whose stream did not fit their layout: reported once each.
    std::unordered_map<int32_t, bool> misfitReported;

    std::vector<RoomListener*> listeners;
    int dispatching = 0;
    RoomStats counters;
};

}  // namespace crown
