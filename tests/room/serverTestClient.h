#pragma once
// What the room server's tests talk to it with: a raw ENet client that sends protocol messages (or any bytes) and
// keeps what comes back in arrival order, a server on a free loopback port, and the roomd program as a child
// process whose output the test reads and which it can signal.
#include <sys/types.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/room/server/roomServer.h"
#include "platform/room/wire.h"

struct _ENetHost;
struct _ENetPeer;

namespace crown::room::test {

using namespace std::chrono_literals;

// A server on its own thread on 127.0.0.1 and a free port, its log lines collected.
class LoopbackServer {
public:
    explicit LoopbackServer(ServerSettings settings = quickSettings());
    ~LoopbackServer();
    uint16_t port() const { return thread.port(); }
    ServerStats stats() const { return thread.stats(); }
    void stop() { thread.stop(); }
    std::vector<std::string> logLines() const;
    // Waits until a log line contains `text`.
    bool waitForLog(std::string_view text, std::chrono::milliseconds limit = 3s) const;

    // Loopback, any free port, and no status lines.
    static ServerSettings quickSettings();

private:
    RoomServerThread thread;
    mutable std::mutex logMutex;
    std::vector<std::string> lines;
};

class TestClient {
public:
    TestClient();
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool connect(uint16_t port, std::chrono::milliseconds limit = 3s);
    // Connects and says Hello; true once Welcome came back.
    bool hello(uint16_t port, std::string gameVersion = "1", std::string nickname = "");
    // JoinRandom, and CreateRoom when that fails; returns the Joined (empty on a timeout).
    std::optional<Joined> joinOrCreate();

    void send(const Message& message, uint8_t channel = reliableChannel);
    void sendRaw(const std::vector<uint8_t>& bytes, uint8_t channel = reliableChannel);

    // Services the connection for `span`, keeping what arrives.
    void pump(std::chrono::milliseconds span);
    // Takes the first received message of kind T (waiting up to `limit`); the ones before it stay.
    template <class T>
    std::optional<T> take(std::chrono::milliseconds limit = 3s) {
        auto m = takeKind(kindOfType<T>(), limit);
        if (!m) return std::nullopt;
        return std::get<T>(std::move(*m));
    }
    // The next message in arrival order, whatever its kind.
    std::optional<Message> next(std::chrono::milliseconds limit = 3s);
    // Whether a message of `kind` has been received (after pumping for `span`).
    bool got(MessageKind kind, std::chrono::milliseconds span = 0ms);
    // Pumps until the server closed the connection.
    bool waitForDisconnect(std::chrono::milliseconds limit = 5s);

    // A clean goodbye, as the game's client closes.
    void disconnect();
    // Vanishes without a word, as a phone that lost its network: the server must find out by itself.
    void vanish();

    bool isConnected() const { return connected; }
    uint32_t disconnectData() const { return lastDisconnectData; }
    const std::deque<Message>& inbox() const { return received; }
    // Packets that came as a batch of messages.
    int batches() const { return batchesReceived; }

private:
    template <class T>
    static MessageKind kindOfType() {
        return kindOf(Message{T{}});
    }
    std::optional<Message> takeKind(MessageKind kind, std::chrono::milliseconds limit);
    void service(int timeoutMs);

    _ENetHost* host = nullptr;
    _ENetPeer* peer = nullptr;
    bool connected = false;
    bool everConnected = false;
    uint32_t lastDisconnectData = 0;
    int batchesReceived = 0;
    std::deque<Message> received;
};

// The roomd program as a child: standard output and error together, read line by line.
class RoomdProcess {
public:
    explicit RoomdProcess(const std::vector<std::string>& args);
    ~RoomdProcess();
    RoomdProcess(const RoomdProcess&) = delete;
    RoomdProcess& operator=(const RoomdProcess&) = delete;

    bool waitForLine(std::string_view text, std::chrono::milliseconds limit = 5s);
    void signal(int number);
    // Reads the rest of the output and reaps; returns the exit code (-1 when it did not exit by itself in time).
    int wait(std::chrono::milliseconds limit = 5s);
    std::vector<std::string> lines;
    std::string text() const;

private:
    bool readMore(int timeoutMs);
    pid_t pid = -1;
    int output = -1;
    std::string pending;
};

}  // namespace crown::room::test
