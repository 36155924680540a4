#pragma once
// Routines: C++20 coroutines hosted by a component and resumed by the world once per frame.
//
//   engine::Routine Blink() {
//       for (;;) { Toggle(); co_await engine::Seconds{0.5f}; }
//   }
//   StartRoutine(Blink());
//
// A routine runs at once up to its first co_await. Deactivating or destroying its host ends it,
// and so does StopRoutine; an ended routine never resumes.
#include <cstdint>
#include <exception>
#include <utility>

#include "engine/core/coro.h"

namespace engine {

class World;

enum class WaitKind : uint8_t { None, Frame, GameTime, RealTime };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        float seconds = 0;

        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (_h) _h.destroy();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (_h) _h.destroy();
    }
    // The scheduler takes the frame over.
    Handle Release() { return std::exchange(_h, {}); }

private:
    Handle _h;
};

// Resume on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::Frame;
        h.promise().seconds = 0;
    }
    void await_resume() const noexcept {}
};

// Resume once this many seconds of game time have passed (frozen while the time scale is 0).
struct Seconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::GameTime;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

// Resume once this many seconds of real time have passed, whatever the time scale.
struct RealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::RealTime;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

// Names a running routine; stale once it ends.
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(RoutineId a, RoutineId b) { return a.value == b.value; }
};

}  // namespace engine
