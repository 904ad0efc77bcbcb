/*
 * Runs the room server: a single-threaded relay that groups clients of one game version into rooms
 * and passes their spawns, calls and streams on to each other over ENet. A turn of poll() waits on
 * the sockets and services the hosts; packets go through receivePacket() and receive() to a
 * handle() overload, whose answers collect in per-client batches. The batches then go to ENet and
 * out, timers are checked, and a copy of the counters is published. That copy sits behind a mutex
 * so that another thread can read it while RoomServerThread runs the loop on its own thread.
 */
#include "platform/room/server/roomServer.h"

#include <enet/enet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/log/log.h"
#include "platform/room/wire.h"

namespace crown::room {
namespace {

// Spare peers beyond maxClients so that a client over the limit hears "server full" instead of silence.
constexpr size_t sparePeers = 16;
// How long a closed connection may take to finish its goodbye before it is cut.
constexpr double closingGraceSeconds = 2.0;
// Timers (timeouts, status) are looked at this often, not on every packet.
constexpr double timerPeriodSeconds = 0.05;
// Upper bound on how long shutdown() keeps servicing the hosts for outstanding disconnects; peers
// still there afterwards are reset.
constexpr int shutdownWaitMs = 1000;
// What one peer may have ENet hold for it, in fragments and undelivered packets.
constexpr size_t maxWaitingBytesPerPeer = 256 * 1024;
// ENet walks every peer of a host on each service and flush, and one host holds at most 4095 peers: past this
// many clients the server shares its port among several hosts (the kernel keeps each client on one of them).
constexpr size_t clientsPerHost = 2048;
// The kernel spreads clients over the hosts by a hash, not evenly: each host has room for this many more.
constexpr double hostHeadroom = 1.25;
// enet_host_create fails for a larger peer count, so startSharedHosts() clamps each host to this.
constexpr size_t enetPeerLimit = 4095;
// ENet takes at most this many datagrams from its socket per service call (and walks its peers twice for it).
constexpr enet_uint32 enetDatagramsPerService = 256;
// A host with no traffic is still serviced this often, for ENet's own timers (resends, pings, lost peers).
constexpr double idleServiceSeconds = 0.01;

// The steady clock does not jump when the system time is changed, so timeouts and message rates
// stay correct across such a change.
double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::once_flag enetStarted;

// Servers may start on different threads of one process; call_once lets one caller initialize ENet
// and makes the others wait until that is done.
void startEnet() {
    std::call_once(enetStarted, [] {
        // ENet's global start-up only prepares the socket layer; it is never undone while the program runs.
        enet_initialize();
    });
}

// Gives the numeric address, so no name lookup can hold up the server's single loop.
std::string peerAddress(const ENetPeer* peer) {
    char host[64] = {};
    enet_address_get_host_ip(&peer->address, host, sizeof host);
    return fmt::format("{}:{}", host, peer->address.port);
}

}  // namespace

// Holds the whole server state. The two maps `clients` and `rooms` own their objects through
// unique_ptr, so the raw pointers kept elsewhere (peer->data, Client::room, Room::players,
// queuedClients) survive a rehash, but have to be cleared before the object they point to is
// erased.
struct RoomServer::Impl {
    struct Room;

    // One connection, from ENet's connect event until forget(). It must say Hello before anything
    // else is accepted, may then enter one room at a time, and once `closing` is set it neither
    // receives messages nor has its own handled.
    struct Client {
        uint32_t id = 0;
        ENetPeer* peer = nullptr;
        bool saidHello = false;
        bool closing = false;
        double closingSince = 0;
        std::string gameVersion;
        std::string nickname;
        Room* room = nullptr;
        // The number within the current room, 0 while outside one.
        int32_t actor = 0;
        double connectedAt = 0;
        double lastReceivedAt = 0;
        // The allowance for the message rate, refilled by takeToken() from the time passed since
        // `tokensAt`.
        double tokens = 0;
        double tokensAt = 0;
        // Grows over the whole connection; good messages in between do not lower it.
        int faults = 0;
        // What this turn relays to the client, one packet per channel at the turn's end (see flushQueued).
        Batcher reliableOut{maxMessageBytes};
        Batcher streamOut{streamBatchBytes};
        bool queued = false;  // in `queuedClients`
    };

    // An encoded SceneLoaded or Spawned message, kept so that join() can replay it to a player who
    // arrives later.
    struct CachedEvent {
        int32_t viewId = 0;  // 0 for the scene load
        std::vector<uint8_t> bytes;
    };

    // A room exists while it has players: handle(CreateRoom) joins its creator at once, and
    // leaveRoom() erases it with the last one.
    struct Room {
        uint64_t serial = 0;
        std::string name;
        std::string gameVersion;
        uint8_t maxPlayers = maxRoomPlayers;
        std::vector<Client*> players;
        // 0 until the first join, which makes that player the master.
        int32_t masterActor = 0;
        // Counts up and does not go back when a player leaves: if actor 2 leaves, the next to join
        // is actor 3. View ids are derived from actor numbers, so a newcomer cannot collide with a
        // leaver's range.
        int32_t nextActor = 1;
        // View id to owning actor, for spawned views. Scene views are not entered here; ownerOf()
        // gives them to the master.
        std::unordered_map<int32_t, int32_t> viewOwners;
        std::vector<CachedEvent> cache;  // in the order the events happened
        // A room also closes to newcomers when its actor numbers run out, even with places free.
        bool open() const { return players.size() < maxPlayers && nextActor <= maxActorNumber; }
        Client* master() const {
            for (auto* p : players) {
                if (p->actor == masterActor) return p;
            }
            return nullptr;
        }
    };

    ServerSettings settings;
    LogLine log;
    std::ofstream logFile;
    std::vector<ENetHost*> hosts;
    // Runs parallel to `hosts` and `hostServicedAt`: index i means the same host in all three, so
    // they have to grow and be cleared together.
    std::vector<pollfd> hostSockets;
    std::vector<double> hostServicedAt;
    // Hosts that were handed packets this turn: only they are flushed.
    std::vector<ENetHost*> dirtyHosts;
    uint16_t boundPort = 0;
    uint32_t nextClientId = 1;
    uint64_t nextRoomSerial = 1;
    std::unordered_map<uint32_t, std::unique_ptr<Client>> clients;
    std::unordered_map<uint64_t, std::unique_ptr<Room>> rooms;
    // Rooms with a free place, by game version, oldest first.
    std::map<std::string, std::set<uint64_t>, std::less<>> openRooms;

    // The working counters, touched by the thread that polls. Other threads read `published`
    // instead.
    ServerStats counters;
    double lastTimerCheck = 0;
    double lastStatusAt = 0;
    uint64_t messagesInAtStatus = 0;
    uint64_t messagesOutAtStatus = 0;

    // Mutable because the const stats() has to lock it.
    mutable std::mutex publishedMutex;
    ServerStats published;

    // One encoding buffer shared by send() and the relaying handlers. Its content lasts until the
    // next encode, so nothing that calls send() may come between filling it and relaying it.
    std::vector<uint8_t> scratch;
    // Filled by splitPacket(). The spans own no bytes, so the packet has to outlive the loop in
    // receivePacket() that walks them.
    std::vector<std::span<const uint8_t>> parts;
    // Clients with something in their batchers this turn.
    std::vector<Client*> queuedClients;

    // An empty log function is replaced here, so write() can call `log` without a check.
    Impl(ServerSettings s, LogLine l) : settings(std::move(s)), log(std::move(l)) {
        if (!log) log = [](std::string_view line) { Log::write(line); };
    }

    ~Impl() {
        // Frees what is left when shutdown() did not run, or when start() failed half-way. No
        // goodbye is sent on this path, and after shutdown() the list is already empty.
        for (ENetHost* h : hosts) enet_host_destroy(h);
    }

    void write(std::string_view line) {
        log(line);
        if (logFile.is_open()) {
            logFile << line << '\n';
            // Flushed line by line, so the file is up to date even if the process ends abruptly.
            logFile.flush();
        }
    }

    // False with `error` filled when the log file, the address or the port cannot be used. Hosts
    // created before a failure stay in `hosts` for the destructor to free.
    bool start(std::string& error) {
        startEnet();
        if (!settings.logFile.empty()) {
            logFile.open(settings.logFile, std::ios::app);
            if (!logFile) {
                error = fmt::format("the log file {} cannot be opened", settings.logFile);
                return false;
            }
        }
        ENetAddress address{};
        // Tries the text as a numeric address first and looks it up as a host name only when that
        // fails; both calls return 0 on success.
        if (enet_address_set_host_ip(&address, settings.address.c_str()) != 0 &&
            enet_address_set_host(&address, settings.address.c_str()) != 0) {
            error = fmt::format("the address \"{}\" is not an address this machine can listen on", settings.address);
            return false;
        }
        address.port = static_cast<enet_uint16>(settings.port);
        const size_t peers = static_cast<size_t>(settings.maxClients) + sparePeers;
        // Rounds up. For 2000 clients there are 2016 peers, and (2016 + 2047) / 2048 gives one
        // host; for 5000 there are 5016 peers, and 7063 / 2048 gives three.
        const size_t hostCount = (peers + clientsPerHost - 1) / clientsPerHost;
        const std::string cannot =
            fmt::format("cannot listen on {}:{} (in use, or not this machine's)", settings.address, settings.port);
        // A single host binds the port by itself and needs no port sharing, so a port already in
        // use makes the creation fail.
        if (hostCount == 1) {
            ENetHost* host = enet_host_create(&address, peers, channelCount, 0, 0);
            if (!host) {
                error = cannot;
                return false;
            }
            hosts.push_back(host);
        } else if (!startSharedHosts(address, hostCount, peers)) {
            error = cannot;
            return false;
        }
        for (ENetHost* host : hosts) {
            // ENet would otherwise put together packets of up to 32 MB before the server sees a byte of them.
            host->maximumPacketSize = maxMessageBytes;
            host->maximumWaitingData = maxWaitingBytesPerPeer;
            hostSockets.push_back({host->socket, POLLIN, 0});
            hostServicedAt.push_back(0);
        }
        // With port 0 in the settings the system picks the port, so the real one is read back from
        // the socket. Shared hosts all have the same port, hence the first one is enough.
        ENetAddress bound{};
        enet_socket_get_address(hosts.front()->socket, &bound);
        boundPort = bound.port;
        double now = nowSeconds();
        // Counting from now puts the first status line a full period after the start.
        lastTimerCheck = lastStatusAt = now;
        write(fmt::format("roomd: listening on {}:{} (protocol {}, {} clients, {} rooms at most{})", settings.address,
                          boundPort, protocolVersion, settings.maxClients, settings.maxRooms,
                          hosts.size() > 1 ? fmt::format(", {} ENet hosts on the port", hosts.size()) : ""));
        // Makes stats() meaningful before the first turn.
        publish();
        return true;
    }

    // Several hosts on one port (SO_REUSEPORT). A port another program holds is refused first, since sharing it
    // with another server that also asked to share would split its clients silently.
    bool startSharedHosts(ENetAddress address, size_t hostCount, size_t peers) {
        // With port 0 the kernel will choose a free port, so there is nothing to probe.
        if (address.port != 0) {
            ENetSocket probe = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
            if (probe == ENET_SOCKET_NULL) return false;
            bool free = enet_socket_bind(probe, &address) == 0;
            // The probe is bound without SO_REUSEPORT and would keep the port from the hosts
            // below, so it has to be gone before they bind.
            enet_socket_destroy(probe);
            if (!free) return false;
        }
        // For 5016 peers on three hosts: 5016 / 3 = 1672, times 1.25 is 2090, plus one makes 2091
        // places on each host, 6273 altogether.
        const size_t perHost =
            std::min(enetPeerLimit, static_cast<size_t>(static_cast<double>(peers) / hostCount * hostHeadroom) + 1);
        for (size_t i = 0; i < hostCount; ++i) {
            // Created without an address so that ENet leaves the socket unbound: SO_REUSEPORT has
            // to be set on each socket before its bind.
            ENetHost* host = enet_host_create(nullptr, perHost, channelCount, 0, 0);
            if (!host) return false;
            hosts.push_back(host);
            int on = 1;
            if (setsockopt(host->socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0) return false;
            if (enet_socket_bind(host->socket, &address) != 0) return false;
            // The first host gets its port from the kernel; writing it into `address` makes the
            // remaining hosts bind that same port instead of each drawing another.
            if (address.port == 0) {
                ENetAddress bound{};
                if (enet_socket_get_address(host->socket, &bound) != 0) return false;
                address.port = bound.port;
            }
            // ENet was given no address at creation, so the field is filled in here.
            host->address = address;
        }
        return true;
    }

    // ---- Sending ------------------------------------------------------------------------------------------

    // Everything a client is sent in one turn leaves as one packet per channel: ENet's cost is per packet, and
    // a duel turn relays a call and a few streams to each player.
    void sendBytes(Client& to, std::span<const uint8_t> bytes, uint8_t channel = reliableChannel) {
        // Nothing may follow the goodbye. Callers can therefore send to a whole room without
        // looking at this flag.
        if (to.closing) return;
        Batcher& out = channel == streamChannel ? to.streamOut : to.reliableOut;
        // A full batch goes to ENet first and the message opens the next one, which keeps the
        // messages of a channel in order.
        if (!out.add(bytes)) {
            hand(to, channel);
            out.add(bytes);
        }
        // The flag keeps a client in the list once, however many messages it is sent in the turn.
        if (!to.queued) {
            to.queued = true;
            queuedClients.push_back(&to);
        }
        // Counts messages per recipient, not packets: a call relayed to three players adds three.
        ++counters.messagesOut;
    }

    // Gives ENet the client's batch for `channel`.
    void hand(Client& to, uint8_t channel) {
        Batcher& out = channel == streamChannel ? to.streamOut : to.reliableOut;
        if (out.empty()) return;
        std::span<const uint8_t> bytes = out.packet();
        // Without the reliable flag ENet sends the packet sequenced: it may be lost, and one that
        // arrives after a newer one is dropped.
        enet_uint32 flags = channel == streamChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
        if (ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags)) {
            // ENet takes over the packet only when the send succeeds; after a failure it still
            // belongs to this code and has to be destroyed here.
            if (enet_peer_send(to.peer, channel, packet) != 0) enet_packet_destroy(packet);
        }
        // Comes after enet_packet_create, which copies the bytes: `bytes` is a view of the batch
        // being cleared.
        out.clear();
        if (std::find(dirtyHosts.begin(), dirtyHosts.end(), to.peer->host) == dirtyHosts.end())
            dirtyHosts.push_back(to.peer->host);
    }

    void handAll(Client& to) {
        hand(to, reliableChannel);
        hand(to, streamChannel);
    }

    // hand() does not call sendBytes(), so the list cannot grow while this loop walks it. A client
    // whose batches were already handed over passes through without effect.
    void flushQueued() {
        for (Client* c : queuedClients) {
            handAll(*c);
            c->queued = false;
        }
        queuedClients.clear();
    }

    // Overwrites `scratch`, so a relay prepared there has to be sent before this is called.
    void send(Client& to, const Message& message) {
        encode(message, scratch);
        sendBytes(to, scratch);
    }

    void sendToOthers(Room& room, const Client& sender, const std::vector<uint8_t>& bytes,
                      uint8_t channel = reliableChannel) {
        for (auto* p : room.players) {
            if (p != &sender) sendBytes(*p, bytes, channel);
        }
    }

    // ---- Closing, faults, refusals ------------------------------------------------------------------------

    void refuse(Client& c, uint8_t kind, Reason code, std::string reason) {
        // A refusal by itself does not count towards `maxFaults`; fault() adds that on top.
        ++counters.refused;
        send(c, Refused{kind, code, std::move(reason)});
    }

    // Answers with Refused and counts one fault. With maxFaults at 3 the third one is answered and
    // then closes the client. That close takes the client out of its room and may erase the room,
    // so a handler holding a Room reference must return right after calling this.
    void fault(Client& c, uint8_t kind, Reason code, std::string reason) {
        write(fmt::format("client #{}: refused {}: {}", c.id, messageKindName(static_cast<MessageKind>(kind)), reason));
        refuse(c, kind, code, reason);
        if (++c.faults >= settings.maxFaults) {
            close(c, Reason::TooManyFaults, fmt::format("too many faults ({}), the last: {}", c.faults, reason));
        }
    }

    // Says why, leaves the room and lets ENet finish the goodbye; the client is forgotten on its disconnect.
    void close(Client& c, Reason code, std::string reason) {
        // A second reason for closing changes nothing; the first goodbye stands.
        if (c.closing) return;
        // Has to come before `closing` is set, because sendBytes() drops everything for a closing
        // client.
        send(c, Goodbye{code, reason});
        write(fmt::format("client #{}: closed: {}", c.id, reason));
        // Tells the remaining players and clears c.room, so the client is no longer in any room's
        // player list while ENet finishes.
        leaveRoom(c, code);
        c.closing = true;
        c.closingSince = nowSeconds();
        // ENet disconnects once what it holds is out: the goodbye must be in it by then.
        handAll(c);
        enet_peer_disconnect_later(c.peer, static_cast<enet_uint32>(code));
    }

    // Destroys the client, so `c` must not be used afterwards, and it must be out of its room
    // already. Clearing peer->data makes later events of that peer find no client, and the queue
    // entry goes because flushQueued() would otherwise follow a dangling pointer.
    void forget(Client& c) {
        if (c.queued) std::erase(queuedClients, &c);
        c.peer->data = nullptr;
        clients.erase(c.id);
    }

    // ---- Rooms --------------------------------------------------------------------------------------------

    void markOpen(Room& room) {
        // Brings the room's entry in `openRooms` in line with open(). It has to run after each
        // change of the player list; running it again with nothing changed does no harm.
        if (room.open())
            openRooms[room.gameVersion].insert(room.serial);
        else
            unmarkOpen(room);
    }

    void unmarkOpen(Room& room) {
        auto it = openRooms.find(room.gameVersion);
        if (it == openRooms.end()) return;
        it->second.erase(room.serial);
        // Drops the version's entry with its last open room. The key comes from clients, so empty
        // sets would otherwise pile up with each new version text.
        if (it->second.empty()) openRooms.erase(it);
    }

    std::vector<RoomPlayer> playersOf(const Room& room) const {
        std::vector<RoomPlayer> list;
        for (auto* p : room.players) list.push_back({p->actor, p->nickname});
        return list;
    }

    // The joiner is put into the player list before Joined is built, so that the list it receives
    // includes itself. Joined goes first, then the cached events, all on the reliable channel, so
    // the client knows the room before it sees the room's entities. The others hear of the
    // newcomer last.
    void join(Client& c, Room& room) {
        c.room = &room;
        c.actor = room.nextActor++;
        room.players.push_back(&c);
        if (room.masterActor == 0) room.masterActor = c.actor;
        // Takes the room off the open list when this player filled it; for a new room this is also
        // where it is first listed.
        markOpen(room);
        counters.largestRoom = std::max(counters.largestRoom, static_cast<int>(room.players.size()));
        send(c, Joined{room.name, c.actor, room.masterActor, room.maxPlayers, playersOf(room)});
        // The replay follows the order in which the events happened.
        for (auto& event : room.cache) sendBytes(c, event.bytes);
        encode(PlayerEntered{{c.actor, c.nickname}}, scratch);
        sendToOthers(room, c, scratch);
        write(fmt::format("room {}: client #{} joined as actor {} ({}/{})", room.name, c.id, c.actor,
                          room.players.size(), room.maxPlayers));
    }

    // Does nothing for a client outside a room. May erase the room, so callers must not keep using
    // a Room pointer or reference across it.
    void leaveRoom(Client& c, Reason why) {
        Room* room = c.room;
        if (!room) return;
        auto& players = room->players;
        // std::remove keeps the order of the others, so the list stays in joining order.
        players.erase(std::remove(players.begin(), players.end(), &c), players.end());
        // Kept aside because c.actor is reset below while the clean-up and the PlayerLeft message
        // still need the number.
        int32_t actor = c.actor;
        c.room = nullptr;
        c.actor = 0;
        // The leaver's entities go with it: out of the views and out of the cache.
        std::erase_if(room->viewOwners, [actor](const auto& entry) { return entry.second == actor; });
        // View id 0 marks the scene load, which stays for later joiners even when the player who
        // caused it leaves.
        std::erase_if(room->cache,
                      [actor](const CachedEvent& e) { return e.viewId != 0 && actorOfViewId(e.viewId) == actor; });
        write(fmt::format("room {}: client #{} (actor {}) left: {}", room->name, c.id, actor,
                          why == Reason::None ? "left the room" : reasonName(why)));
        if (players.empty()) {
            write(fmt::format("room {}: closed", room->name));
            // Unlisting reads the room's version and serial, so it comes before the erase, and
            // `room` dangles after that, hence the return. handle(JoinRandom) relies on each
            // listed serial still being in `rooms`.
            unmarkOpen(*room);
            rooms.erase(room->serial);
            return;
        }
        if (room->masterActor == actor) {
            // The lowest remaining actor number takes over, the player who has been in the room
            // longest: of actors 1, 2 and 3, when master 1 leaves, 2 follows.
            room->masterActor = (*std::min_element(players.begin(), players.end(), [](auto* a, auto* b) {
                                    return a->actor < b->actor;
                                }))->actor;
        }
        // Carries the master after the leave, so a change of master needs no message of its own.
        encode(PlayerLeft{{actor, c.nickname}, room->masterActor, why}, scratch);
        for (auto* p : players) sendBytes(*p, scratch);
        // The free place makes the room joinable again, unless its actor numbers are used up.
        markOpen(*room);
    }

    // ---- Messages -----------------------------------------------------------------------------------------

    bool takeToken(Client& c, double now) {
        // A token bucket holding at most one second's worth. At a rate of 100 a client may send
        // 100 messages in a burst; after that each 10 ms earns one more, and half a second of
        // silence earns 50.
        double rate = settings.messagesPerSecond;
        c.tokens = std::min(rate, c.tokens + (now - c.tokensAt) * rate);
        c.tokensAt = now;
        if (c.tokens < 1) return false;
        c.tokens -= 1;
        return true;
    }

    // A packet: one message, or a batch of them handled in order. Each message of a batch counts against the
    // message rate and meets the message size limit alone; the batch itself is held to the wire's packet limit.
    void receivePacket(Client& c, std::span<const uint8_t> packet) {
        if (c.closing) return;
        // A message sent without a batch around it is handled directly.
        if (packet.empty() || packet[0] != batchKind) {
            receive(c, packet);
            return;
        }
        DecodeError error;
        if (!splitPacket(packet, parts, error)) {
            // A batch that cannot be split counts as one message: it costs one token and, if there
            // was one, one fault.
            ++counters.messagesIn;
            double now = nowSeconds();
            c.lastReceivedAt = now;
            if (!takeToken(c, now)) {
                close(c, Reason::RateLimit,
                      fmt::format("too many messages: over {} per second", settings.messagesPerSecond));
                return;
            }
            fault(c, batchKind, Reason::Malformed, error.text);
            return;
        }
        for (auto message : parts) {
            // A message may get the client closed; the rest of the batch is then dropped.
            if (c.closing) break;
            receive(c, message);
        }
    }

    // Takes one message through the checks in a fixed order: rate, size, decoding, direction,
    // Hello. The rate comes before the decoding, so a flood costs little work, and the handlers
    // can count on a well-formed client message from a client that has said Hello.
    void receive(Client& c, std::span<const uint8_t> bytes) {
        if (c.closing) return;
        ++counters.messagesIn;
        double now = nowSeconds();
        c.lastReceivedAt = now;
        // An empty message has no kind byte; 0 stands in for it in the refusal.
        uint8_t kind = bytes.empty() ? 0 : bytes[0];
        // Going over the rate closes the client at once instead of counting as a fault.
        if (!takeToken(c, now)) {
            close(c, Reason::RateLimit,
                  fmt::format("too many messages: over {} per second", settings.messagesPerSecond));
            return;
        }
        if (bytes.size() > static_cast<size_t>(settings.maxMessageBytes)) {
            fault(c, kind, Reason::Oversize,
                  fmt::format("{} bytes, over the server's {}", bytes.size(), settings.maxMessageBytes));
            return;
        }
        Message message;
        DecodeError error;
        if (!decode(bytes, message, error)) {
            // The choice of reason hangs on the wording of decode()'s error text, so changing that
            // text changes what the client is told.
            bool unknown = error.text.starts_with("unknown message kind");
            fault(c, kind, unknown ? Reason::UnknownKind : Reason::Malformed, error.text);
            return;
        }
        MessageKind k = kindOf(message);
        if (!isClientKind(k)) {
            fault(c, kind, Reason::UnknownKind, fmt::format("{} is a server message", messageKindName(k)));
            return;
        }
        if (!c.saidHello && k != MessageKind::Hello) {
            fault(c, kind, Reason::NoHello, fmt::format("{} before Hello", messageKindName(k)));
            return;
        }
        // Overload resolution picks the handler by message type. The template further down accepts
        // whatever has no overload of its own, so a new client message without a handler compiles
        // and is silently ignored.
        std::visit([&](auto& m) { handle(c, bytes, m); }, message);
    }

    // The limit counts bytes, so a name in a non-Latin script reaches it with fewer characters. On
    // false the fault has already been answered and may have closed the client.
    bool nicknameOk(Client& c, uint8_t kind, const std::string& nickname) {
        if (nickname.size() > static_cast<size_t>(settings.maxNicknameBytes)) {
            fault(c, kind, Reason::BadNickname,
                  fmt::format("nickname of {} bytes, over {}", nickname.size(), settings.maxNicknameBytes));
            return false;
        }
        if (!isPrintableUtf8(nickname)) {
            fault(c, kind, Reason::BadNickname, "nickname has control characters");
            return false;
        }
        return true;
    }

    // On false the refusal has already been sent, so the caller just returns.
    bool inRoom(Client& c, uint8_t kind) {
        if (c.room) return true;
        refuse(c, kind, Reason::NotInRoom, "not in a room");
        return false;
    }

    static constexpr uint8_t kindByte(MessageKind k) { return static_cast<uint8_t>(k); }

    void handle(Client& c, std::span<const uint8_t>, Hello& m) {
        constexpr uint8_t kind = kindByte(MessageKind::Hello);
        if (c.saidHello) {
            fault(c, kind, Reason::NoHello, "a second Hello");
            return;
        }
        // A client with another protocol is closed right away, since its further messages could
        // not be relied on to decode.
        if (m.protocol != protocolVersion) {
            close(c, Reason::VersionMismatch,
                  fmt::format("protocol version {}, this server speaks {}", m.protocol, protocolVersion));
            return;
        }
        c.saidHello = true;
        c.gameVersion = m.gameVersion;
        send(c, Welcome{protocolVersion, c.id});
        // Runs after Welcome, so a refusal of the nickname arrives second. A bad nickname costs a
        // fault but does not undo the Hello; the nickname then stays empty.
        if (nicknameOk(c, kind, m.nickname)) c.nickname = m.nickname;
        write(fmt::format("client #{}: hello, game version \"{}\", nickname \"{}\"", c.id, c.gameVersion, c.nickname));
    }

    void handle(Client& c, std::span<const uint8_t>, SetNickname& m) {
        if (!nicknameOk(c, kindByte(MessageKind::SetNickname), m.nickname)) return;
        c.nickname = m.nickname;
        if (!c.room) {
            // Actor 0 tells the client that the change happened outside a room.
            send(c, NicknameChanged{{0, c.nickname}});
            return;
        }
        encode(NicknameChanged{{c.actor, c.nickname}}, scratch);
        // Includes the sender, for whom this is the confirmation.
        for (auto* p : c.room->players) sendBytes(*p, scratch);
    }

    void handle(Client& c, std::span<const uint8_t>, JoinRandom&) {
        if (c.room) {
            refuse(c, kindByte(MessageKind::JoinRandom), Reason::AlreadyInRoom, "already in a room");
            return;
        }
        // Only rooms created under the same game version are considered.
        auto it = openRooms.find(c.gameVersion);
        if (it == openRooms.end() || it->second.empty()) {
            send(c, JoinRandomFailed{fmt::format("no open room for game version \"{}\"", c.gameVersion)});
            return;
        }
        // The set is ordered by serial, so the choice is the oldest open room and not a random
        // one: with rooms 4 and 7 open, 4 fills up first.
        join(c, *rooms.at(*it->second.begin()));
    }

    void handle(Client& c, std::span<const uint8_t>, CreateRoom& m) {
        if (c.room) {
            refuse(c, kindByte(MessageKind::CreateRoom), Reason::AlreadyInRoom, "already in a room");
            return;
        }
        if (rooms.size() >= static_cast<size_t>(settings.maxRooms)) {
            // Reported as CreateFailed and not as a refusal or fault, so reaching the limit is
            // held against nobody.
            send(c, CreateFailed{Reason::RoomLimit, fmt::format("the server holds {} rooms", settings.maxRooms)});
            return;
        }
        auto room = std::make_unique<Room>();
        room->serial = nextRoomSerial++;
        room->name = fmt::format("room-{}", room->serial);
        room->gameVersion = c.gameVersion;
        room->maxPlayers = m.maxPlayers;
        // `room` is null after the move below, while the object itself stays where it is, so the
        // reference remains good.
        Room& r = *room;
        rooms.emplace(r.serial, std::move(room));
        ++counters.roomsCreated;
        write(fmt::format("room {}: created by client #{} (game version \"{}\", {} players at most)", r.name, c.id,
                          r.gameVersion, r.maxPlayers));
        join(c, r);
    }

    void handle(Client& c, std::span<const uint8_t>, LeaveRoom&) {
        if (!inRoom(c, kindByte(MessageKind::LeaveRoom))) return;
        // The others are told first, then the leaver gets its confirmation; by now the room may be
        // gone.
        leaveRoom(c, Reason::None);
        send(c, Left{});
    }

    void handle(Client& c, std::span<const uint8_t>, LoadScene& m) {
        constexpr uint8_t kind = kindByte(MessageKind::LoadScene);
        if (!inRoom(c, kind)) return;
        Room& room = *c.room;
        if (c.actor != room.masterActor) {
            fault(c, kind, Reason::NotMaster, "only the master loads scenes for the room");
            return;
        }
        // Keeps at most one scene load in the cache, so a later joiner loads just the latest
        // scene.
        std::erase_if(room.cache, [](const CachedEvent& e) { return e.viewId == 0; });
        room.cache.push_back({0, encode(SceneLoaded{c.actor, m.scene})});
        // The cached copy is what gets sent; sending does not touch the cache, so the reference
        // holds.
        sendToOthers(room, c, room.cache.back().bytes);
    }

    void handle(Client& c, std::span<const uint8_t> bytes, Spawn& m) {
        constexpr uint8_t kind = kindByte(MessageKind::Spawn);
        if (!inRoom(c, kind)) return;
        Room& room = *c.room;
        // Each actor has its own block of ids, so clients can number their views without asking.
        // If viewIdsPerActor were 1000, actor 2 would own 2000 to 2999. Id 0 and below are turned
        // away as well, 0 being the cache's mark for the scene load.
        if (actorOfViewId(m.viewId) != c.actor || m.viewId <= 0) {
            fault(c, kind, Reason::BadView,
                  fmt::format("view {} is outside actor {}'s range {}..{}", m.viewId, c.actor,
                              c.actor * viewIdsPerActor, c.actor * viewIdsPerActor + viewIdsPerActor - 1));
            return;
        }
        if (room.viewOwners.contains(m.viewId)) {
            fault(c, kind, Reason::BadView, fmt::format("view {} is already in use", m.viewId));
            return;
        }
        // A full room is refused without a fault.
        if (room.viewOwners.size() >= static_cast<size_t>(settings.maxViewsPerRoom)) {
            refuse(c, kind, Reason::BadView,
                   fmt::format("the room holds its maximum of {} networked entities", settings.maxViewsPerRoom));
            return;
        }
        room.viewOwners.emplace(m.viewId, c.actor);
        // Spawned is Spawn with the owner put in front: the body after the kind byte is the same.
        std::vector<uint8_t> relayed;
        // Four bytes more than the message received: the kind byte is replaced and the owner's
        // number added, so a 20-byte Spawn becomes 24.
        relayed.reserve(bytes.size() + 4);
        relayed.push_back(kindByte(MessageKind::Spawned));
        appendI32(relayed, c.actor);
        relayed.insert(relayed.end(), bytes.begin() + 1, bytes.end());
        sendToOthers(room, c, relayed);
        // Moved into the cache only after sending. That is also why this handler builds its own
        // vector instead of using `scratch`.
        room.cache.push_back({m.viewId, std::move(relayed)});
    }

    void handle(Client& c, std::span<const uint8_t>, Destroy& m) {
        constexpr uint8_t kind = kindByte(MessageKind::Destroy);
        if (!inRoom(c, kind)) return;
        Room& room = *c.room;
        auto it = room.viewOwners.find(m.viewId);
        if (it == room.viewOwners.end()) {
            refuse(c, kind, Reason::UnknownView, fmt::format("view {} is not in the room", m.viewId));
            return;
        }
        if (it->second != c.actor) {
            fault(c, kind, Reason::NotOwner, fmt::format("view {} belongs to actor {}", m.viewId, it->second));
            return;
        }
        room.viewOwners.erase(it);
        // Without this a later joiner would be given an entity that no longer exists. From here on
        // the id may be spawned again.
        std::erase_if(room.cache, [&](const CachedEvent& e) { return e.viewId == m.viewId; });
        encode(Destroyed{m.viewId}, scratch);
        sendToOthers(room, c, scratch);
    }

    // The owner of a view the room holds: the master for scene views; 0 when the room does not hold it.
    int32_t ownerOf(const Room& room, int32_t viewId) const {
        // Scene views are not in `viewOwners`; their ownership moves along when the master
        // changes.
        if (isSceneViewId(viewId)) return room.masterActor;
        auto it = room.viewOwners.find(viewId);
        return it == room.viewOwners.end() ? 0 : it->second;
    }

    void handle(Client& c, std::span<const uint8_t> bytes, Call& m) {
        constexpr uint8_t kind = kindByte(MessageKind::Call);
        if (!inRoom(c, kind)) return;
        Room& room = *c.room;
        int32_t owner = ownerOf(room, m.viewId);
        if (owner == 0) {
            refuse(c, kind, Reason::UnknownView, fmt::format("view {} is not in the room", m.viewId));
            return;
        }
        // The master is the duel's authority and may call through any view; anyone else only through its own.
        if (c.actor != owner && c.actor != room.masterActor) {
            fault(c, kind, Reason::NotOwner,
                  fmt::format("call \"{}\" through view {}, which belongs to actor {}", m.method, m.viewId, owner));
            return;
        }
        // Called is Call with the sender in front and without the target byte: the rest is the same.
        std::vector<uint8_t>& relayed = scratch;
        relayed.clear();
        relayed.push_back(kindByte(MessageKind::Called));
        appendI32(relayed, c.actor);
        // Bytes 1 to 4 are the view id, byte 5 is the target and the rest starts at 6. A 30-byte
        // Call therefore becomes 1 + 4 + 4 + 24 = 33 bytes. The indexes rely on decode() having
        // accepted the message.
        relayed.insert(relayed.end(), bytes.begin() + 1, bytes.begin() + 5);
        relayed.insert(relayed.end(), bytes.begin() + 6, bytes.end());
        if (m.target == CallTarget::Master) {
            Client* master = room.master();
            // When the master itself is the sender nothing is relayed, because a call to the
            // master is run locally there.
            if (master && master != &c) sendBytes(*master, relayed);
            return;
        }
        // The other targets are relayed alike; a sender that addressed everyone runs its own call
        // itself.
        sendToOthers(room, c, relayed);
    }

    void handle(Client& c, std::span<const uint8_t> bytes, Stream& m) {
        constexpr uint8_t kind = kindByte(MessageKind::Stream);
        // Streams travel on another channel than LeaveRoom and can arrive after it, so this is
        // dropped without a refusal.
        if (!c.room) return;  // a stream still on its way after a leave
        Room& room = *c.room;
        int32_t owner = ownerOf(room, m.viewId);
        if (owner == 0) return;  // crossed a destroy on the wire
        // Unlike a call, a stream gets no exception for the master: it has to come from the view's
        // owner.
        if (owner != c.actor) {
            fault(c, kind, Reason::NotOwner,
                  fmt::format("stream through view {}, which belongs to actor {}", m.viewId, owner));
            return;
        }
        std::vector<uint8_t>& relayed = scratch;
        relayed.clear();
        relayed.push_back(kindByte(MessageKind::Streamed));
        appendI32(relayed, c.actor);
        relayed.insert(relayed.end(), bytes.begin() + 1, bytes.end());
        // Not cached: a later joiner gets the state from the next stream.
        sendToOthers(room, c, relayed, streamChannel);
    }

    // Server messages are refused before they get here.
    template <class T>
    void handle(Client&, std::span<const uint8_t>, T&) {}

    // Writes the lowest byte first, whatever the machine's byte order: 258 becomes 2, 1, 0, 0. The
    // unsigned copy keeps the shifts well defined for negative values.
    static void appendI32(std::vector<uint8_t>& out, int32_t v) {
        auto u = static_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(u >> shift));
    }

    // ---- Connections --------------------------------------------------------------------------------------

    void connected(ENetPeer* peer) {
        double now = nowSeconds();
        auto client = std::make_unique<Client>();
        Client& c = *client;
        c.id = nextClientId++;
        c.peer = peer;
        c.connectedAt = c.lastReceivedAt = c.tokensAt = now;
        // Starts with a full allowance, so the first messages after connecting are not held
        // against the rate.
        c.tokens = settings.messagesPerSecond;
        // The way back from ENet's events to the client; forget() clears it.
        peer->data = &c;
        auto dropMs = static_cast<enet_uint32>(settings.dropTimeoutSeconds * 1000);
        // The arguments are ENet's retry limit (0 keeps its default), then the shortest and
        // longest time without an acknowledgement. A drop timeout of 10 seconds gives 5000 and
        // 10000 ms, one of 3 seconds gives 3000 for both.
        enet_peer_timeout(peer, 0, std::min<enet_uint32>(dropMs, 5000), dropMs);
        clients.emplace(c.id, std::move(client));
        write(fmt::format("client #{}: connected from {}", c.id, peerAddress(peer)));
        // The newcomer is already counted: with maxClients at 100 the 101st connection gets in on
        // a spare peer, hears the reason and is closed.
        if (clients.size() > static_cast<size_t>(settings.maxClients)) {
            close(c, Reason::ServerFull, fmt::format("the server holds {} clients", settings.maxClients));
        }
    }

    void disconnected(ENetPeer* peer, enet_uint32 data) {
        auto* c = static_cast<Client*>(peer->data);
        if (!c) return;
        // A client that was closing has left its room and been logged in close() already.
        if (!c->closing) {
            // A client that leaves on purpose sends the Disconnected code along; any other value,
            // such as the 0 of an ENet timeout, counts as dropped.
            Reason why =
                data == static_cast<enet_uint32>(Reason::Disconnected) ? Reason::Disconnected : Reason::Dropped;
            leaveRoom(*c, why);
            write(fmt::format("client #{}: gone: {}", c->id, reasonName(why)));
        }
        forget(*c);
    }

    void checkTimers(double now) {
        // Collected first and removed after the loop, because forget() erases from the map being
        // walked. close() leaves the map alone and may run inside it.
        std::vector<Client*> expired;
        for (auto& [id, client] : clients) {
            Client& c = *client;
            if (c.closing) {
                if (now - c.closingSince > closingGraceSeconds) expired.push_back(&c);
                continue;
            }
            if (!c.saidHello && now - c.connectedAt > settings.joinTimeoutSeconds) {
                close(c, Reason::JoinTimeout, fmt::format("no Hello within {} seconds", settings.joinTimeoutSeconds));
            } else if (!c.room && now - c.lastReceivedAt > settings.idleTimeoutSeconds) {
                // A player waiting in a room for an opponent may be silent; a dead one is found by the drop timeout.
                close(c, Reason::IdleTimeout,
                      fmt::format("nothing received for {} seconds", settings.idleTimeoutSeconds));
            }
        }
        for (Client* c : expired) {
            // A reset produces no disconnect event, so the client has to be forgotten here.
            enet_peer_reset(c->peer);
            forget(*c);
        }
        if (settings.statusSeconds > 0 && now - lastStatusAt >= settings.statusSeconds) {
            // Divides by the time really passed, which can exceed the setting a little: 3000
            // messages in 60.02 seconds show as 50 per second.
            double span = now - lastStatusAt;
            write(fmt::format("roomd: status: {} rooms, {} clients, {:.0f} messages/s in, {:.0f} out", rooms.size(),
                              clients.size(), static_cast<double>(counters.messagesIn - messagesInAtStatus) / span,
                              static_cast<double>(counters.messagesOut - messagesOutAtStatus) / span));
            lastStatusAt = now;
            messagesInAtStatus = counters.messagesIn;
            messagesOutAtStatus = counters.messagesOut;
        }
    }

    void handleEvent(ENetEvent& event) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                connected(event.peer);
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                // Null when the client was already forgotten; the packet is then just destroyed.
                if (auto* c = static_cast<Client*>(event.peer->data)) {
                    receivePacket(*c, std::span<const uint8_t>(event.packet->data, event.packet->dataLength));
                }
                // A received packet belongs to this code. Handlers were given views into it, so
                // anything they keep has to be copied before this point.
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT:
                disconnected(event.peer, event.data);
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }

    // Takes in what the host's socket holds. Each service walks every peer of the host twice, which at
    // thousands of clients costs more than the traffic: the events a service queued are taken without one, and
    // another service runs only while ENet's per-call share of datagrams came in full.
    void serviceHost(size_t index, double now) {
        ENetHost* h = hosts[index];
        hostServicedAt[index] = now;
        // Limits one host to 8 times 256, or 2048, datagrams a turn, so a busy host cannot keep
        // the others waiting without end.
        constexpr int maxServicesPerTurn = 8;
        for (int i = 0; i < maxServicesPerTurn; ++i) {
            const enet_uint32 before = h->totalReceivedPackets;
            ENetEvent event;
            int got = enet_host_service(h, &event, 0);
            while (got > 0) {
                handleEvent(event);
                got = enet_host_check_events(h, &event);
            }
            // The unsigned difference stays right when the counter wraps. After 256 datagrams more
            // may be waiting and the loop goes on; after 100 the socket was drained.
            if (h->totalReceivedPackets - before < enetDatagramsPerService) break;
        }
    }

    void poll(int timeoutMs) {
        if (hosts.empty()) return;
        // A wait cut short by a signal may leave the old flags in place, which would pass for
        // fresh traffic.
        for (auto& p : hostSockets) p.revents = 0;
        ::poll(hostSockets.data(), hostSockets.size(), std::max(timeoutMs, 0));
        double now = nowSeconds();
        for (size_t i = 0; i < hosts.size(); ++i) {
            // The second condition lets a silent host run its ENet timers too; `now` was taken
            // after the wait.
            if ((hostSockets[i].revents & POLLIN) != 0 || now - hostServicedAt[i] >= idleServiceSeconds)
                serviceHost(i, now);
        }
        // Everything the turn queued leaves now rather than at the next service.
        flushQueued();
        // Sends what was handed over without waiting for the hosts' next service.
        for (ENetHost* h : dirtyHosts) enet_host_flush(h);
        dirtyHosts.clear();
        // Runs after the flush, so goodbyes and notices queued by the timers leave in the next
        // turn.
        if (now - lastTimerCheck >= timerPeriodSeconds) {
            lastTimerCheck = now;
            checkTimers(now);
        }
        publish();
    }

    void shutdown(std::string_view reason) {
        // Makes a second call, or one before a successful start(), do nothing.
        if (hosts.empty()) return;
        write(fmt::format("roomd: shutting down: closing {} rooms and {} clients: {}", rooms.size(), clients.size(),
                          reason));
        // Everyone hears the reason before any room changes, so nobody sees the other player leave first.
        for (auto& [id, c] : clients) {
            if (c->closing) continue;
            send(*c, Goodbye{Reason::ServerClosing, std::string(reason)});
            // Set after the goodbye, since sendBytes() ignores closing clients.
            c->closing = true;
            c->closingSince = nowSeconds();
            handAll(*c);
            enet_peer_disconnect_later(c->peer, static_cast<enet_uint32>(Reason::ServerClosing));
        }
        for (auto& [serial, room] : rooms) write(fmt::format("room {}: closed: {}", room->name, reason));
        // The rooms are destroyed below, so no client may keep pointing at one.
        for (auto& [id, c] : clients) c->room = nullptr;
        // Mainly empties the queue: the loop below forgets clients, and no queued pointer may
        // outlive them.
        flushQueued();
        rooms.clear();
        openRooms.clear();
        for (ENetHost* h : hosts) enet_host_flush(h);
        double deadline = nowSeconds() + shutdownWaitMs / 1000.0;
        // Ends as soon as the last client has confirmed, otherwise at the deadline. Messages still
        // arriving are destroyed unread.
        while (!clients.empty() && nowSeconds() < deadline) {
            ::poll(hostSockets.data(), hostSockets.size(), 20);
            for (ENetHost* h : hosts) {
                ENetEvent event;
                while (enet_host_service(h, &event, 0) > 0) {
                    if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                        if (auto* c = static_cast<Client*>(event.peer->data)) forget(*c);
                    } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                        enet_packet_destroy(event.packet);
                    }
                }
            }
        }
        // The peers live in their host's memory, so they are reset before the hosts are destroyed.
        for (auto& [id, c] : clients) enet_peer_reset(c->peer);
        clients.clear();
        for (ENetHost* h : hosts) enet_host_destroy(h);
        hosts.clear();
        hostSockets.clear();
        hostServicedAt.clear();
        dirtyHosts.clear();
        write("roomd: stopped");
        publish();
    }

    // The counts are taken before locking, so readers wait only for the copy.
    void publish() {
        counters.rooms = static_cast<int>(rooms.size());
        counters.clients = static_cast<int>(clients.size());
        std::lock_guard lock(publishedMutex);
        published = counters;
    }

    ServerStats stats() const {
        std::lock_guard lock(publishedMutex);
        return published;
    }
};

RoomServer::RoomServer(ServerSettings settings, LogLine log)
    : impl(std::make_unique<Impl>(std::move(settings), std::move(log))) {}

// Defined here because unique_ptr needs the complete Impl to destroy it.
RoomServer::~RoomServer() = default;

bool RoomServer::start(std::string& error) {
    return impl->start(error);
}
uint16_t RoomServer::port() const {
    return impl->boundPort;
}
void RoomServer::poll(int timeoutMs) {
    impl->poll(timeoutMs);
}

void RoomServer::run(const std::atomic<bool>& stop) {
    // Short waits so that a stop request is seen promptly; traffic wakes the loop at once anyway.
    constexpr int turnMs = 20;
    while (!stop.load(std::memory_order_relaxed)) impl->poll(turnMs);
    // Runs on the same thread as the loop, so no turn can overlap the shutdown.
    impl->shutdown("server shutting down");
}

void RoomServer::shutdown(std::string_view reason) {
    impl->shutdown(reason);
}
// May be called from another thread; it shows the state at the end of the last turn.
ServerStats RoomServer::stats() const {
    return impl->stats();
}

RoomServerThread::~RoomServerThread() {
    // Destroying a std::thread that is still joinable ends the program, so the thread is joined
    // first.
    stop();
}

bool RoomServerThread::start(ServerSettings settings, std::string& error, RoomServer::LogLine log) {
    // Ends a server still running from an earlier start, since replacing `server` under its thread
    // would leave that thread on a destroyed object.
    stop();
    server = std::make_unique<RoomServer>(std::move(settings), std::move(log));
    // Starts on the caller's thread, so a failure and its text can be returned directly.
    if (!server->start(error)) {
        server.reset();
        return false;
    }
    boundPort = server->port();
    // Has to be reset before the new thread exists; a stop request left from the last run would
    // end its loop at once.
    stopRequested = false;
    thread = std::thread([this] { server->run(stopRequested); });
    return true;
}

void RoomServerThread::stop() {
    // Nothing to do when it was not started or has been stopped before.
    if (!thread.joinable()) return;
    stopRequested = true;
    // Waits for the whole shutdown, including up to about a second for the goodbyes. `server` is
    // kept, so stats() still answers afterwards.
    thread.join();
}

ServerStats RoomServerThread::stats() const {
    return server ? server->stats() : ServerStats{};
}

}  // namespace crown::room
