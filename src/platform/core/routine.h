#pragma once
// Timed routines: C++20 coroutines owned by a component and resumed by the world's frame.
//
//   Routine baseManager::activateGoodRetreat() {
//       goodRetreatBonus = true;
//       co_await waitSeconds(goodRetreatTimer);
//       goodRetreatBonus = false;
//   }
//   startRoutine(activateGoodRetreat());
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace crown {

enum class WaitKind : uint8_t { None, Seconds, NextFrame, EndOfFrame };

struct RoutinePromise;

// The object a routine function returns. It starts suspended; Component::startRoutine runs it at once.
class Routine {
public:
    using promise_type = RoutinePromise;
    explicit Routine(std::coroutine_handle<RoutinePromise> h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(o.handle) { o.handle = {}; }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Hands the coroutine over to the scheduler.
    std::coroutine_handle<RoutinePromise> release() {
        auto h = handle;
        handle = {};
        return h;
    }

private:
    std::coroutine_handle<RoutinePromise> handle;
};

struct RoutinePromise {
    WaitKind waitKind = WaitKind::None;
    double waitSeconds = 0;

    Routine get_return_object() { return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    // Routines start every tick in places; their frames come from a free list, not the heap each time.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
};

struct WaitAwaiter {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<RoutinePromise> h) const noexcept {
        h.promise().waitKind = kind;
        h.promise().waitSeconds = seconds;
    }
    void await_resume() const noexcept {}
};

// Seconds of game time: stands still while the global time scale is 0.
inline WaitAwaiter waitSeconds(double seconds) {
    return {WaitKind::Seconds, seconds};
}
inline WaitAwaiter nextFrame() {
    return {WaitKind::NextFrame, 0};
}
inline WaitAwaiter endOfFrame() {
    return {WaitKind::EndOfFrame, 0};
}

// Identifies one run of a routine, to stop it.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

}  // namespace crown
