/*
 * Carries packets over one ENet connection and reports what happens as link events. open only
 * starts an attempt; its outcome comes through poll, which must be called regularly because
 * servicing the host there drives the connection. send queues packets, and flush hands them to
 * ENet once connected. When an attempt on a local address gets no answer, poll may start or reuse
 * a server in this process and try once more before it reports Closed. That server's log lines
 * cross from its thread through a locked list, which poll drains.
 */
#include "platform/room/enetLink.h"

#include <enet/enet.h>

#include <algorithm>
#include <mutex>

#include "platform/log/log.h"
#include "platform/room/server/roomServer.h"
#include "platform/room/wire.h"

namespace crown {

namespace {

// A normal connection's patience once the server has answered (ENet's limit, minimum and maximum, in ms).
constexpr uint32_t timeoutLimit = 32;
constexpr uint32_t timeoutMinimumMs = 5000;
constexpr uint32_t timeoutMaximumMs = 10000;

// The server a game starts for itself; it lives until the program ends, so that the other copy of the game
// that met this one is not cut off when this one's link goes.
struct EmbeddedServer {
    room::RoomServerThread thread;
    std::mutex lock;
    std::vector<std::string> lines;
};

// Never deleted: members are destroyed last to first, so a plain static object would lose lines
// and lock at exit before the thread that logs into them.
EmbeddedServer& embeddedServer() {
    static EmbeddedServer* server = new EmbeddedServer;
    return *server;
}

// ENet reports a peer that timed out with data 0, so 0 reads as a lost connection; other codes are
// taken as room::Reason values.
std::string reasonText(uint32_t code) {
    if (code == 0) return "the connection was lost";
    return room::reasonName(static_cast<room::Reason>(code));
}

}  // namespace

bool isLocalHost(const std::string& host) {
    return host == "localhost" || host.rfind("127.", 0) == 0 || host == "::1";
}

void drainEmbeddedServerLog() {
    EmbeddedServer& server = embeddedServer();
    std::vector<std::string> lines;
    {
        // The lock covers only the swap, so the server's thread does not wait while the lines are
        // written to the game's log.
        std::lock_guard<std::mutex> hold(server.lock);
        lines.swap(server.lines);
    }
    for (auto& line : lines) Log::write(line);
}

EnetLink::EnetLink(RoomAddress address) : where(std::move(address)) {
    enet_initialize();
}

EnetLink::~EnetLink() {
    close();
}

// Refuses while a host exists, whether connected or still trying. True means only that an attempt
// has begun.
bool EnetLink::open() {
    if (host) return false;
    std::string error;
    if (!startAttempt(error)) {
        Log::write("Room service: cannot connect to " + where.host + ":" + std::to_string(where.port) + ": " + error);
        return false;
    }
    return true;
}

bool EnetLink::startAttempt(std::string& error) {
    ENetAddress address{};
    if (enet_address_set_host(&address, where.host.c_str()) != 0) {
        error = "the address is not known";
        return false;
    }
    address.port = where.port;
    // With no address to bind, this is a client host; it has one peer slot, and the zeros leave
    // bandwidth unlimited.
    host = enet_host_create(nullptr, 1, room::channelCount, 0, 0);
    if (!host) {
        error = "no socket";
        return false;
    }
    peer = enet_host_connect(host, &address, room::channelCount, 0);
    if (!peer) {
        endHost();
        error = "no connection slot";
        return false;
    }
    // Nothing answering on this machine shows within a second or so; a server far away gets the same time.
    const uint32_t wait = static_cast<uint32_t>(std::max(100, where.answerTimeoutMs));
    // Equal minimum and maximum give the attempt one fixed patience. The floor of 100 also keeps a
    // zero setting from reaching ENet, which would read it as its own, longer default.
    enet_peer_timeout(peer, 1, wait, wait);
    connected = false;
    return true;
}

// Destroying the host frees its peer as well, so both pointers are cleared together. A second call
// does nothing.
void EnetLink::endHost() {
    if (host) enet_host_destroy(host);
    host = nullptr;
    peer = nullptr;
    connected = false;
}

void EnetLink::close() {
    // Packets still queued are dropped, so call flush first if the last ones matter. No Closed
    // event follows a close made from this side.
    outbox.clear();
    if (!host) return;
    if (peer && connected) {
        // A polite goodbye, so that the server sees a leave at once rather than after its timeout.
        enet_peer_disconnect_now(peer, static_cast<uint32_t>(room::Reason::Disconnected));
        enet_host_flush(host);
    }
    endHost();
}

void EnetLink::send(std::vector<uint8_t> packet, uint8_t channel, bool reliable) {
    // While an attempt is running the packet waits in outbox, which is kept when the link moves on
    // to the embedded server.
    if (host) outbox.push_back({std::move(packet), channel, reliable});
}

void EnetLink::flush() {
    if (!host || !peer || !connected) return;
    for (auto& o : outbox) {
        ENetPacket* p =
            enet_packet_create(o.packet.data(), o.packet.size(), o.reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        // ENet takes over the packet only when the send succeeds; after a refusal it is still ours
        // and would leak.
        if (enet_peer_send(peer, o.channel, p) != 0) enet_packet_destroy(p);
    }
    outbox.clear();
    enet_host_flush(host);
}

void EnetLink::poll(std::vector<LinkEvent>& out) {
    drainEmbeddedServerLog();
    if (!host) return;
    ENetEvent event;
    for (;;) {
        // A timeout of 0 never blocks, and the loop goes on until ENet has no more events, so one
        // call handles all that has arrived.
        const int got = enet_host_service(host, &event, 0);
        if (got < 0) {
            // A refused datagram on this machine: nothing listens there.
            if (!connected && tryEmbeddedServer(out)) return;
            // Read before endHost clears it, because it chooses the text of the Closed event.
            const bool wasConnected = connected;
            endHost();
            out.push_back({LinkEvent::Kind::Closed,
                           0,
                           {},
                           wasConnected ? "the connection failed"
                                        : "no server answers at " + where.host + ":" + std::to_string(where.port)});
            return;
        }
        if (got == 0) return;
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                connected = true;
                // Replaces the short patience of the attempt, under which a brief hitch could end
                // a running connection.
                enet_peer_timeout(peer, timeoutLimit, timeoutMinimumMs, timeoutMaximumMs);
                out.push_back({LinkEvent::Kind::Connected, 0, {}, {}});
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                out.push_back({LinkEvent::Kind::Received,
                               event.channelID,
                               std::vector<uint8_t>(event.packet->data, event.packet->data + event.packet->dataLength),
                               {}});
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT: {
                const bool wasConnected = connected;
                // ENet reports an attempt that timed out as a disconnect too. On success the host
                // is a new one, so nothing is reported yet and the next poll continues with it.
                if (!wasConnected && tryEmbeddedServer(out)) return;
                endHost();
                out.push_back({LinkEvent::Kind::Closed,
                               0,
                               {},
                               wasConnected ? reasonText(event.data)
                                            : "no server answers at " + where.host + ":" + std::to_string(where.port)});
                return;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
}

// True means a new attempt is under way; false tells poll to report Closed. triedEmbedding stays
// set for the link's whole life, so a second failure ends the attempt instead of looping.
bool EnetLink::tryEmbeddedServer(std::vector<LinkEvent>& out) {
    (void)out;
    if (!where.embedWhenLocal || triedEmbedding || !isLocalHost(where.host)) return false;
    triedEmbedding = true;
    // The old host must go first, since startAttempt overwrites the pointer.
    endHost();
    EmbeddedServer& server = embeddedServer();
    // Another link in this process may have started the server already; this one then just
    // connects, and embedded stays false.
    if (!server.thread.running()) {
        room::ServerSettings settings;
        settings.address = where.host == "localhost" ? "127.0.0.1" : where.host;
        settings.port = where.port;
        settings.statusSeconds = 0;
        std::string error;
        auto log = [&server](std::string_view line) {
            std::lock_guard<std::mutex> hold(server.lock);
            server.lines.emplace_back(line);
        };
        if (!server.thread.start(settings, error, log)) {
            Log::write("Room service: no server answers at " + where.host + ":" + std::to_string(where.port) +
                       " and none can start here: " + error);
            return false;
        }
        embedded = true;
        Log::write("Room service: started a room server in this game on " + settings.address + ":" +
                   std::to_string(server.thread.port()));
    }
    std::string error;
    if (!startAttempt(error)) return false;
    return true;
}

}  // namespace crown
