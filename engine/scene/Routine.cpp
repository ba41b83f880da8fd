/*
 * Runs coroutines and delayed calls by name on behalf of components. Start takes over a coroutine
 * frame, and Resume runs it to its next suspension and records what it waits for. Run, meant to be
 * called once per frame, resumes the routines that are due and then fires the timed calls that are
 * due. Entries stopped or finished are only marked dead while anything is running, and Compact
 * erases them later, because the running code refers to entries by index.
 */
#include "engine/scene/Routine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/scene/Component.h"

namespace engine {
namespace {

// Object pool for coroutine frames: size classes with free lists that are never returned to the
// heap, so a steady stream of short routines reuses the same blocks. The first use (the first
// routine of the scene load) stocks every class, so a routine first met in play (the game over)
// does not allocate either.
class FramePool {
public:
    static FramePool& Get() {
        static FramePool pool;
        return pool;
    }
    FramePool() {
        // Stocks 8 blocks in each of the 5 classes, 8 × 3968 = 31744 bytes in all.
        for (int k = 0; k < kClasses; ++k) {
            for (int i = 0; i < kWarmBlocks; ++i) Release(::operator new(kSizes[k]), kSizes[k]);
        }
    }
    void* Allocate(std::size_t size) {
        int k = Class(size);
        if (k < 0) return ::operator new(size);
        if (Node* n = free_[k]) {
            free_[k] = n->next;
            return n;
        }
        // The whole class size is allocated, not the requested one, so that the block can later
        // serve any frame of its class: a 300-byte frame gets 512 bytes.
        return ::operator new(kSizes[k]);
    }
    // The size must be the one given to Allocate, since it alone decides whether the block goes to
    // a free list or back to the heap.
    void Release(void* p, std::size_t size) {
        int k = Class(size);
        if (k < 0) {
            ::operator delete(p);
            return;
        }
        // The link is stored in the freed block itself, so the lists need no memory of their own.
        auto* n = static_cast<Node*>(p);
        n->next = free_[k];
        free_[k] = n;
    }

private:
    struct Node { Node* next; };
    static constexpr int kClasses = 5;
    static constexpr std::size_t kSizes[kClasses] = {128, 256, 512, 1024, 2048};
    static constexpr int kWarmBlocks = 8;
    static int Class(std::size_t size) {
        for (int i = 0; i < kClasses; ++i)
            if (size <= kSizes[i]) return i;
        return -1;
    }
    Node* free_[kClasses] = {};
};

// Slack for rounding in summed frame times: ten steps of 0.1 add up to just under 1.0 in doubles,
// yet must count as having reached 1.0.
constexpr double kTimeEpsilon = 1e-6;

}  // namespace

void Routine::promise_type::unhandled_exception() {
    Log::Error("a routine threw an exception");
    std::terminate();
}
void* Routine::promise_type::operator new(std::size_t size) { return FramePool::Get().Allocate(size); }
void Routine::promise_type::operator delete(void* p, std::size_t size) { FramePool::Get().Release(p, size); }

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        // The frame held so far is destroyed first, and the source is emptied below so that only
        // one Routine destroys the new frame.
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}
Routine::~Routine() {
    if (h_) h_.destroy();
}

RoutineScheduler::RoutineScheduler() {
    entries_.reserve(64);
    timed_.reserve(32);
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& e : entries_)
        if (e.h) e.h.destroy();
}

bool RoutineScheduler::Start(Component* owner, Routine r) {
    // From here the frame is the scheduler's to destroy, which is why the path without an owner
    // destroys it by hand.
    Routine::Handle h = r.Release();
    if (!h) return false;
    if (!owner) {
        h.destroy();
        return false;
    }
    entries_.push_back(Entry{h, owner, WaitKind::None, 0, Time::Main().frameCount(), false});
    Resume(entries_.back());
    // True means the routine was accepted; it may already have finished during its first Resume.
    return true;
}

void RoutineScheduler::Resume(Entry& e) {
    // Index, not pointer: resuming may start routines and grow the vector.
    size_t idx = static_cast<size_t>(&e - entries_.data());
    if (depth_ == kMaxDepth) {
        Log::Error("routines nested too deeply; the innermost is dropped");
        e.dead = true;
        e.h.destroy();
        e.h = {};
        return;
    }
    runningStack_[depth_++] = idx;
    // The handle is copied because the entry may move in memory during resume; for the same reason
    // the entry is looked up again by index afterwards.
    Routine::Handle h = e.h;
    h.resume();
    --depth_;
    Entry& self = entries_[idx];
    // StopAll may have marked this entry dead while it ran, leaving the frame for this point to
    // destroy.
    if (self.dead || h.done()) {
        h.destroy();
        self.h = {};
        self.dead = true;
        return;
    }
    auto& p = h.promise();
    const Time& clock = Time::Main();
    self.wait = p.wait;
    // Stamping the frame number makes Run pass over the routine until a later frame, even if its
    // wait is zero seconds.
    self.frame = clock.frameCount();
    // The wait becomes an absolute time on the clock it names: 0.5 game seconds requested at 12.0
    // gives 12.5. Other waits don't use it.
    self.until = p.wait == WaitKind::GameSeconds ? clock.time() + p.seconds
               : p.wait == WaitKind::RealSeconds ? clock.realtimeSinceStartup() + p.seconds
                                                 : 0;
}

bool RoutineScheduler::IsRunning(size_t index) const {
    for (int d = 0; d < depth_; ++d)
        if (runningStack_[d] == index) return true;
    return false;
}

void RoutineScheduler::StopAll(const Component* owner) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.dead || e.owner != owner) continue;
        e.dead = true;
        // A routine that is running right now is destroyed once it suspends.
        if (IsRunning(i)) continue;
        if (e.h) e.h.destroy();
        e.h = {};
    }
    // Erasing shifts indices, so it is left to Run when a pass is under way, or to a later call
    // when a routine is being resumed.
    if (!inRun_ && depth_ == 0) Compact();
}

int RoutineScheduler::RunningCount(const Component* owner) const {
    int n = 0;
    for (auto& e : entries_)
        if (!e.dead && (!owner || e.owner == owner)) ++n;
    return n;
}

void RoutineScheduler::Invoke(Component* owner, std::string_view method, float delay) {
    Timed t;
    t.owner = owner;
    size_t n = std::min(method.size(), t.method.size() - 1);
    std::memcpy(t.method.data(), method.data(), n);
    t.method[n] = '\0';
    // A negative delay counts as zero. Such a call still waits for Run to fire it.
    t.due = Time::Main().time() + (delay > 0 ? delay : 0);
    timed_.push_back(t);
}

void RoutineScheduler::CancelInvokes(const Component* owner) {
    for (auto& t : timed_)
        if (t.owner == owner) t.dead = true;
}

bool RoutineScheduler::IsInvoking(const Component* owner, std::string_view method) const {
    for (auto& t : timed_)
        if (!t.dead && t.owner == owner && method == t.method.data()) return true;
    return false;
}

// Must come before the owner's memory goes away: entries keep a plain pointer to it, and Run calls
// through that pointer for timed calls not marked dead.
void RoutineScheduler::Forget(const Component* owner) {
    StopAll(owner);
    CancelInvokes(owner);
}

void RoutineScheduler::Run() {
    const Time& clock = Time::Main();
    const double gameTime = clock.time(), realTime = clock.realtimeSinceStartup();
    const uint64_t frame = clock.frameCount();
    inRun_ = true;
    size_t n = entries_.size();  // routines started during this pass wait for the next frame
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        // Started or suspended in this very frame: not before the next one.
        if (e.dead || e.frame >= frame) continue;
        bool ready = e.wait == WaitKind::Frame || e.wait == WaitKind::None ||
                     (e.wait == WaitKind::GameSeconds && gameTime + kTimeEpsilon >= e.until) ||
                     (e.wait == WaitKind::RealSeconds && realTime + kTimeEpsilon >= e.until);
        // Resume may grow entries_, so e must not be used after this call.
        if (ready) Resume(entries_[i]);
    }
    // Counted after the routines have run, so a zero-delay call they made can fire in this pass,
    // while one made by a timed call waits for the next.
    size_t m = timed_.size();
    for (size_t i = 0; i < m; ++i) {
        if (timed_[i].dead || gameTime + kTimeEpsilon < timed_[i].due) continue;
        // Marked before the call, so the operation can schedule itself again and only the new
        // entry survives.
        timed_[i].dead = true;
        Component* owner = timed_[i].owner;
        char name[48];
        // Copied out because the operation may add timed calls and move the storage that holds the
        // name.
        std::memcpy(name, timed_[i].method.data(), sizeof name);
        if (!owner->CallByName(name)) {
            char msg[128];
            std::snprintf(msg, sizeof msg, "Trying to invoke %s, which could not be called.", name);
            Log::Warning(msg);
        }
    }
    inRun_ = false;
    Compact();
}

// remove_if keeps the order of the survivors, so routines and calls go on running in the order
// they were added.
void RoutineScheduler::Compact() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
                   entries_.end());
    timed_.erase(std::remove_if(timed_.begin(), timed_.end(), [](const Timed& t) { return t.dead; }), timed_.end());
}

}  // namespace engine
