#pragma once
// A lossy line between room clients and a server on loopback: a UDP relay that drops a share of the datagrams in
// each direction and delivers the rest after a fixed delay, from a thread of its own. Clients connect to its port
// instead of the server's.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace crown::test {

struct ShimFigures {
    uint64_t relayed = 0;
    uint64_t dropped = 0;
};

class LossyShim {
public:
    // `loss` in [0, 1]; the draws come from `seed`, so a run can be repeated.
    LossyShim(uint16_t serverPort, double loss, int delayMs, uint32_t seed = 1);
    ~LossyShim();
    LossyShim(const LossyShim&) = delete;
    LossyShim& operator=(const LossyShim&) = delete;

    uint16_t port() const { return frontPort; }
    ShimFigures figures() const;

private:
    void run();

    uint16_t serverPort;
    double loss;
    int delayMs;
    uint32_t seed;
    int front = -1;
    uint16_t frontPort = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex lock;
    ShimFigures counts;
    std::thread thread;
};

}  // namespace crown::test
