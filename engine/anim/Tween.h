#pragma once
// Tweens: animate one value (float, 2D/3D vector, colour or Euler rotation) from a start value to
// an end value over a duration, through an ease curve, with an optional start delay, loops and
// callbacks. The game loop advances them once per frame after the components' Update (see
// GameLoop.h).
//
//   TweenManager::Main().To<float>(&panel, panel.AliveToken(),
//                                  [&] { return panel.alpha; }, [&](float a) { panel.alpha = a; },
//                                  1.0f, 0.5f)
//       .SetEase(Ease::OutBack, 0.6f)
//       .SetDelay(0.2f)
//       .OnComplete([&] { panel.interactable = true; });
//
// Rules every tween follows:
// - Game time by default: a tween stands still while the time scale is 0. SetUpdate(true) runs it
//   on real (unscaled) time instead.
// - The start value is read from the getter when the tween starts, i.e. on its first Update once
//   its delay is over, unless From() gave one.
// - One step, in this order: advance the clock; apply the value; OnUpdate. On the step that ends
//   the tween the value applied is exactly the end value, and OnComplete follows, then the slot
//   is recycled.
// - A duration of zero, below zero or NaN makes the tween complete on its first Update after the
//   delay (end value, OnUpdate, OnComplete once), even at time scale 0.
// - Killing (Kill, KillTarget, KillAll) runs no completion unless Kill(true) asks for it.
// - A tween linked to an alive flag (see Ref.h) is dropped silently, without callbacks, once the
//   flag reads false: a tween never writes into a destroyed object.
// - Callbacks may start and kill tweens freely, this one included. Tweens started during Update
//   first advance on the next Update; killed ones are not called again.
//
// Object pool: tweens live in fixed slots handed out as Tween handles. The pool grows (by its
// initial size, with a one-time warning) only when every slot is in use, so starting tweens and
// running them does not touch the heap once it has warmed up. Callbacks, getters and setters are
// InplaceFunctions for the same reason. The live tweens of each target are kept in a list of their
// own (in start order, in a table sized with the pool), so KillTarget costs what it kills.
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/anim/Ease.h"
#include "engine/base/InplaceFunction.h"
#include "engine/base/Math.h"
#include "engine/scene/Ref.h"

namespace engine {

// Restart: every cycle runs from the start value to the end value. Yoyo: every other cycle runs
// back the way it came, mirrored in time.
enum class LoopType { Restart, Yoyo };

// How a rotation tween reads its end angles. Fast: the shortest way to the same orientation
// (each Euler angle turns by at most 180 degrees). FastBeyond360: literally, from the start
// angles to the given ones, so -360 from 0 is one full clockwise turn.
enum class RotateMode { Fast, FastBeyond360 };

using TweenCallback = InplaceFunction<void()>;
template <class T>
using TweenGetter = InplaceFunction<T()>;
template <class T>
using TweenSetter = InplaceFunction<void(T)>;

template <class T>
concept TweenValue = std::is_same_v<T, float> || std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
                     std::is_same_v<T, Color>;

class TweenManager;

// Handle to a tween in the pool. Copy it freely; once the tween has completed or been killed
// (and its slot maybe reused) every call on the handle does nothing and IsActive() is false.
// The setters are meant for right after creation; SetDelay, SetLoops and From have no effect
// on a tween that has already started.
class Tween {
public:
    Tween() = default;

    Tween& SetEase(Ease ease);
    // Overshoot of the back curves (kDefaultOvershoot when not given).
    Tween& SetEase(Ease ease, float overshoot);
    Tween& SetDelay(float seconds);
    // Number of cycles (1 by default); -1 loops forever.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: real (unscaled) time; false: game time (the default).
    Tween& SetUpdate(bool unscaledTime);
    Tween& OnUpdate(TweenCallback callback);
    Tween& OnComplete(TweenCallback callback);
    // Start value instead of the getter's value at start. The type must be the tween's own
    // (Vec3 for rotations and shakes); another type is ignored with a warning.
    Tween& From(float value);
    Tween& From(Vec2 value);
    Tween& From(Vec3 value);
    Tween& From(Color value);

    // Stops the tween. With complete, it first takes its end value and runs OnComplete.
    void Kill(bool complete = false);
    // Running or waiting for its delay.
    bool IsActive() const;

private:
    friend class TweenManager;
    Tween(TweenManager* manager, uint32_t index, uint64_t serial) : manager_(manager), index_(index), serial_(serial) {}
    template <class T>
    Tween& FromValue(T value);

    TweenManager* manager_ = nullptr;
    uint32_t index_ = 0;
    uint64_t serial_ = 0;
};

class TweenManager {
public:
    static constexpr int kDefaultCapacity = 512;

    // The game's tweens, advanced by the game loop.
    static TweenManager& Main();

    explicit TweenManager(int capacity = kDefaultCapacity);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // A tween of the value that `getter` reads and `setter` writes, to `end` over `duration`
    // seconds. `target` is the key KillTarget uses (may be null: the tween is then reachable only
    // through its handle). `alive` may be empty (no link to an object's lifetime).
    template <TweenValue T>
    Tween To(const void* target, const AliveFlag& alive, std::type_identity_t<TweenGetter<T>> getter,
             std::type_identity_t<TweenSetter<T>> setter, T end, float duration);

    // A tween of Euler angles in degrees (see RotateMode).
    Tween ToRotation(const void* target, const AliveFlag& alive, TweenGetter<Vec3> getter, TweenSetter<Vec3> setter,
                     Vec3 endEuler, float duration, RotateMode mode = RotateMode::Fast);

    // Jitters the value around where it was at start, in x and y, `vibrato` times a second, with
    // an offset that starts at `strength` and falls to nothing; the last step lands exactly on the
    // start again. Each new offset points the opposite way of the last one, turned by up to
    // `randomness` degrees (0 to 180) either way. `snapping` rounds x and y to whole units.
    // Runs linear in time unless SetEase says otherwise; loops of either type restart the shake.
    Tween Shake(const void* target, const AliveFlag& alive, TweenGetter<Vec3> getter, TweenSetter<Vec3> setter,
                float duration, float strength, int vibrato = 10, float randomness = 90, bool snapping = false);

    // Once per frame: game-time tweens advance by gameDelta, real-time ones by unscaledDelta.
    // Negative or non-finite deltas count as 0.
    void Update(float gameDelta, float unscaledDelta);

    // Kills every tween keyed by `target`, without completions; returns how many. Null kills none.
    int KillTarget(const void* target);
    // Kills every tween, without completions.
    void KillAll();
    // Tweens running or waiting for their delay.
    int ActiveCount() const { return activeCount_; }
    // Number of slots in the pool.
    int Capacity() const;
    // Kills everything and shrinks the pool back to its initial size (tests, scene reloads).
    // Handles from before stay inert. Called from a callback it only kills everything.
    void Reset();

private:
    friend class Tween;
    struct Slot;

    Slot* Find(uint32_t index, uint64_t serial);
    Slot& At(uint32_t index) const;
    uint32_t Acquire(const void* target, const AliveFlag& alive, float duration);
    Tween HandleOf(uint32_t index);
    void Grow();
    void Step(uint32_t index, double gameDelta, double realDelta);
    void Begin(Slot& s);
    void Kill(uint32_t index, uint64_t serial, bool complete);
    void Retire(uint32_t index);
    void Collect();

    // Open-addressed table (linear probing) from a target to the first and last of its live
    // slots; the slots link to each other. At most one entry per live slot, and at least twice as
    // many cells as slots, so a probe is short.
    static constexpr uint32_t kNoSlot = 0xffffffffu;
    struct TargetEntry {
        const void* target = nullptr;  // null: empty cell
        uint32_t first = kNoSlot, last = kNoSlot;
    };
    size_t CellOf(const void* target) const;  // the entry's cell, or the empty cell it would take
    void Link(uint32_t index);
    void Unlink(uint32_t index);
    void ResizeTargets(size_t cells);

    int chunkSize_;
    std::vector<std::unique_ptr<Slot[]>> chunks_;  // slots never move once made
    std::vector<uint32_t> free_;                   // free slots, used from the back
    std::vector<uint32_t> active_;                 // slots in use, in start order
    std::vector<uint32_t> retired_;                // killed or completed, recycled by Collect
    std::vector<TargetEntry> targets_;             // size a power of two
    uint64_t nextSerial_ = 0;
    int activeCount_ = 0;
    int busy_ = 0;  // > 0 while Update or a completion runs: recycling waits
    bool updating_ = false;
    bool warnedGrowth_ = false;
};

}  // namespace engine
