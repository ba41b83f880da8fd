#pragma once
// Routines: functions that wait between their steps, written as C++ coroutines.
//
//   Routine Blink(Light& l) {
//       l.on = true;
//       co_await WaitForSeconds{0.5f};   // game time: stretches with the time scale
//       l.on = false;
//       co_await WaitForFrame{};         // the next frame
//       co_await WaitForSecondsRealtime{0.2f};
//   }
//   component.StartRoutine(Blink(light));  // runs at once up to its first wait
//
// A routine belongs to the component that started it: it stops when that component's object is
// deactivated or destroyed, or on StopAllRoutines. Coroutine frames come from a recycling pool,
// so starting routines during play does not touch the heap once the pool has warmed up.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/scene/Coroutine.h"

namespace engine {

class Component;

enum class WaitKind { None, Frame, GameSeconds, RealSeconds };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double seconds = 0;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();
    Handle Release() { Handle h = h_; h_ = {}; return h; }

private:
    Handle h_;
};

struct WaitForFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = WaitKind::Frame; }
    void await_resume() const noexcept {}
};
struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::GameSeconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};
struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::RealSeconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

// Runs the routines and the timed calls of one scene. A wait of N seconds ends in the first
// routine phase whose clock (Time::Main) has reached the wait's start plus N; a wait never ends
// in the frame it began.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs `r` at once to its first wait. Returns false (and drops it) without an owner.
    bool Start(Component* owner, Routine r);
    void StopAll(const Component* owner);
    int RunningCount(const Component* owner = nullptr) const;

    // Timed call: owner->CallByName(method) after `delay` seconds of game time.
    void Invoke(Component* owner, std::string_view method, float delay);
    void CancelInvokes(const Component* owner);
    bool IsInvoking(const Component* owner, std::string_view method) const;

    // Forgets the owner entirely (its object is being destroyed).
    void Forget(const Component* owner);

    // Resumes the routines and fires the timed calls whose time has come, by Time::Main().
    void Run();

private:
    struct Entry {
        Routine::Handle h;
        Component* owner = nullptr;
        WaitKind wait = WaitKind::None;
        double until = 0;
        uint64_t frame = 0;  // frame in which it last suspended
        bool dead = false;
    };
    struct Timed {
        Component* owner = nullptr;
        std::array<char, 48> method{};
        double due = 0;
        bool dead = false;
    };
    void Resume(Entry& e);
    void Compact();
    bool IsRunning(size_t index) const;
    static constexpr int kMaxDepth = 16;

    std::vector<Entry> entries_;
    std::vector<Timed> timed_;
    size_t runningStack_[kMaxDepth] = {};
    int depth_ = 0;
    bool inRun_ = false;
};

}  // namespace engine
