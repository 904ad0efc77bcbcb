/*
 * Drives the room server from outside for the tests, over real sockets or as a real child process.
 * Waiting is done in loops against a steady-clock deadline, so a missing answer ends as false, an
 * empty optional or -1. A client has no thread of its own: network events are taken in only while
 * a test calls into it, and service() decodes them into one queue that the take and next calls
 * search. The process side is alike, with readMore() turning pipe output into lines.
 */
#include "serverTestClient.h"

#include <enet/enet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace crown::room::test {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because the result becomes ENet's unsigned timeout and poll()'s, where a negative
// value means no limit. The cast drops fractions: 0.9 ms left gives 0, a turn that does not block.
int millisLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long>(0, left));
}

}  // namespace

// ---- LoopbackServer ---------------------------------------------------------------------------------------

ServerSettings LoopbackServer::quickSettings() {
    ServerSettings s;
    s.address = "127.0.0.1";
    s.port = 0;
    s.statusSeconds = 0;
    return s;
}

LoopbackServer::LoopbackServer(ServerSettings settings) {
    std::string error;
    // The lock is there because the server's thread adds lines while the test reads them. The
    // callback holds `this`, and the view is copied since it need not outlive the call.
    bool started = thread.start(std::move(settings), error, [this](std::string_view line) {
        std::lock_guard lock(logMutex);
        lines.emplace_back(line);
    });
    // EXPECT and not ASSERT: gtest's ASSERT returns from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(started) << error;
}

LoopbackServer::~LoopbackServer() {
    // Must come before the members go: `lines` and `logMutex` are declared after `thread`, so they
    // are destroyed first, and the log callback uses both.
    thread.stop();
}

std::vector<std::string> LoopbackServer::logLines() const {
    std::lock_guard lock(logMutex);
    return lines;
}

// Each turn searches a fresh copy from the first line on, so a line logged before the call counts
// too. With a limit of 0 it still looks once.
bool LoopbackServer::waitForLog(std::string_view text, std::chrono::milliseconds limit) const {
    auto deadline = Clock::now() + limit;
    do {
        for (auto& line : logLines()) {
            if (line.find(text) != std::string::npos) return true;
        }
        std::this_thread::sleep_for(5ms);
    } while (Clock::now() < deadline);
    return false;
}

// ---- TestClient -------------------------------------------------------------------------------------------

TestClient::TestClient() {
    enet_initialize();
    // No address makes a client-only host. It has one peer slot, so one connection, and the zeros
    // leave bandwidth unlimited.
    host = enet_host_create(nullptr, 1, channelCount, 0, 0);
    EXPECT_NE(host, nullptr);
}

TestClient::~TestClient() {
    if (host) enet_host_destroy(host);
}

bool TestClient::connect(uint16_t port, std::chrono::milliseconds limit) {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    // This only starts the handshake, which service() completes. `everConnected` is never reset,
    // so use a new client for each connection.
    peer = enet_host_connect(host, &address, channelCount, 0);
    if (!peer) return false;
    auto deadline = Clock::now() + limit;
    // The server may close at once (server full): the connection then opens and ends in one service call.
    while (!everConnected && Clock::now() < deadline) service(millisLeft(deadline));
    return everConnected;
}

bool TestClient::hello(uint16_t port, std::string gameVersion, std::string nickname) {
    if (!connect(port)) return false;
    send(Hello{protocolVersion, std::move(gameVersion), std::move(nickname)});
    return take<Welcome>().has_value();
}

std::optional<Joined> TestClient::joinOrCreate() {
    send(JoinRandom{});
    auto deadline = Clock::now() + 3s;
    while (Clock::now() < deadline) {
        service(5);
        for (auto it = received.begin(); it != received.end(); ++it) {
            if (std::holds_alternative<JoinRandomFailed>(*it)) {
                received.erase(it);
                send(CreateRoom{2});
                // Erasing invalidated the iterator, so the scan ends here and starts again from
                // the front after the next service call.
                break;
            }
            if (std::holds_alternative<Joined>(*it)) {
                Joined joined = std::get<Joined>(*it);
                received.erase(it);
                return joined;
            }
        }
    }
    return std::nullopt;
}

void TestClient::send(const Message& message, uint8_t channel) {
    sendRaw(encode(message), channel);
}

void TestClient::sendRaw(const std::vector<uint8_t>& bytes, uint8_t channel) {
    ASSERT_NE(peer, nullptr);
    // Without the flag ENet sends unreliably and drops late packets; on the other channels
    // delivery and order are guaranteed.
    enet_uint32 flags = channel == streamChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    // ENet owns the packet only after a successful send.
    if (enet_peer_send(peer, channel, packet) != 0) enet_packet_destroy(packet);
    enet_host_flush(host);
}

void TestClient::service(int timeoutMs) {
    ENetEvent event;
    auto wait = static_cast<enet_uint32>(timeoutMs);
    while (enet_host_service(host, &event, wait) > 0) {
        // Only the first call may block; the rest drain what is already there. So `timeoutMs`
        // bounds the wait for the first event.
        wait = 0;
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                connected = true;
                everConnected = true;
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                connected = false;
                lastDisconnectData = event.data;
                // Cleared so that sendRaw() and disconnect() see there is no connection. The queue
                // stays, so a Goodbye can still be taken after the close.
                peer = nullptr;
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                // The parts are views, so the packet is destroyed only after they are decoded and
                // its first byte is read.
                std::vector<std::span<const uint8_t>> parts;
                DecodeError error;
                bool split =
                    splitPacket(std::span<const uint8_t>(event.packet->data, event.packet->dataLength), parts, error);
                EXPECT_TRUE(split) << "the server sent a batch that does not split: " << error.text;
                for (auto part : parts) {
                    Message m;
                    bool ok = decode(part, m, error);
                    EXPECT_TRUE(ok) << "the server sent a message that does not decode: " << error.text;
                    if (ok) received.push_back(std::move(m));
                }
                if (event.packet->data[0] == batchKind) ++batchesReceived;
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
}

void TestClient::pump(std::chrono::milliseconds span) {
    auto deadline = Clock::now() + span;
    do service(std::min(millisLeft(deadline), 5));
    while (Clock::now() < deadline);
}

// The queue is searched before the clock is read, so a limit of 0 takes only what has already
// arrived, and the last service call is still followed by a search.
std::optional<Message> TestClient::takeKind(MessageKind kind, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (true) {
        auto it =
            std::find_if(received.begin(), received.end(), [kind](const Message& m) { return kindOf(m) == kind; });
        if (it != received.end()) {
            Message m = std::move(*it);
            received.erase(it);
            return m;
        }
        if (Clock::now() >= deadline) return std::nullopt;
        service(std::min(millisLeft(deadline), 5));
    }
}

std::optional<Message> TestClient::next(std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (received.empty() && Clock::now() < deadline) service(std::min(millisLeft(deadline), 5));
    if (received.empty()) return std::nullopt;
    Message m = std::move(received.front());
    received.pop_front();
    return m;
}

// With a span of 0 nothing is serviced and only earlier arrivals count. The message stays in the
// queue.
bool TestClient::got(MessageKind kind, std::chrono::milliseconds span) {
    if (span.count() > 0) pump(span);
    return std::any_of(received.begin(), received.end(), [kind](const Message& m) { return kindOf(m) == kind; });
}

bool TestClient::waitForDisconnect(std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (connected && Clock::now() < deadline) service(std::min(millisLeft(deadline), 5));
    return !connected;
}

void TestClient::disconnect() {
    if (!peer) return;
    // The reason travels as the disconnect's data. The call only queues the request, so the client
    // must be serviced until the event comes.
    enet_peer_disconnect(peer, static_cast<enet_uint32>(Reason::Disconnected));
    waitForDisconnect(2s);
}

void TestClient::vanish() {
    if (host) enet_host_destroy(host);
    host = nullptr;
    peer = nullptr;
    connected = false;
}

// ---- RoomdProcess -----------------------------------------------------------------------------------------

RoomdProcess::RoomdProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv returns only on failure. _exit then skips the exit handlers copied from the test
        // program.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held a write end open, read() would never report the end of the output.
    close(fds[1]);
    output = fds[0];
}

RoomdProcess::~RoomdProcess() {
    // `pid` is -1 once wait() has reaped the child, so a number the system has reused is never
    // killed.
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (output >= 0) close(output);
}

bool RoomdProcess::readMore(int timeoutMs) {
    if (output < 0) return false;
    pollfd fd{output, POLLIN, 0};
    // A timeout is no end: true means more may come, false that the pipe is finished. Text after
    // the last newline waits in `pending`: "ab\ncd" gives the line "ab" and keeps "cd".
    if (poll(&fd, 1, timeoutMs) <= 0) return true;
    char buffer[4096];
    ssize_t n = read(output, buffer, sizeof buffer);
    if (n <= 0) {
        close(output);
        output = -1;
        return false;
    }
    pending.append(buffer, static_cast<size_t>(n));
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        lines.push_back(pending.substr(0, end));
        pending.erase(0, end + 1);
    }
    return true;
}

bool RoomdProcess::waitForLine(std::string_view text, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    size_t seen = 0;
    while (true) {
        for (; seen < lines.size(); ++seen) {
            if (lines[seen].find(text) != std::string::npos) return true;
        }
        if (Clock::now() >= deadline || !readMore(std::min(millisLeft(deadline), 20))) {
            for (; seen < lines.size(); ++seen) {
                if (lines[seen].find(text) != std::string::npos) return true;
            }
            return false;
        }
    }
}

void RoomdProcess::signal(int number) {
    if (pid > 0) ::kill(pid, number);
}

int RoomdProcess::wait(std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (output >= 0 && Clock::now() < deadline) readMore(std::min(millisLeft(deadline), 20));
    int status = 0;
    while (pid > 0) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            pid = -1;
            // Death by a signal gives -1, as a timeout does.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (Clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(5ms);
    }
    return -1;
}

std::string RoomdProcess::text() const {
    std::string all;
    for (auto& line : lines) all += line + "\n";
    return all + pending;
}

}  // namespace crown::room::test
