/*
 * Runs the pooled tweens: a creation call fills a slot, Update walks the slots in start order, and
 * Step moves each clock, eases the progress and hands the blended value to the setter. Creation
 * goes through Acquire and returns a handle made of slot index and serial, which later calls on
 * the handle resolve through Find. The start value is settled late, in Begin, on the first step
 * past the delay or on a completing kill. Ending has two stages: Retire marks the slot dead and
 * unlinks it, and Collect recycles it once busy_ is back to zero, so callbacks may kill tweens
 * while they run.
 */
#include "engine/anim/Tween.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "engine/base/Log.h"
#include "engine/base/Random.h"

namespace engine {
namespace {

// Frame steps are floats and durations are often written as N/60: a tween within this much of its
// end is over, so that N frames of 1/60 s finish a tween of N/60 s on the N-th frame.
constexpr double kTimeEpsilon = 1e-5;

// Every tweened value, as up to four floats.
struct Values {
    float v[4] = {0, 0, 0, 0};
};

// Unused floats are zero in start and end alike, so Interpolate can blend all four without knowing
// the type.
Values Pack(float f) { return {{f, 0, 0, 0}}; }
Values Pack(Vec2 p) { return {{p.x, p.y, 0, 0}}; }
Values Pack(Vec3 p) { return {{p.x, p.y, p.z, 0}}; }
Values Pack(Color c) { return {{c.r, c.g, c.b, c.a}}; }

// Inverse of Pack. The last branch takes whatever is left, which is Color for the four tweened
// types.
template <class T>
T Unpack(const Values& x) {
    if constexpr (std::is_same_v<T, float>) return x.v[0];
    else if constexpr (std::is_same_v<T, Vec2>) return {x.v[0], x.v[1]};
    else if constexpr (std::is_same_v<T, Vec3>) return {x.v[0], x.v[1], x.v[2]};
    else return {x.v[0], x.v[1], x.v[2], x.v[3]};
}

// Delays and frame deltas pass through here: zero, negative, NaN and infinite all become 0, so a
// bad delta leaves a clock standing instead of poisoning it.
float Sanitize(float seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f; }

// Angle difference brought into [-180, 180).
float ShortestTurn(float degrees) {
    // fmod keeps the sign of its argument and leaves less than a full turn, so a single correction
    // is enough: 270 becomes -90, -340 becomes 20. Exactly 180 becomes -180, so half turns go the
    // negative way.
    float d = std::fmod(degrees, 360.0f);
    if (d >= 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

// A slot goes from Free to Active in Acquire, to Dead in Retire, and back to Free in Collect.
// While Dead it is still listed in active_ but no longer found by handles.
enum class SlotState : uint8_t { Free, Active, Dead };
// The kind decides which getter and setter type the slot holds. Euler and Shake use the Vec3 ones
// and differ only in how the value is computed.
enum class ValueKind : uint8_t { Float, Vec2, Vec3, Color, Euler, Shake };

// The plain part of a slot: cleared by one assignment when the slot is recycled.
struct SlotValues {
    // Set anew by each Acquire, from 1 upwards; 0 marks a slot that has not been used yet and is
    // refused by Find.
    uint64_t serial = 0;
    SlotState state = SlotState::Free;
    ValueKind kind = ValueKind::Float;
    // Only a key for the target table; it is compared and hashed, not dereferenced.
    const void* target = nullptr;

    Values start;  // captured at start (or From)
    Values to;     // what the curve heads for (the end, or the shortest-way end of a rotation)
    Values end;    // the exact value a finished forward cycle leaves
    // From() parks its value here, because start is not filled in until Begin.
    Values from;
    bool hasFrom = false;
    bool started = false;
    bool unscaled = false;
    // Set before a completion runs, so that Kill(true) from inside OnComplete just retires the
    // tween instead of completing it a second time.
    bool completing = false;

    // The neighbours among the live slots of the same target (TweenManager::kNoSlot at the ends).
    uint32_t prevOfTarget = 0xffffffffu, nextOfTarget = 0xffffffffu;

    Ease ease = kDefaultEase;
    float overshoot = kDefaultOvershoot;
    double duration = 0;
    double delayLeft = 0;
    double elapsed = 0;    // within the current cycle
    int loops = 1;         // -1: forever
    double cyclesDone = 0; // for endless loops only its parity matters, so it is kept mod 2
    LoopType loopType = LoopType::Restart;
    RotateMode rotateMode = RotateMode::Fast;

    // Shake state: `step` counts finished steps, and the current one moves from fromOffset to
    // toOffset. `angle` is the direction of the last drawn offset, in degrees, from which the next
    // one is derived.
    struct {
        float strength = 0, randomness = 0, angle = 0;
        int vibrato = 0, steps = 0, step = 0;
        bool snapping = false;
        Vec3 fromOffset, toOffset;
    } shake;

    // Odd cycles of a yoyo run backward. Finite loops keep the full count, hence the fmod: with
    // cyclesDone at 3 the fourth cycle is under way and runs back.
    bool backward() const { return loopType == LoopType::Yoyo && std::fmod(cyclesDone, 2.0) == 1.0; }
};

struct SlotData : SlotValues {
    AliveFlag alive;
    std::variant<std::monostate, TweenGetter<float>, TweenGetter<Vec2>, TweenGetter<Vec3>, TweenGetter<Color>> getter;
    std::variant<std::monostate, TweenSetter<float>, TweenSetter<Vec2>, TweenSetter<Vec3>, TweenSetter<Color>> setter;
    TweenCallback onUpdate;
    TweenCallback onComplete;

    // Back to a free slot's state, keeping the serial (stale handles keep failing the check).
    void Clear() {
        const uint64_t keep = serial;
        // Assigning through the base resets the plain fields only; the callables are emptied one
        // by one below, which also destroys whatever they captured.
        static_cast<SlotValues&>(*this) = SlotValues{};
        serial = keep;
        alive.reset();
        getter.emplace<std::monostate>();
        setter.emplace<std::monostate>();
        onUpdate.reset();
        onComplete.reset();
    }
};

using Slot = SlotData;

// get_if gives null when the slot holds another type, and an empty callable is skipped too, so a
// mismatch writes nothing.
template <class T>
void Set(Slot& s, const Values& x) {
    if (auto* f = std::get_if<TweenSetter<T>>(&s.setter); f && *f) (*f)(Unpack<T>(x));
}

// Without a usable getter the start value is all zeros.
template <class T>
Values Get(const Slot& s) {
    if (auto* f = std::get_if<TweenGetter<T>>(&s.getter); f && *f) return Pack((*f)());
    return {};
}

void Apply(Slot& s, const Values& x) {
    switch (s.kind) {
        case ValueKind::Float: Set<float>(s, x); break;
        case ValueKind::Vec2: Set<Vec2>(s, x); break;
        case ValueKind::Color: Set<Color>(s, x); break;
        case ValueKind::Vec3:
        case ValueKind::Euler:
        case ValueKind::Shake: Set<Vec3>(s, x); break;
    }
}

Values Capture(const Slot& s) {
    switch (s.kind) {
        case ValueKind::Float: return Get<float>(s);
        case ValueKind::Vec2: return Get<Vec2>(s);
        case ValueKind::Color: return Get<Color>(s);
        case ValueKind::Vec3:
        case ValueKind::Euler:
        case ValueKind::Shake: return Get<Vec3>(s);
    }
    return {};
}

// `e` is not clamped, so the back curves can carry the value beyond either end. Rounding may miss
// `to` slightly even at e = 1, which is why a finished tween takes FinalValue instead.
Values Interpolate(const Slot& s, float e) {
    Values x;
    for (int i = 0; i < 4; ++i) x.v[i] = s.start.v[i] + (s.to.v[i] - s.start.v[i]) * e;
    return x;
}

// The offset the shake heads for at the end of step `i` (1-based): full strength at the first,
// shrinking evenly, back to nothing at the last.
Vec3 ShakeOffset(Slot& s, int i) {
    auto& k = s.shake;
    // Step `steps` ends at zero offset, which brings the value back to its start. Returning here
    // also keeps the division below away from steps - 1 == 0.
    if (i >= k.steps) return {};
    if (i == 1) k.angle = Random::Range(0.0f, 360.0f);
    else k.angle += 180.0f + Random::Range(-k.randomness, k.randomness);
    // With 5 steps the offsets have 1, 0.75, 0.5 and 0.25 of the strength, then the fifth is zero.
    const float strength = k.strength * (1.0f - static_cast<float>(i - 1) / static_cast<float>(k.steps - 1));
    const float a = k.angle * kDeg2Rad;
    return {Cos(a) * strength, Sin(a) * strength, 0};
}

void RestartShake(Slot& s) {
    s.shake.step = 0;
    s.shake.fromOffset = {};
    s.shake.toOffset = ShakeOffset(s, 1);
}

Values ShakeAt(Slot& s, float p) {
    auto& k = s.shake;
    // The clamp is needed because a back ease can leave 0 to 1. With 5 steps, p = 0.5 gives 2.5:
    // two steps are finished and the third is half way.
    const float scaled = std::clamp(p, 0.0f, 1.0f) * static_cast<float>(k.steps);
    // At p = 1 the step stays the last one and the fraction below becomes 1, landing on its zero
    // offset rather than beginning a step past the end.
    const int step = std::min(k.steps - 1, static_cast<int>(scaled));
    // Each offset is drawn once, in order, however long the frames are.
    while (k.step < step) {
        ++k.step;
        k.fromOffset = k.toOffset;
        k.toOffset = ShakeOffset(s, k.step + 1);
    }
    // Measured from k.step, the step whose offsets are loaded, so that fraction and offsets belong
    // together.
    const float f = scaled - static_cast<float>(k.step);
    Vec3 p3 = Unpack<Vec3>(s.start) + k.fromOffset + (k.toOffset - k.fromOffset) * f;
    if (k.snapping) {
        p3.x = std::round(p3.x);
        p3.y = std::round(p3.y);
    }
    return Pack(p3);
}

// Where the tween rests once all its cycles are done.
const Values& FinalValue(const Slot& s) {
    if (s.kind == ValueKind::Shake) return s.start;
    // A yoyo of 2 cycles ends where it began, one of 3 at the end value. An endless one has no
    // last cycle; when it is completed by a kill it takes the end value.
    const bool endsBackward = s.loopType == LoopType::Yoyo && s.loops > 0 && s.loops % 2 == 0;
    return endsBackward ? s.start : s.end;
}

}  // namespace

// The helpers above are not members and cannot name this private nested type, so they work on its
// base, SlotData.
struct TweenManager::Slot : SlotData {};

// ---- Tween handle -------------------------------------------------------------------------------

Tween& Tween::SetEase(Ease ease) { return SetEase(ease, kDefaultOvershoot); }

// Works on a running tween too, from its next step on. A non-finite overshoot would turn each
// back-curve value into NaN, so the default replaces it.
Tween& Tween::SetEase(Ease ease, float overshoot) {
    if (auto* s = manager_ ? manager_->Find(index_, serial_) : nullptr) {
        s->ease = ease;
        s->overshoot = std::isfinite(overshoot) ? overshoot : kDefaultOvershoot;
    }
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    // Replaces the delay rather than adding to it.
    if (auto* s = manager_ ? manager_->Find(index_, serial_) : nullptr; s && !s->started) s->delayLeft = Sanitize(seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (auto* s = manager_ ? manager_->Find(index_, serial_) : nullptr; s && !s->started) {
        // Any negative count means endless and is stored as -1; 0 is raised to 1, so a tween has
        // at least one cycle.
        s->loops = loops < 0 ? -1 : std::max(1, loops);
        s->loopType = type;
    }
    return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
    // Step picks the clock afresh each time, so this can be switched in mid-run.
    if (auto* s = manager_ ? manager_->Find(index_, serial_) : nullptr) s->unscaled = unscaledTime;
    return *this;
}

Tween& Tween::OnUpdate(TweenCallback callback) {
    // A slot holds one callback of each sort: a second call replaces the first.
    if (auto* s = manager_ ? manager_->Find(index_, serial_) : nullptr) s->onUpdate = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(TweenCallback callback) {
    if (auto* s = manager_ ? manager_->Find(index_, serial_) : nullptr) s->onComplete = std::move(callback);
    return *this;
}

// Stores the value only if its type fits the slot's kind. Being private and defined here, it is
// instantiated just by the four From overloads below.
template <class T>
Tween& Tween::FromValue(T value) {
    auto* s = manager_ ? manager_->Find(index_, serial_) : nullptr;
    if (!s || s->started) return *this;
    const bool vec3Kind = s->kind == ValueKind::Vec3 || s->kind == ValueKind::Euler || s->kind == ValueKind::Shake;
    bool matches = false;
    if constexpr (std::is_same_v<T, float>) matches = s->kind == ValueKind::Float;
    else if constexpr (std::is_same_v<T, Vec2>) matches = s->kind == ValueKind::Vec2;
    else if constexpr (std::is_same_v<T, Vec3>) matches = vec3Kind;
    else matches = s->kind == ValueKind::Color;
    if (!matches) {
        Log::Warning("Tween.From: value type does not match the tween's; ignored");
        return *this;
    }
    s->from = Pack(value);
    s->hasFrom = true;
    return *this;
}

Tween& Tween::From(float value) { return FromValue(value); }
Tween& Tween::From(Vec2 value) { return FromValue(value); }
Tween& Tween::From(Vec3 value) { return FromValue(value); }
Tween& Tween::From(Color value) { return FromValue(value); }

void Tween::Kill(bool complete) {
    // A handle keeps a plain pointer to its manager, so it must not be used after that manager is
    // destroyed. A default-constructed handle has none and does nothing.
    if (manager_) manager_->Kill(index_, serial_, complete);
}

bool Tween::IsActive() const { return manager_ && manager_->Find(index_, serial_) != nullptr; }

// ---- Manager ------------------------------------------------------------------------------------

TweenManager& TweenManager::Main() {
    static TweenManager main;
    return main;
}

// At least one slot per chunk: At divides by chunkSize_, and Grow must add something for Acquire
// to hand out.
TweenManager::TweenManager(int capacity) : chunkSize_(std::max(1, capacity)) { Grow(); }

// Defined here because destroying the chunks needs the complete Slot, which the header only
// declares.
TweenManager::~TweenManager() = default;

int TweenManager::Capacity() const { return static_cast<int>(chunks_.size()) * chunkSize_; }

// With chunks of 512, index 700 is slot 188 of chunk 1. The index must be below Capacity(); Find
// checks that before it looks up a handle's slot.
TweenManager::Slot& TweenManager::At(uint32_t index) const {
    const auto n = static_cast<uint32_t>(chunkSize_);
    return chunks_[index / n][index % n];
}

// The serial rejects handles to a slot that was reused, the state those to a slot that was retired
// but not yet collected. The range check matters after Reset, when the chunk a handle points into
// may be gone.
TweenManager::Slot* TweenManager::Find(uint32_t index, uint64_t serial) {
    if (serial == 0 || index >= static_cast<uint32_t>(Capacity())) return nullptr;
    Slot& s = At(index);
    return s.serial == serial && s.state == SlotState::Active ? &s : nullptr;
}

void TweenManager::Grow() {
    // The constructor's call finds no chunks and stays quiet; only real growth warns, once until
    // Reset.
    if (!chunks_.empty() && !warnedGrowth_) {
        warnedGrowth_ = true;
        Log::Warning("Tweens: all " + std::to_string(Capacity()) + " pool slots in use; the pool grows by " +
                     std::to_string(chunkSize_));
    }
    const auto first = static_cast<uint32_t>(Capacity());
    chunks_.push_back(std::make_unique<Slot[]>(static_cast<size_t>(chunkSize_)));
    const auto total = static_cast<size_t>(Capacity());
    // An index sits at most once in each of these lists, so room for every slot means that later
    // pushes do not allocate.
    free_.reserve(total);
    active_.reserve(total);
    retired_.reserve(total);
    // Highest index first so that the lowest free slot is handed out next.
    for (auto i = static_cast<uint32_t>(total); i-- > first;) free_.push_back(i);
    // A power of two lets CellOf wrap with a mask. Twice the slots keeps the table at most half
    // full, so a probe always meets an empty cell and ends: 512 slots get 1024 cells.
    size_t cells = 16;
    while (cells < 2 * total) cells *= 2;
    ResizeTargets(cells);
}

size_t TweenManager::CellOf(const void* target) const {
    const size_t mask = targets_.size() - 1;
    // Fibonacci hashing of the address (its low bits are alignment).
    size_t cell = static_cast<size_t>((reinterpret_cast<uintptr_t>(target) >> 3) * 0x9E3779B97F4A7C15ULL >> 20) & mask;
    while (targets_[cell].target != nullptr && targets_[cell].target != target) cell = (cell + 1) & mask;
    return cell;
}

void TweenManager::ResizeTargets(size_t cells) {
    // Entries must be placed again one by one, since their cell depends on the table size. The
    // slots' own links are indices and stay valid.
    std::vector<TargetEntry> old = std::exchange(targets_, std::vector<TargetEntry>(cells));
    for (const TargetEntry& e : old)
        if (e.target != nullptr) targets_[CellOf(e.target)] = e;
}

// Appends a new live slot to its target's list.
void TweenManager::Link(uint32_t index) {
    Slot& s = At(index);
    s.prevOfTarget = s.nextOfTarget = kNoSlot;
    if (s.target == nullptr) return;
    // For a target without live tweens this is the empty cell where its entry belongs.
    TargetEntry& e = targets_[CellOf(s.target)];
    if (e.target == nullptr) {
        e = {s.target, index, index};
        return;
    }
    At(e.last).nextOfTarget = index;
    s.prevOfTarget = e.last;
    e.last = index;
}

// Takes a slot that stops being live out of its target's list (and the target out of the table
// with its last slot: the cells after it move up so that no probe chain breaks).
void TweenManager::Unlink(uint32_t index) {
    Slot& s = At(index);
    if (s.target == nullptr) return;
    const size_t mask = targets_.size() - 1;
    // Looks up the entry by the slot's target, so the slot must still be linked and its target
    // still set. Retire therefore unlinks before Collect can clear the slot.
    size_t cell = CellOf(s.target);
    TargetEntry& e = targets_[cell];
    if (s.prevOfTarget != kNoSlot) At(s.prevOfTarget).nextOfTarget = s.nextOfTarget;
    else e.first = s.nextOfTarget;
    if (s.nextOfTarget != kNoSlot) At(s.nextOfTarget).prevOfTarget = s.prevOfTarget;
    else e.last = s.prevOfTarget;
    s.prevOfTarget = s.nextOfTarget = kNoSlot;
    if (e.first != kNoSlot) return;
    // Emptying a cell would cut off entries that probed past it. If A sits in cell 5 and B, which
    // also hashes to 5, in cell 6, then B would no longer be found once A is gone. Each entry up
    // to the next empty cell is therefore lifted out and placed again, here moving B to 5.
    targets_[cell] = {};
    for (size_t next = (cell + 1) & mask; targets_[next].target != nullptr; next = (next + 1) & mask) {
        const TargetEntry moving = targets_[next];
        targets_[next] = {};
        targets_[CellOf(moving.target)] = moving;
    }
}

// Hands out a linked, active slot with the fields common to all tweens; the caller still has to
// set kind, getter, setter and end. Growing adds a chunk without moving existing slots, so
// references to them stay valid.
uint32_t TweenManager::Acquire(const void* target, const AliveFlag& alive, float duration) {
    if (free_.empty()) Grow();
    const uint32_t index = free_.back();
    free_.pop_back();
    Slot& s = At(index);
    s.serial = ++nextSerial_;
    s.state = SlotState::Active;
    s.target = target;
    s.alive = alive;
    // Zero, negative and NaN durations all mean "complete at once".
    s.duration = duration > 0 ? duration : 0.0f;
    Link(index);
    active_.push_back(index);
    ++activeCount_;
    return index;
}

Tween TweenManager::HandleOf(uint32_t index) { return Tween(this, index, At(index).serial); }

// type_identity_t keeps the callables out of template deduction, so plain lambdas convert to the
// InplaceFunction types.
template <TweenValue T>
Tween TweenManager::To(const void* target, const AliveFlag& alive, std::type_identity_t<TweenGetter<T>> getter,
                       std::type_identity_t<TweenSetter<T>> setter, T end, float duration) {
    const uint32_t index = Acquire(target, alive, duration);
    Slot& s = At(index);
    if constexpr (std::is_same_v<T, float>) s.kind = ValueKind::Float;
    else if constexpr (std::is_same_v<T, Vec2>) s.kind = ValueKind::Vec2;
    else if constexpr (std::is_same_v<T, Vec3>) s.kind = ValueKind::Vec3;
    else s.kind = ValueKind::Color;
    s.getter.template emplace<TweenGetter<T>>(std::move(getter));
    s.setter.template emplace<TweenSetter<T>>(std::move(setter));
    // Both are the same until Begin, which may move `to` for a shortest-way rotation while `end`
    // keeps the caller's exact angles.
    s.end = s.to = Pack(end);
    return HandleOf(index);
}

// The template body is only visible here, so each type that TweenValue admits is instantiated for
// callers elsewhere.
template Tween TweenManager::To<float>(const void*, const AliveFlag&, TweenGetter<float>, TweenSetter<float>, float, float);
template Tween TweenManager::To<Vec2>(const void*, const AliveFlag&, TweenGetter<Vec2>, TweenSetter<Vec2>, Vec2, float);
template Tween TweenManager::To<Vec3>(const void*, const AliveFlag&, TweenGetter<Vec3>, TweenSetter<Vec3>, Vec3, float);
template Tween TweenManager::To<Color>(const void*, const AliveFlag&, TweenGetter<Color>, TweenSetter<Color>, Color, float);

Tween TweenManager::ToRotation(const void* target, const AliveFlag& alive, TweenGetter<Vec3> getter,
                               TweenSetter<Vec3> setter, Vec3 endEuler, float duration, RotateMode mode) {
    const uint32_t index = Acquire(target, alive, duration);
    Slot& s = At(index);
    s.kind = ValueKind::Euler;
    s.rotateMode = mode;
    s.getter.emplace<TweenGetter<Vec3>>(std::move(getter));
    s.setter.emplace<TweenSetter<Vec3>>(std::move(setter));
    s.end = s.to = Pack(endEuler);
    return HandleOf(index);
}

Tween TweenManager::Shake(const void* target, const AliveFlag& alive, TweenGetter<Vec3> getter, TweenSetter<Vec3> setter,
                          float duration, float strength, int vibrato, float randomness, bool snapping) {
    const uint32_t index = Acquire(target, alive, duration);
    Slot& s = At(index);
    s.kind = ValueKind::Shake;
    // Replaces the default ease, which would bunch the evenly timed steps towards the start.
    s.ease = Ease::Linear;
    s.getter.emplace<TweenGetter<Vec3>>(std::move(getter));
    s.setter.emplace<TweenSetter<Vec3>>(std::move(setter));
    s.shake.strength = std::isfinite(strength) ? strength : 0.0f;
    s.shake.randomness = std::isfinite(randomness) ? std::clamp(randomness, 0.0f, 180.0f) : 0.0f;
    s.shake.vibrato = std::max(1, vibrato);
    s.shake.snapping = snapping;
    return HandleOf(index);
}

// Runs once the delay is over, or from a completing kill that comes earlier. Reading the getter
// this late lets a delayed tween start from what the value is by then.
void TweenManager::Begin(Slot& s) {
    s.started = true;
    s.start = s.hasFrom ? s.from : Capture(s);
    if (s.kind == ValueKind::Euler && s.rotateMode == RotateMode::Fast) {
        // From 350 to 10 degrees the turn is 20, so the curve heads for 370 and the finish then
        // writes 10, the same orientation.
        for (int i = 0; i < 3; ++i) s.to.v[i] = s.start.v[i] + ShortestTurn(s.end.v[i] - s.start.v[i]);
    }
    if (s.kind == ValueKind::Shake) {
        // A shake has no end value of its own; it rests where it began.
        s.end = s.start;
        const double steps = std::round(static_cast<double>(s.shake.vibrato) * s.duration);
        // Ten a second over 0.5 s gives 5 steps. At least 2 are needed for one real offset before
        // the return to zero, and the upper bound keeps the cast to int in range.
        s.shake.steps = static_cast<int>(std::clamp(steps, 2.0, 1e6));
        RestartShake(s);
    }
}

void TweenManager::Update(float gameDelta, float unscaledDelta) {
    if (updating_) {
        Log::Warning("Tweens: Update called from inside a tween callback; ignored");
        return;
    }
    updating_ = true;
    ++busy_;
    // Tweens started by callbacks below are appended and wait for the next Update.
    const double game = Sanitize(gameDelta), real = Sanitize(unscaledDelta);
    // Callbacks may append to active_ and even make it reallocate, so the loop goes by index up to
    // the old count.
    const size_t count = active_.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = active_[i];
        // A tween killed by an earlier callback in this pass is still listed, but no longer
        // Active.
        if (At(index).state == SlotState::Active) Step(index, game, real);
    }
    --busy_;
    updating_ = false;
    if (busy_ == 0) Collect();
}

// Advances one tween. `s` stays valid across the callbacks: slots do not move, and busy_, raised
// by Update, keeps this one from being recycled.
void TweenManager::Step(uint32_t index, double gameDelta, double realDelta) {
    Slot& s = At(index);
    const uint64_t serial = s.serial;
    const auto stillHere = [&] { return s.serial == serial && s.state == SlotState::Active; };
    const auto targetGone = [&] { return s.alive && !*s.alive; };
    if (targetGone()) return Retire(index);

    double dt = s.unscaled ? realDelta : gameDelta;
    const bool instant = s.duration <= 0;
    // Only an instant tween with no delay left goes on without time passing. An instant one still
    // in its delay waits like the others.
    if (dt <= 0 && !(instant && s.delayLeft <= 0)) return;  // time stands still

    if (!s.started) {
        if (s.delayLeft > 0) {
            s.delayLeft -= dt;
            // The tolerance lets a delay of N/60 s end on the N-th frame despite float rounding.
            if (s.delayLeft > kTimeEpsilon) return;
            dt = std::max(0.0, -s.delayLeft);  // the part of the frame after the delay ended
            s.delayLeft = 0;
        }
        Begin(s);
    }

    bool finished = instant;
    if (!instant) {
        s.elapsed += dt;
        if (s.elapsed + kTimeEpsilon >= s.duration) {
            // A long frame may cover several cycles: at 0.5 s each, 1.2 s elapsed counts 2 and
            // leaves 0.2 s for the next.
            const double cycles = std::floor((s.elapsed + kTimeEpsilon) / s.duration);
            if (s.loops > 0 && s.cyclesDone + cycles >= s.loops) {
                finished = true;
            } else {
                s.cyclesDone = s.loops > 0 ? s.cyclesDone + cycles : std::fmod(s.cyclesDone + cycles, 2.0);
                // The tolerance can count a cycle just before its end, which would leave a
                // slightly negative remainder.
                s.elapsed = std::max(0.0, s.elapsed - cycles * s.duration);
                if (s.kind == ValueKind::Shake) RestartShake(s);
            }
        }
    }

    if (finished) {
        Apply(s, FinalValue(s));
    } else {
        const auto p = static_cast<float>(s.elapsed / s.duration);
        if (s.kind == ValueKind::Shake) {
            Apply(s, ShakeAt(s, EaseValue(s.ease, p, s.overshoot)));
        } else {
            // Mirroring the progress before easing retraces the way out: a quarter into the way
            // back, out-quad is read at 0.75 and gives 0.9375.
            const float t = s.backward() ? 1.0f - p : p;
            Apply(s, Interpolate(s, EaseValue(s.ease, t, s.overshoot)));
        }
    }
    if (s.onUpdate) {
        s.onUpdate();
        if (!stillHere()) return;
    }
    if (!finished) return;
    // OnUpdate may have destroyed the target; in that case OnComplete is not run.
    if (targetGone()) return Retire(index);
    if (s.onComplete) {
        s.completing = true;
        s.onComplete();
        if (!stillHere()) return;
    }
    Retire(index);
}

// With `complete`, a tween whose target is alive takes its final value and runs OnComplete, but
// not OnUpdate. One whose alive flag reads false is only retired.
void TweenManager::Kill(uint32_t index, uint64_t serial, bool complete) {
    Slot* s = Find(index, serial);
    if (!s) return;
    if (complete && !s->completing && !(s->alive && !*s->alive)) {
        // Keeps the slot from being recycled while its setter and callback run.
        ++busy_;
        s->completing = true;
        // Even a tween still in its delay needs its start value, since shakes and even yoyo counts
        // end there.
        if (!s->started) Begin(*s);
        Apply(*s, FinalValue(*s));
        // The setter just called may have killed this tween, hence the second check.
        if (s->onComplete && s->serial == serial && s->state == SlotState::Active) s->onComplete();
        --busy_;
        // Already killed by its own callback: Retire ran while busy_ was raised and left the
        // recycling to this point, or to an outer caller if there is one.
        if (!Find(index, serial)) {
            if (busy_ == 0) Collect();
            return;
        }
    }
    Retire(index);
}

int TweenManager::KillTarget(const void* target) {
    if (!target) return 0;
    int killed = 0;
    ++busy_;
    // In start order, as the tweens were started; Retire takes each out of the list.
    for (uint32_t index = targets_[CellOf(target)].first; index != kNoSlot;) {
        // Read before Retire, which resets the slot's links. An unknown target yields an empty
        // cell whose first is kNoSlot, so nothing is killed.
        const uint32_t next = At(index).nextOfTarget;
        Retire(index);
        ++killed;
        index = next;
    }
    if (--busy_ == 0) Collect();
    return killed;
}

void TweenManager::KillAll() {
    // Holding busy_ stops Retire from collecting, which would shrink active_ under the loop.
    ++busy_;
    for (size_t i = 0, n = active_.size(); i < n; ++i) {
        const uint32_t index = active_[i];
        if (At(index).state == SlotState::Active) Retire(index);
    }
    if (--busy_ == 0) Collect();
}

void TweenManager::Retire(uint32_t index) {
    Slot& s = At(index);
    // Makes a second call harmless: the count drops once and the index enters retired_ once.
    if (s.state != SlotState::Active) return;
    s.state = SlotState::Dead;
    Unlink(index);
    --activeCount_;
    retired_.push_back(index);
    // A callback may still be running from this slot: it is cleared only when nothing runs.
    if (busy_ == 0) Collect();
}

void TweenManager::Collect() {
    // Must come before the slots are freed: an index that was reused while still listed would
    // appear in active_ twice and be stepped twice per frame.
    std::erase_if(active_, [this](uint32_t index) { return At(index).state != SlotState::Active; });
    for (const uint32_t index : retired_) {
        At(index).Clear();
        free_.push_back(index);
    }
    retired_.clear();
}

void TweenManager::Reset() {
    KillAll();
    // A callback is still running from some slot, so the chunks cannot be dropped. The outermost
    // caller collects the dead slots later.
    if (busy_ > 0) return;
    if (chunks_.size() > 1) {
        chunks_.resize(1);
        // The free list holds indices of the dropped chunks, so it is rebuilt, again with the
        // lowest index at the back. nextSerial_ keeps counting, so old handles into the first
        // chunk do not match new tweens.
        free_.clear();
        for (auto i = static_cast<uint32_t>(chunkSize_); i-- > 0;) free_.push_back(i);
    }
    warnedGrowth_ = false;
}

}  // namespace engine
