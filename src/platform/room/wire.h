#pragma once
// The room protocol's messages and their binary form: a message's first byte is its kind, numbers are
// little-endian, every value type has exactly one encoding. An ENet packet holds one message, or a batch of the
// messages one side queued for a channel in one send. The layout is written up in
// docs/room-protocol.md; a change to it raises `protocolVersion`.
//
// Decoding never trusts its input: a short, long, oversize or malformed packet, an unknown kind or value type,
// a non-finite float, a bool other than 0 or 1, or text that is not UTF-8 gives back a clear error naming the
// message and the field, and no message.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/math/vec.h"

namespace crown::room {

// Raised whenever a message or value changes its layout; client and server must agree exactly.
constexpr uint16_t protocolVersion = 2;

// ENet channels: events, calls, spawns and scene loads reliable and ordered; streams unreliable and sequenced.
constexpr uint8_t reliableChannel = 0;
constexpr uint8_t streamChannel = 1;
constexpr uint8_t channelCount = 2;

// Wire limits that hold whatever the server's settings say (the settings may only be stricter).
constexpr size_t maxNameBytes = 64;         // method, template, scene and room names
constexpr size_t maxVersionBytes = 32;      // the game version
constexpr size_t maxTextBytes = 1024;       // a string value
constexpr size_t maxIntArrayLength = 1024;  // an int array value
constexpr size_t maxValuesPerMessage = 64;  // arguments of a call or fields of a stream
constexpr size_t maxRoomPlayers = 2;        // rooms are duels
constexpr size_t maxMessageBytes = 16384;   // no packet is larger, whatever its content
constexpr size_t maxBatchMessages = 255;    // messages in one batch
// A batch on the stream channel stays within one UDP datagram, so that one lost fragment never takes a batch.
constexpr size_t streamBatchBytes = 1200;

// Network view ids: views spawned by player N (its actor number in the room) lie in
// [N * viewIdsPerActor, (N + 1) * viewIdsPerActor); ids below viewIdsPerActor belong to the scene and are owned
// by the room's master of the moment.
constexpr int32_t viewIdsPerActor = 100000;
constexpr int32_t maxActorNumber = 20000;
constexpr bool isSceneViewId(int32_t viewId) {
    return viewId > 0 && viewId < viewIdsPerActor;
}
constexpr int32_t actorOfViewId(int32_t viewId) {
    return viewId / viewIdsPerActor;
}

// The type tag written before each value.
enum class ValueType : uint8_t { Bool = 0, Int = 1, Float = 2, String = 3, Vector = 4, Rotation = 5, IntArray = 6 };

// One argument of a remote call or one field of a state stream. The order of the alternatives is ValueType's.
using WireValue = std::variant<bool, int32_t, float, std::string, Vec3, Quat, std::vector<int32_t>>;
using WireValues = std::vector<WireValue>;

ValueType typeOf(const WireValue& value);
const char* valueTypeName(ValueType type);

enum class CallTarget : uint8_t { All = 0, Others = 1, Master = 2 };

// Why the server refused a message or closed a connection (Refused.code, Goodbye.code and the ENet disconnect
// data).
enum class Reason : uint8_t {
    None = 0,
    Malformed = 1,         // the packet did not decode
    UnknownKind = 2,       // a kind the server does not know, or one only the server sends
    Oversize = 3,          // over the server's message size
    NotInRoom = 4,         // a room operation outside a room
    AlreadyInRoom = 5,     // join or create while in a room
    NotOwner = 6,          // a call, stream or destroy through a view the sender does not own
    NotMaster = 7,         // a scene load by a player who is not the master
    BadNickname = 8,       // too long, not UTF-8, or with control characters
    BadView = 9,           // a spawn id outside the sender's range or already in use; a view limit reached
    UnknownView = 10,      // a call, stream or destroy through a view the room does not hold (dropped quietly)
    RoomLimit = 11,        // the server holds its maximum number of rooms
    NoHello = 12,          // anything before Hello, or a second Hello
    VersionMismatch = 13,  // the protocol version differs from the server's
    RateLimit = 14,        // more messages per second than the server allows
    TooManyFaults = 15,    // repeated refused messages
    JoinTimeout = 16,      // no Hello in time
    IdleTimeout = 17,      // nothing received for too long
    ServerClosing = 18,    // the server is shutting down
    ServerFull = 19,       // the server holds its maximum number of clients
    Dropped = 20,          // the connection was lost (no answer within the drop timeout)
    Disconnected = 21,     // the client closed its connection
};
const char* reasonName(Reason reason);

enum class MessageKind : uint8_t {
    // Client to server.
    Hello = 1,
    SetNickname = 2,
    JoinRandom = 3,
    CreateRoom = 4,
    LeaveRoom = 5,
    LoadScene = 6,
    Spawn = 7,
    Destroy = 8,
    Call = 9,
    Stream = 10,
    // Server to client.
    Welcome = 64,
    JoinRandomFailed = 65,
    CreateFailed = 66,
    Joined = 67,
    PlayerEntered = 68,
    PlayerLeft = 69,
    Left = 70,
    NicknameChanged = 71,
    SceneLoaded = 72,
    Spawned = 73,
    Destroyed = 74,
    Called = 75,
    Streamed = 76,
    Refused = 77,
    Goodbye = 78,
    // Both ways: several of the above in one packet (see splitPacket); never decoded as one message.
    Batch = 100,
};
const char* messageKindName(MessageKind kind);
constexpr bool isClientKind(MessageKind kind) {
    return static_cast<uint8_t>(kind) < 64;
}

// ---- Client to server -------------------------------------------------------------------------------------

// The first message on a connection. Clients meet only clients of the same game version.
struct Hello {
    uint16_t protocol = protocolVersion;
    std::string gameVersion;
    std::string nickname;
};
struct SetNickname {
    std::string nickname;
};
// Join an open room of the same game version; JoinRandomFailed when there is none.
struct JoinRandom {};
// Create a room (the server names it) in the default lobby and join it as its master.
struct CreateRoom {
    uint8_t maxPlayers = maxRoomPlayers;
};
struct LeaveRoom {};
// The master's scene load through the service; the others repeat it, and late joiners get the latest one.
struct LoadScene {
    std::string scene;
};
// A networked entity from a template; `viewId` lies in the sender's range. Cached for late joiners.
struct Spawn {
    int32_t viewId = 0;
    std::string templateName;
    Vec3 position;
    Quat rotation;
    uint8_t group = 0;
};
struct Destroy {
    int32_t viewId = 0;
};
// A remote call by name through a view. Target All also runs on the sender, which the sender does itself.
struct Call {
    int32_t viewId = 0;
    CallTarget target = CallTarget::All;
    std::string method;
    WireValues args;
};
// A view's state, written by its owner; sent on the stream channel, relayed to the others.
struct Stream {
    int32_t viewId = 0;
    WireValues fields;
};

// ---- Server to client -------------------------------------------------------------------------------------

struct Welcome {
    uint16_t protocol = protocolVersion;
    uint32_t clientId = 0;  // the server's number for this connection, as its log lines name it
};
struct JoinRandomFailed {
    std::string reason;
};
struct CreateFailed {
    Reason code = Reason::None;
    std::string reason;
};
struct RoomPlayer {
    int32_t actor = 0;
    std::string nickname;
    bool operator==(const RoomPlayer&) const = default;
};
// Sent on joining; the room's cached scene load and spawns follow it, in the order they were made.
struct Joined {
    std::string room;
    int32_t actor = 0;  // the receiver's own actor number
    int32_t masterActor = 0;
    uint8_t maxPlayers = maxRoomPlayers;
    std::vector<RoomPlayer> players;  // everyone in the room, the receiver included
};
struct PlayerEntered {
    RoomPlayer player;
};
// The leaver's networked entities are gone from the room: the receiver removes them. `masterActor` is the
// master after the leave (the receiver itself when the master left).
struct PlayerLeft {
    RoomPlayer player;
    int32_t masterActor = 0;
    Reason why = Reason::None;  // None for a plain leave, else why the leaver's connection ended
};
struct Left {};
struct NicknameChanged {
    RoomPlayer player;
};
struct SceneLoaded {
    int32_t actor = 0;
    std::string scene;
};
struct Spawned {
    int32_t owner = 0;
    int32_t viewId = 0;
    std::string templateName;
    Vec3 position;
    Quat rotation;
    uint8_t group = 0;
};
struct Destroyed {
    int32_t viewId = 0;
};
struct Called {
    int32_t sender = 0;
    int32_t viewId = 0;
    std::string method;
    WireValues args;
};
struct Streamed {
    int32_t sender = 0;
    int32_t viewId = 0;
    WireValues fields;
};
// A message the server did not accept; `kind` is the refused message's first byte.
struct Refused {
    uint8_t kind = 0;
    Reason code = Reason::None;
    std::string reason;
};
// The last message before the server closes the connection.
struct Goodbye {
    Reason code = Reason::None;
    std::string reason;
};

using Message = std::variant<Hello, SetNickname, JoinRandom, CreateRoom, LeaveRoom, LoadScene, Spawn, Destroy, Call,
                             Stream, Welcome, JoinRandomFailed, CreateFailed, Joined, PlayerEntered, PlayerLeft, Left,
                             NicknameChanged, SceneLoaded, Spawned, Destroyed, Called, Streamed, Refused, Goodbye>;

MessageKind kindOf(const Message& message);

// Appends the message's bytes to `out` (cleared first). Fields over the wire limits are the caller's fault:
// the encoder writes what it is given and the receiving decoder refuses it.
void encode(const Message& message, std::vector<uint8_t>& out);
std::vector<uint8_t> encode(const Message& message);

struct DecodeError {
    std::string text;  // "Call.args[2]: float is not finite"
};
// Decodes one packet. On failure returns false, leaves `out` unspecified and says why in `error`.
bool decode(std::span<const uint8_t> bytes, Message& out, DecodeError& error);

// Values alone, as a call's arguments or a stream's fields are written (a count byte, then each value).
void encodeValues(const WireValues& values, std::vector<uint8_t>& out);
bool decodeValues(std::span<const uint8_t> bytes, WireValues& out, DecodeError& error);

// ---- Batches ----------------------------------------------------------------------------------------------

// The first byte of a batch packet: a count, then each message with its length in front. A batch holds 2 or more
// messages (one message travels bare) and never another batch.
constexpr uint8_t batchKind = static_cast<uint8_t>(MessageKind::Batch);

// Splits a packet into the messages it carries: a batch into each of its messages, any other packet into itself
// (decode() judges each one). False with the reason when the batch frame is malformed; `out` is cleared first.
bool splitPacket(std::span<const uint8_t> packet, std::vector<std::span<const uint8_t>>& out, DecodeError& error);

// Gathers encoded messages for one channel into one packet. Reused send after send: it keeps its buffer.
class Batcher {
public:
    explicit Batcher(size_t limitBytes = maxMessageBytes) : limit(limitBytes) { clear(); }

    // Adds an encoded message. False when it does not fit beside what is there (too many bytes or messages):
    // send packet() and clear() first, then add it again. A lone message is always taken, whatever its size.
    bool add(std::span<const uint8_t> message);
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    // The packet to send: the message itself when there is one, else the batch.
    std::span<const uint8_t> packet() const;
    void clear();

private:
    size_t limit;
    size_t count = 0;
    std::vector<uint8_t> bytes;  // batchKind, count, then (u16 length, message) for each
};

// Whether `text` is UTF-8 without control characters (C0, DEL, C1), as nicknames must be.
bool isPrintableUtf8(std::string_view text);

}  // namespace crown::room
