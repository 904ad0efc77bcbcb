// Load test of the room server on loopback at duel traffic: rooms of two where each client sends a remote call
// on each of its 30 sends per second and the master streams 20 soldiers 3 times per second; each send is one
// packet per channel, as the game's client sends (a batch when there is more than one message). For each room
// count it prints the relay latency (sender -> server -> other client) at p50 and p99, the messages per second
// the server took in and sent out, its thread's CPU share and the CPU per room; then the same traffic against a
// bare ENet echo server (every packet straight back), the floor any relay on ENet stands on.
//   room_bench [--rooms 250,500,1000,2000] [--seconds 5] [--generators 3]
// With --benchmark_min_time (as ./test's smoke run passes it) it runs 10 rooms for half a second.
#include <enet/enet.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/room/server/roomServer.h"
#include "platform/room/wire.h"

namespace {

using namespace crown::room;
using Clock = std::chrono::steady_clock;

constexpr double sendsPerSecond = 30;
constexpr int soldiersPerRoom = 20;
constexpr double streamsPerSoldierPerSecond = 3;
constexpr double latencyTargetMs = 5;
constexpr const char* benchmarkName = "room_bench/duelTraffic";
// One generator's ENet host could hold 4095 connections; fewer keep its own per-peer walks from lagging.
constexpr int maxClientsPerGenerator = 2500;
constexpr int echoMaxClients = 4000;
constexpr int maxServerClients = 40000;

int64_t nanosNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double threadCpuSeconds(pthread_t thread) {
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0) return 0;
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void sendPacket(ENetPeer* peer, const std::vector<uint8_t>& bytes, uint8_t channel) {
    ENetPacket* packet =
        enet_packet_create(bytes.data(), bytes.size(), channel == streamChannel ? 0 : ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, channel, packet) != 0) enet_packet_destroy(packet);
}

// A bare ENet echo server: every packet goes straight back to its sender on its channel.
class EchoServer {
public:
    bool start() {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        host = enet_host_create(&address, echoMaxClients, channelCount, 0, 0);
        if (!host) return false;
        ENetAddress bound{};
        enet_socket_get_address(host->socket, &bound);
        port = bound.port;
        thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "enet-echo");
            run();
        });
        return true;
    }
    void stop() {
        stopping = true;
        if (thread.joinable()) thread.join();
        if (host) enet_host_destroy(host);
        host = nullptr;
    }
    pthread_t nativeThread() { return thread.native_handle(); }
    uint16_t port = 0;
    std::atomic<uint64_t> messagesIn{0}, messagesOut{0};

private:
    void run() {
        while (!stopping) {
            ENetEvent event;
            enet_uint32 wait = 20;
            while (enet_host_service(host, &event, wait) > 0) {
                wait = 0;
                if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    messagesIn.fetch_add(1, std::memory_order_relaxed);
                    ENetPacket* back = enet_packet_create(event.packet->data, event.packet->dataLength,
                                                          event.packet->flags & ENET_PACKET_FLAG_RELIABLE);
                    if (enet_peer_send(event.peer, event.channelID, back) != 0)
                        enet_packet_destroy(back);
                    else
                        messagesOut.fetch_add(1, std::memory_order_relaxed);
                    enet_packet_destroy(event.packet);
                }
            }
            enet_host_flush(host);
        }
    }
    ENetHost* host = nullptr;
    std::thread thread;
    std::atomic<bool> stopping{false};
};

struct BenchClient {
    ENetPeer* peer = nullptr;
    int32_t actor = 0;
    bool master = false;
    bool joined = false;
    bool welcomed = false;
    bool sentJoin = false;
};

// One generator thread: an ENet host holding many client connections, sending on a 30-per-second clock and
// recording the latency of every call that comes back.
class Generator {
public:
    Generator(uint16_t port, int rooms, bool echo) : port(port), rooms(rooms), echo(echo) {}

    // Connects 2 clients per room and brings them into rooms (the echo server needs no rooms).
    bool setUp() {
        host = enet_host_create(nullptr, static_cast<size_t>(rooms) * 2, channelCount, 0, 0);
        if (!host) return false;
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        clients.resize(static_cast<size_t>(rooms) * 2);
        for (size_t i = 0; i < clients.size(); ++i) {
            clients[i].peer = enet_host_connect(host, &address, channelCount, 0);
            clients[i].peer->data = &clients[i];
            clients[i].master = i % 2 == 0;
        }
        auto deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline) {
            pump(5);
            // A joiner asks once its room's creator is in (an open room is there), and again after a failure on
            // a later turn: retrying at once would spin against the server's message limit.
            for (size_t i = 1; !echo && i < clients.size(); i += 2) {
                BenchClient& c = clients[i];
                if (c.welcomed && !c.sentJoin && !c.joined && clients[i - 1].joined) {
                    c.sentJoin = true;
                    sendPacket(c.peer, encode(JoinRandom{}), reliableChannel);
                }
            }
            enet_host_flush(host);
            size_t ready = 0;
            for (auto& c : clients) ready += echo ? c.welcomed : c.joined;
            if (ready == clients.size()) break;
        }
        for (auto& c : clients) {
            if (!(echo ? c.welcomed : c.joined)) return false;
        }
        if (!echo) {
            // The master's soldiers and the other's castle, so that calls and streams pass the owner check.
            for (auto& c : clients) {
                for (int s = 0; s < (c.master ? soldiersPerRoom : 1); ++s) {
                    sendPacket(c.peer, encode(Spawn{c.actor * viewIdsPerActor + 1 + s, "Soldier", {}, {}, 0}),
                               reliableChannel);
                }
            }
            enet_host_flush(host);
            auto settle = Clock::now() + std::chrono::milliseconds(500);
            while (Clock::now() < settle) pump(5);
        }
        return true;
    }

    void run(double seconds) {
        latenciesNs.clear();
        latenciesNs.reserve(static_cast<size_t>(rooms * 2 * sendsPerSecond * seconds * 1.2) + 16);
        const auto tick = std::chrono::nanoseconds(static_cast<int64_t>(1e9 / sendsPerSecond));
        const auto end =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        auto nextTick = Clock::now();
        int tickIndex = 0;
        // The soldiers' streams spread over the ticks: 20 soldiers x 3 per second over 30 ticks is 2 a tick.
        const int streamsPerTick = static_cast<int>(soldiersPerRoom * streamsPerSoldierPerSecond / sendsPerSecond);
        WireValues soldierState = {100.0f, crown::Vec3{1, 0, 2}, crown::Quat{0, 0.38f, 0, 0.92f}, true};
        std::vector<uint8_t> bytes;
        Batcher streams(streamBatchBytes);
        measuring = true;
        while (Clock::now() < end) {
            if (Clock::now() >= nextTick) {
                for (auto& c : clients) {
                    int64_t t = nanosNow();
                    Call call{echo ? 1 : c.actor * viewIdsPerActor + 1,
                              CallTarget::Others,
                              "MoveSelectedRPC",
                              {crown::Vec3{4, 0, 9}, int32_t(t >> 32), int32_t(t & 0xFFFFFFFF)}};
                    encode(call, bytes);
                    sendPacket(c.peer, bytes, reliableChannel);
                    ++sent;
                    if (c.master) {
                        // The echo server returns packets as they are: it gets the streams one by one.
                        for (int s = 0; s < streamsPerTick; ++s) {
                            int soldier = (tickIndex * streamsPerTick + s) % soldiersPerRoom;
                            encode(Stream{c.actor * viewIdsPerActor + 1 + soldier, soldierState}, bytes);
                            if (echo)
                                sendPacket(c.peer, bytes, streamChannel);
                            else
                                streams.add(bytes);
                            ++sent;
                        }
                        if (!streams.empty()) {
                            auto packet = streams.packet();
                            sendPacket(c.peer, {packet.begin(), packet.end()}, streamChannel);
                            streams.clear();
                        }
                    }
                }
                enet_host_flush(host);
                nextTick += tick;
                ++tickIndex;
            }
            auto untilTick = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count();
            pump(static_cast<int>(std::clamp<long>(untilTick, 0, 2)));
        }
        measuring = false;
    }

    void tearDown() {
        if (host) enet_host_destroy(host);
        host = nullptr;
    }

    std::vector<int64_t> latenciesNs;
    uint64_t sent = 0;
    uint64_t received = 0;

private:
    void pump(int timeoutMs) {
        ENetEvent event;
        auto wait = static_cast<enet_uint32>(timeoutMs);
        while (enet_host_service(host, &event, wait) > 0) {
            wait = 0;
            auto* c = static_cast<BenchClient*>(event.peer->data);
            if (event.type == ENET_EVENT_TYPE_CONNECT && c) {
                if (echo)
                    c->welcomed = true;
                else
                    sendPacket(c->peer, encode(Hello{protocolVersion, "1", "bench"}), reliableChannel);
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                DecodeError error;
                if (c &&
                    splitPacket(std::span<const uint8_t>(event.packet->data, event.packet->dataLength), parts, error)) {
                    for (auto part : parts) onMessage(*c, part.data(), part.size());
                }
                enet_packet_destroy(event.packet);
            }
        }
    }

    void onMessage(BenchClient& c, const uint8_t* data, size_t size) {
        if (size == 0) return;
        ++received;
        auto kind = static_cast<MessageKind>(data[0]);
        // The echo server returns the call as sent; the room server relays it as Called.
        if ((echo && kind == MessageKind::Call) || kind == MessageKind::Called) {
            if (!measuring) return;
            Message m;
            DecodeError error;
            if (!decode(std::span<const uint8_t>(data, size), m, error)) return;
            const WireValues& args = echo ? std::get<Call>(m).args : std::get<Called>(m).args;
            if (args.size() != 3) return;
            int64_t t = (int64_t(std::get<int32_t>(args[1])) << 32) | uint32_t(std::get<int32_t>(args[2]));
            latenciesNs.push_back(nanosNow() - t);
            return;
        }
        if (echo) return;
        if (kind == MessageKind::Welcome) {
            c.welcomed = true;
            // Masters create rooms; the others join once there is a room (see setUp).
            if (c.master && !c.sentJoin) {
                c.sentJoin = true;
                sendPacket(c.peer, encode(CreateRoom{2}), reliableChannel);
            }
        } else if (kind == MessageKind::JoinRandomFailed) {
            c.sentJoin = false;
        } else if (kind == MessageKind::Joined) {
            Message m;
            DecodeError error;
            if (decode(std::span<const uint8_t>(data, size), m, error)) {
                c.actor = std::get<Joined>(m).actor;
                c.joined = true;
            }
        }
    }

    uint16_t port;
    int rooms;
    bool echo;
    ENetHost* host = nullptr;
    std::vector<BenchClient> clients;
    std::vector<std::span<const uint8_t>> parts;
    std::atomic<bool> measuring{false};
};

struct Row {
    int rooms = 0;
    double p50Ms = 0, p99Ms = 0;
    double inPerSecond = 0, outPerSecond = 0;
    double cpuShare = 0;  // of one core
    double samples = 0;
    bool ok = false;
};

double percentile(std::vector<int64_t>& values, double p) {
    if (values.empty()) return 0;
    size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
    return static_cast<double>(values[index]) / 1e6;
}

// Runs one room count against the server behind `port`, whose thread is `serverThread`; `counts` reads the
// server's messages in and out.
template <class Counts>
Row measure(uint16_t port, bool echo, int rooms, int generatorCount, double seconds, pthread_t serverThread,
            Counts counts) {
    Row row;
    row.rooms = rooms;
    generatorCount = std::max(generatorCount, (rooms * 2 + maxClientsPerGenerator - 1) / maxClientsPerGenerator);
    std::vector<std::unique_ptr<Generator>> generators;
    int left = rooms;
    for (int g = 0; g < generatorCount && left > 0; ++g) {
        int share = (rooms + generatorCount - 1) / generatorCount;
        share = std::min(share, left);
        left -= share;
        generators.push_back(std::make_unique<Generator>(port, share, echo));
    }
    for (auto& g : generators) {
        if (!g->setUp()) {
            std::printf("%8d   not measured: the clients were not all in their rooms within a minute\n", rooms);
            for (auto& gg : generators) gg->tearDown();
            return row;
        }
    }
    auto [in0, out0] = counts();
    double cpu0 = threadCpuSeconds(serverThread);
    auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (auto& g : generators) {
        threads.emplace_back([&g, seconds] {
            pthread_setname_np(pthread_self(), "room-generator");
            g->run(seconds);
        });
    }
    for (auto& t : threads) t.join();
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    double cpu1 = threadCpuSeconds(serverThread);
    auto [in1, out1] = counts();
    std::vector<int64_t> all;
    for (auto& g : generators) all.insert(all.end(), g->latenciesNs.begin(), g->latenciesNs.end());
    for (auto& g : generators) g->tearDown();
    row.samples = static_cast<double>(all.size());
    row.p50Ms = percentile(all, 0.50);
    row.p99Ms = percentile(all, 0.99);
    row.inPerSecond = static_cast<double>(in1 - in0) / wall;
    row.outPerSecond = static_cast<double>(out1 - out0) / wall;
    row.cpuShare = (cpu1 - cpu0) / wall;
    row.ok = !all.empty();
    return row;
}

void printHeader(const char* title) {
    std::printf("\n%s\n", title);
    std::printf("%8s %10s %10s %12s %12s %9s %14s %12s\n", "rooms", "p50 ms", "p99 ms", "in msg/s", "out msg/s",
                "cpu %", "cpu us/room/s", "msg/cpu-s");
}

void printRow(const Row& r) {
    double perCpu = r.cpuShare > 0 ? (r.inPerSecond + r.outPerSecond) / r.cpuShare : 0;
    std::printf("%8d %10.3f %10.3f %12.0f %12.0f %9.1f %14.1f %12.0f%s\n", r.rooms, r.p50Ms, r.p99Ms, r.inPerSecond,
                r.outPerSecond, r.cpuShare * 100, r.cpuShare * 1e6 / r.rooms, perCpu,
                r.p99Ms < latencyTargetMs ? "" : "   (p99 over 5 ms)");
}

std::vector<int> parseList(const std::string& text) {
    std::vector<int> list;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        list.push_back(std::stoi(text.substr(start, end - start)));
        start = end + 1;
    }
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> roomCounts = {250, 500, 1000, 2000};
    double seconds = 5;
    int generatorCount = 3;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--rooms" && i + 1 < argc)
            roomCounts = parseList(argv[++i]);
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = std::stod(argv[++i]);
        else if (arg == "--generators" && i + 1 < argc)
            generatorCount = std::stoi(argv[++i]);
        else if (arg.starts_with("--benchmark_min_time")) {
            roomCounts = {10};
            seconds = 0.5;
            generatorCount = 1;
        } else if (arg.starts_with("--benchmark_filter=")) {
            // scripts/bench passes Google Benchmark's options to every program; this one answers to its name.
            std::string filter(arg.substr(std::strlen("--benchmark_filter=")));
            if (!std::regex_search(benchmarkName, std::regex(filter))) {
                std::fprintf(stderr, "Failed to match any benchmarks against regex: %s\n", filter.c_str());
                return 0;
            }
        } else if (arg == "--benchmark_list_tests=true") {
            std::printf("%s\n", benchmarkName);
            return 0;
        } else if (arg.starts_with("--benchmark_")) {
            // Other Google Benchmark options mean nothing here.
        } else {
            std::fprintf(stderr, "usage: room_bench [--rooms N,N,...] [--seconds S] [--generators G]\n");
            return 2;
        }
    }
    enet_initialize();

    ServerSettings settings;
    settings.address = "127.0.0.1";
    settings.port = 0;
    settings.statusSeconds = 0;
    settings.maxRooms = 100000;
    settings.messagesPerSecond = 1000;
    int measuredRows = 0;

    std::printf("duel traffic: each client %.0f calls/s, %d soldiers per room streamed %.0f times/s; %g s per row\n",
                sendsPerSecond, soldiersPerRoom, streamsPerSoldierPerSecond, seconds);
    printHeader("roomd (one event-loop thread)");
    int bestRooms = 0;
    double roomdPerCpu = 0;
    for (int rooms : roomCounts) {
        if (rooms * 2 > maxServerClients) {
            std::printf("%8d   skipped: %d clients is over the server's limit\n", rooms, rooms * 2);
            continue;
        }
        // Sized to the row, as an operator would: ENet walks every peer a host has room for.
        settings.maxClients = rooms * 2;
        RoomServer server(settings, [](std::string_view) {});
        std::string error;
        if (!server.start(error)) {
            std::fprintf(stderr, "room_bench: %s\n", error.c_str());
            return 1;
        }
        std::atomic<bool> stop{false};
        std::thread loop([&] {
            // Named so that a profile of the bench tells the server's thread from the generators'.
            pthread_setname_np(pthread_self(), "roomd-loop");
            server.run(stop);
        });
        Row row = measure(server.port(), false, rooms, generatorCount, seconds, loop.native_handle(), [&] {
            auto s = server.stats();
            return std::pair{s.messagesIn, s.messagesOut};
        });
        stop = true;
        loop.join();
        if (!row.ok) continue;
        printRow(row);
        ++measuredRows;
        if (row.p99Ms < latencyTargetMs && row.cpuShare < 0.95) bestRooms = std::max(bestRooms, rooms);
        if (row.cpuShare > 0) roomdPerCpu = std::max(roomdPerCpu, (row.inPerSecond + row.outPerSecond) / row.cpuShare);
    }
    std::printf("rooms one server thread holds with p99 under %.0f ms (of those run): %d\n", latencyTargetMs,
                bestRooms);

    printHeader("bare ENet echo server (the floor)");
    double echoPerCpu = 0;
    for (int rooms : roomCounts) {
        if (rooms * 2 > echoMaxClients) {
            std::printf("%8d   skipped: %d clients is over one ENet host's limit\n", rooms, rooms * 2);
            continue;
        }
        EchoServer echo;
        if (!echo.start()) return 1;
        Row row = measure(echo.port, true, rooms, generatorCount, seconds, echo.nativeThread(), [&] {
            return std::pair{echo.messagesIn.load(), echo.messagesOut.load()};
        });
        echo.stop();
        if (!row.ok) continue;
        printRow(row);
        ++measuredRows;
        if (row.cpuShare > 0) echoPerCpu = std::max(echoPerCpu, (row.inPerSecond + row.outPerSecond) / row.cpuShare);
    }
    std::printf("roomd messages per CPU second: %.0f\n", roomdPerCpu);
    if (echoPerCpu > 0) {
        std::printf("roomd throughput per CPU second / the echo floor's: %.2f (target at least 0.5)\n",
                    roomdPerCpu / echoPerCpu);
    }
    // A row that could not be set up (an overloaded machine) is reported; a run that measured nothing failed.
    return measuredRows > 0 ? 0 : 1;
}
