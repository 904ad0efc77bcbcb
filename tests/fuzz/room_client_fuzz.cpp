// libFuzzer target: hostile server-to-client traffic into the room client's receive path. The input is a run of
// packets (u8 flags, u16 length, bytes), fed through a link of its own into a client that first met a room as a
// server would have it (welcomed, in a room of two, with a castle and soldiers spawned), or, when the first
// byte says so, into a client that only just connected. Each packet is delivered in a frame of a world with the
// room tests' scenes and templates. Nothing may crash or trip the sanitizers; the client must stop holding
// messages for a scene load once the traffic ends, keep no more entities than the spawns it was sent, and leave
// none behind when it disconnects.
//   room_client_fuzz tests/fuzz/corpus/room_client_fuzz
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/core/stateStream.h"
#include "platform/core/world.h"
#include "platform/room/networkView.h"
#include "platform/room/roomClient.h"
#include "platform/room/wire.h"
#include "platform/scene/assets.h"

namespace crown {

// The components the room tests' templates name, with their remote operations and streams; what they are given
// is kept, so the values are used, and nothing more.
class RoomCastleProbe : public Component {
    CROWN_COMPONENT(RoomCastleProbe)
public:
    bool survive = false;
    float masterCastleStrength = 0;
    float clientCastleStrength = 0;
    std::string lastNote;
    std::vector<int32_t> lastIds;

    void awake() override {
        if (survive) entity().dontDestroyOnLoad();
    }
    void Note(const std::string& text) { lastNote = text; }
    void ClientSpawn(Vec3 position, int32_t selected) { entity().setPosition(position + Vec3{0, 0, float(selected)}); }
    void MoveSelected(Vec3 target, const std::vector<int32_t>& ids) {
        entity().setPosition(target);
        lastIds = ids;
    }
    void EndBattle(float seconds, bool masterWon, int32_t masterKills, int32_t clientKills) {
        masterCastleStrength = seconds + (masterWon ? 1.0f : 0.0f) + float(masterKills - clientKills);
    }
};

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

class RoomSoldierProbe : public Component {
    CROWN_COMPONENT(RoomSoldierProbe)
public:
    float health = 100;
    bool attacking = false;
    bool local = false;

    void SetLocalState(bool isLocal) { local = isLocal; }
    void serializeState(StateStream& s) {
        s.serialize(health);
        if (s.isWriting())
            s.send(entity().position());
        else
            entity().setPosition(s.receive<Vec3>(entity().position()));
        s.serialize(attacking);
    }
};

void RoomSoldierProbe::declare(ClassBuilder<RoomSoldierProbe>& b) {
    b.method("SetLocalState", &RoomSoldierProbe::SetLocalState).stream(&RoomSoldierProbe::serializeState);
}

class RoomStartProbe : public Component {
    CROWN_COMPONENT(RoomStartProbe)
public:
    int started = 0;
    void StartGame() { ++started; }
};

void RoomStartProbe::declare(ClassBuilder<RoomStartProbe>& b) {
    b.method("StartGame", &RoomStartProbe::StartGame);
}

}  // namespace crown

namespace {

using namespace crown;

constexpr float frameSeconds = 1.0f / 60;
// Frames after the last packet in which a scene load through the service must have ended.
constexpr int settleFrames = 8;
constexpr size_t maxPacketsPerInput = 512;

// The server's side of the link: what the input says arrives, and what the client sends is counted and dropped.
class InjectedLink : public RoomLink {
public:
    std::vector<LinkEvent> pending;
    size_t sent = 0;
    bool opened = false;

    bool open() override {
        opened = true;
        pending.push_back({LinkEvent::Kind::Connected, room::reliableChannel, {}, {}});
        return true;
    }
    void close() override {
        opened = false;
        pending.clear();
    }
    void send(std::vector<uint8_t>, uint8_t, bool) override { ++sent; }
    void flush() override {}
    void poll(std::vector<LinkEvent>& out) override {
        for (auto& e : pending) out.push_back(std::move(e));
        pending.clear();
    }
    void arrive(std::vector<uint8_t> packet, uint8_t channel) {
        pending.push_back({LinkEvent::Kind::Received, channel, std::move(packet), {}});
    }
    void arrive(const room::Message& message, uint8_t channel = room::reliableChannel) {
        arrive(room::encode(message), channel);
    }
};

std::string fixtureRoot() {
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/room").string();
}

// What a server says to bring a client into a room of two as its second player: welcome, the room with the
// master's castle and soldiers and the scene's start-up view (id 1), and this player's own castle.
void meetRoom(InjectedLink& link, World& world, RoomClient& client) {
    world.runFrame(frameSeconds);
    link.arrive(room::Welcome{room::protocolVersion, 7});
    world.runFrame(frameSeconds);
    client.joinRandomRoom();
    link.arrive(room::Joined{"room-1", 2, 1, 2, {{1, "Ann"}, {2, "Bob"}}});
    link.arrive(room::SceneLoaded{1, "battle"});
    link.arrive(room::Spawned{1, 100001, "duel/castle", {0, 0, 5}, {}, 0});
    for (int32_t i = 2; i <= 4; ++i) link.arrive(room::Spawned{1, 100000 + i, "duel/soldier", {float(i), 0, 0}, {}, 0});
    for (int i = 0; i < 4; ++i) world.runFrame(frameSeconds);
    client.instantiate("duel/castle", {0, 0, -5}, Quat{});
}

size_t spawnedEntities(const World& world) {
    size_t n = 0;
    for (auto& [id, view] : world.networkViews())
        if (!view->isSceneView() && !view->entity().isDestroyed()) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace crown;
    static const bool registered =
        (classOf<RoomCastleProbe>(), classOf<RoomSoldierProbe>(), classOf<RoomStartProbe>(), true);
    (void)registered;
    static const std::string root = fixtureRoot();
    if (size == 0) return 0;

    Assets assets(root);
    World world(assets);
    auto owned = std::make_unique<InjectedLink>();
    InjectedLink& link = *owned;
    RoomClient client(world, std::move(owned));
    world.setRoomService(&client);
    std::string error;
    if (!world.loadSceneNow("lobby", error)) std::abort();
    client.setAutomaticallySyncScene(true);
    client.setNickname("Bob");
    if (!client.connect("1")) std::abort();

    const bool fresh = (data[0] & 1) != 0;
    if (!fresh) meetRoom(link, world, client);
    const size_t before = spawnedEntities(world);

    // The packets, each delivered in a frame of its own or with the next (flag bit 1).
    size_t spawnsSent = 0;
    size_t pos = 1;
    size_t packets = 0;
    while (pos + 3 <= size && packets < maxPacketsPerInput) {
        const uint8_t flags = data[pos];
        const size_t length = std::min<size_t>(data[pos + 1] | (data[pos + 2] << 8), size - pos - 3);
        pos += 3;
        std::vector<uint8_t> packet(data + pos, data + pos + length);
        pos += length;
        ++packets;
        // Any packet may carry spawns, bare or in a batch: count them for the bound on entities.
        std::vector<std::span<const uint8_t>> parts;
        room::DecodeError splitError;
        if (room::splitPacket(packet, parts, splitError)) {
            for (auto part : parts)
                if (!part.empty() && part[0] == static_cast<uint8_t>(room::MessageKind::Spawned)) ++spawnsSent;
        }
        link.arrive(std::move(packet), (flags & 4) != 0 ? room::streamChannel : room::reliableChannel);
        if ((flags & 2) == 0) world.runFrame(frameSeconds);
        // The game's side meanwhile: spawns, calls and streams of its own go out through the same client.
        if ((flags & 8) != 0 && client.inRoom()) {
            if (Entity* e = client.instantiate("duel/soldier", {1, 0, 1}, Quat{})) {
                if (NetworkView* view = e->get<NetworkView>()) {
                    const CallValue args[] = {true};
                    client.rpc(*view, "SetLocalState", RpcTarget::All, args);
                }
            }
        }
        if ((flags & 16) != 0) client.leaveRoom();
    }
    for (int i = 0; i < settleFrames; ++i) world.runFrame(frameSeconds);

    // A scene load through the service ends once the traffic does: nothing stays held for good.
    if (client.holdingForSceneLoad()) std::abort();
    // The spawns it was sent, this device's own, and nothing else (a template holds at most two networked views).
    const size_t own = packets + 1;
    if (spawnedEntities(world) > before + 2 * (spawnsSent + own)) std::abort();

    client.disconnect();
    world.runFrame(frameSeconds);
    if (client.inRoom() || spawnedEntities(world) != 0) std::abort();
    world.setRoomService(nullptr);
    return 0;
}
