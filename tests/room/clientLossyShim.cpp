/*
 * Relays UDP between room clients and a server on loopback, with loss and delay. A single thread
 * does the relaying: it polls the sockets, draws for each datagram whether it is dropped, and
 * queues the rest with a due time until they are sent on. Clients talk to the front socket, and
 * each gets a back socket of its own towards the server, so replies find their way back. Only the
 * counters are shared with callers, under the lock, and the stop flag ends the thread.
 */
#include "clientLossyShim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <queue>
#include <random>
#include <vector>

namespace crown::test {

namespace {

using Clock = std::chrono::steady_clock;

// Port 0 lets the system pick a free port, which portOf then reads back. The socket must not
// block, because the relay reads it until nothing is left.
int boundSocket(uint16_t port) {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(port);
    bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at);
    return s;
}

uint16_t portOf(int s) {
    sockaddr_in at{};
    socklen_t n = sizeof at;
    getsockname(s, reinterpret_cast<sockaddr*>(&at), &n);
    return ntohs(at.sin_port);
}

struct Datagram {
    Clock::time_point due;
    int from;  // the socket that sends it on
    sockaddr_in to;
    std::vector<uint8_t> bytes;
    // With std::greater this turns the priority queue around, so the datagram due first is on top.
    bool operator>(const Datagram& o) const { return due > o.due; }
};

}  // namespace

// The front socket is bound before the thread starts, so the port is known as soon as the
// constructor returns.
LossyShim::LossyShim(uint16_t server, double lossShare, int delay, uint32_t s)
    : serverPort(server), loss(lossShare), delayMs(delay), seed(s) {
    front = boundSocket(0);
    frontPort = portOf(front);
    thread = std::thread([this] { run(); });
}

// The thread still polls the front socket until it is joined, so the close comes last. Datagrams
// not yet due are discarded.
LossyShim::~LossyShim() {
    stopping = true;
    thread.join();
    close(front);
}

ShimFigures LossyShim::figures() const {
    std::lock_guard<std::mutex> hold(lock);
    return counts;
}

void LossyShim::run() {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> draw(0, 1);
    // One back socket per client, so that the server tells the clients apart by the back socket's port.
    std::map<std::pair<uint32_t, uint16_t>, int> backOf;
    std::map<int, sockaddr_in> clientOf;
    std::priority_queue<Datagram, std::vector<Datagram>, std::greater<>> line;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(serverPort);
    std::vector<uint8_t> buffer(65536);

    // Empties one socket. Anything read from the front goes to the server through the sender's
    // back socket, which is made on its first datagram; anything else uses the given socket and
    // address.
    auto take = [&](int from, int sendOn, const sockaddr_in* to) {
        for (;;) {
            sockaddr_in src{};
            socklen_t n = sizeof src;
            ssize_t got = recvfrom(from, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&src), &n);
            if (got < 0) return;
            int on = sendOn;
            sockaddr_in dest = to ? *to : server;
            if (from == front) {
                auto key = std::make_pair(src.sin_addr.s_addr, src.sin_port);
                auto it = backOf.find(key);
                if (it == backOf.end()) {
                    int back = boundSocket(0);
                    it = backOf.emplace(key, back).first;
                    clientOf[back] = src;
                }
                on = it->second;
                dest = server;
            }
            std::lock_guard<std::mutex> hold(lock);
            // The draw lies in [0, 1), so a loss of 0 drops nothing and a loss of 1 drops
            // everything.
            if (draw(random) < loss) {
                ++counts.dropped;
                continue;
            }
            ++counts.relayed;
            line.push({Clock::now() + std::chrono::milliseconds(delayMs), on, dest,
                       std::vector<uint8_t>(buffer.begin(), buffer.begin() + got)});
        }
    };

    while (!stopping) {
        std::vector<pollfd> fds{{front, POLLIN, 0}};
        for (auto& [back, client] : clientOf) fds.push_back({back, POLLIN, 0});
        int wait = 5;
        if (!line.empty()) {
            auto until = std::chrono::duration_cast<std::chrono::milliseconds>(line.top().due - Clock::now()).count();
            // A datagram due in 3.7 ms gives a wait of 3, an overdue one 0. The cap of 5 ms bounds
            // how long a stop request or a new back socket goes unnoticed.
            wait = static_cast<int>(std::clamp<long long>(until, 0, 5));
        }
        poll(fds.data(), fds.size(), wait);
        for (auto& f : fds) {
            if (!(f.revents & POLLIN)) continue;
            if (f.fd == front)
                take(front, -1, nullptr);
            else
                take(f.fd, front, &clientOf[f.fd]);
        }
        while (!line.empty() && line.top().due <= Clock::now()) {
            // This refers into the queue, so the pop has to follow the send.
            const Datagram& d = line.top();
            sendto(d.from, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to), sizeof d.to);
            line.pop();
        }
    }
    for (auto& [back, client] : clientOf) close(back);
}

}  // namespace crown::test
