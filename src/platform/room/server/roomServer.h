#pragma once
// The room server: rooms of two over ENet, run by one event-loop thread. It matches players of the same game
// version, relays scene loads, spawns, calls and streams with the owner checks, keeps each room's event cache
// for late joiners, and holds every client to the limits of its settings. The `roomd` program runs one; the
// game embeds one on loopback when no server answers; tests run one in-process on a free port.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/room/server/serverSettings.h"

namespace crown::room {

struct ServerStats {
    int rooms = 0;
    int clients = 0;
    int largestRoom = 0;  // players in the fullest room: never above 2
    uint64_t messagesIn = 0;
    uint64_t messagesOut = 0;
    uint64_t refused = 0;
    uint64_t roomsCreated = 0;
};

class RoomServer {
public:
    // Receives every log line; empty writes them to the engine's log. The server calls it on its own thread.
    using LogLine = std::function<void(std::string_view line)>;

    explicit RoomServer(ServerSettings settings, LogLine log = {});
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds the address and port of the settings. False with a reason when it cannot.
    bool start(std::string& error);
    // The port bound (the one picked when the settings asked for 0).
    uint16_t port() const;

    // One turn of the event loop: waits up to `timeoutMs` for traffic, handles all of it, then the timers.
    void poll(int timeoutMs);
    // Turns the loop until `stop` is set, then closes every room with the reason "server shutting down".
    void run(const std::atomic<bool>& stop);
    // Says goodbye to every client with `reason` and waits (up to about a second) for them to go.
    void shutdown(std::string_view reason);

    ServerStats stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// A room server on a thread of its own: the game's embedded server and the tests' server.
class RoomServerThread {
public:
    RoomServerThread() = default;
    ~RoomServerThread();
    RoomServerThread(const RoomServerThread&) = delete;
    RoomServerThread& operator=(const RoomServerThread&) = delete;

    // Binds on the calling thread (so a bind error comes back here), then runs the loop on the new thread.
    bool start(ServerSettings settings, std::string& error, RoomServer::LogLine log = {});
    // Closes the rooms and joins the thread. Safe to call twice.
    void stop();
    bool running() const { return thread.joinable(); }
    uint16_t port() const { return boundPort; }
    // Read from the loop's thread: approximate while it runs, exact after stop.
    ServerStats stats() const;

private:
    std::unique_ptr<RoomServer> server;
    std::atomic<bool> stopRequested{false};
    std::thread thread;
    uint16_t boundPort = 0;
};

}  // namespace crown::room
