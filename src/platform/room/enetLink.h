#pragma once
// The room link over ENet to a roomd: channel 0 reliable and ordered, channel 1 unreliable and sequenced for
// streams. When the address is this machine's and nothing answers there, it can start a room server inside this
// process on that address (the embedded server), so that two copies of the game on one machine meet with no
// set-up.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/room/roomLink.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace crown {

struct RoomAddress {
    std::string host = "127.0.0.1";
    uint16_t port = 5055;
    // Start a server in this process when the host is this machine and nothing answers there.
    bool embedWhenLocal = true;
    // How long a connection attempt waits for an answer before it counts as "nothing answers".
    int answerTimeoutMs = 1500;
};

// Whether `host` names this machine (a loopback address or "localhost").
bool isLocalHost(const std::string& host);

class EnetLink : public RoomLink {
public:
    explicit EnetLink(RoomAddress address);
    ~EnetLink() override;
    EnetLink(const EnetLink&) = delete;
    EnetLink& operator=(const EnetLink&) = delete;

    bool open() override;
    void close() override;
    void send(std::vector<uint8_t> packet, uint8_t channel, bool reliable) override;
    void flush() override;
    void poll(std::vector<LinkEvent>& out) override;

    // Whether this link started the embedded server (it runs until the program ends).
    bool startedEmbeddedServer() const { return embedded; }
    const RoomAddress& address() const { return where; }

private:
    bool startAttempt(std::string& error);
    void endHost();
    bool tryEmbeddedServer(std::vector<LinkEvent>& out);

    struct Outgoing {
        std::vector<uint8_t> packet;
        uint8_t channel;
        bool reliable;
    };

    RoomAddress where;
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    bool embedded = false;
    bool triedEmbedding = false;
    std::vector<Outgoing> outbox;
};

// The embedded server's log lines, written by its own thread, reach the game's log from the main thread here.
void drainEmbeddedServerLog();

}  // namespace crown
