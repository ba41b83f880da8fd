#pragma once
// A callable wrapper like std::function that keeps its target inside itself and never touches the
// heap: callbacks stored in pooled objects (tweens) stay allocation-free. A callable whose captures
// do not fit in Capacity bytes is a compile error, not a silent fallback to the heap.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

template <class Sig, std::size_t Capacity = 48>
class InplaceFunction;

template <class R, class... Args, std::size_t Capacity>
class InplaceFunction<R(Args...), Capacity> {
public:
    // Whether a callable of type F can be stored (size, alignment and copyability).
    template <class F>
    static constexpr bool Fits = sizeof(F) <= Capacity && alignof(F) <= alignof(std::max_align_t) &&
                                 std::is_copy_constructible_v<F> && std::is_nothrow_move_constructible_v<F>;

    InplaceFunction() noexcept = default;
    InplaceFunction(std::nullptr_t) noexcept {}

    template <class F, class D = std::decay_t<F>>
        requires(!std::is_same_v<D, InplaceFunction> && std::is_invocable_r_v<R, D&, Args...>)
    InplaceFunction(F&& f) {  // NOLINT: implicit, like std::function
        static_assert(sizeof(D) <= Capacity, "callable too big for InplaceFunction: capture less or raise Capacity");
        static_assert(alignof(D) <= alignof(std::max_align_t), "callable over-aligned for InplaceFunction");
        static_assert(std::is_copy_constructible_v<D>, "InplaceFunction needs a copyable callable");
        static_assert(std::is_nothrow_move_constructible_v<D>, "InplaceFunction needs a callable that moves without throwing");
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D>) {
            if (f == nullptr) return;
        }
        ::new (static_cast<void*>(buf_)) D(std::forward<F>(f));
        ops_ = &OpsFor<D>::table;
    }

    InplaceFunction(const InplaceFunction& o) : ops_(o.ops_) {
        if (ops_) ops_->copy(buf_, o.buf_);
    }
    InplaceFunction(InplaceFunction&& o) noexcept : ops_(o.ops_) {
        if (ops_) {
            ops_->move(buf_, o.buf_);
            o.ops_ = nullptr;
        }
    }
    InplaceFunction& operator=(const InplaceFunction& o) {
        if (this != &o) {
            reset();
            if (o.ops_) {
                o.ops_->copy(buf_, o.buf_);
                ops_ = o.ops_;
            }
        }
        return *this;
    }
    InplaceFunction& operator=(InplaceFunction&& o) noexcept {
        if (this != &o) {
            reset();
            if (o.ops_) {
                o.ops_->move(buf_, o.buf_);
                ops_ = o.ops_;
                o.ops_ = nullptr;
            }
        }
        return *this;
    }
    InplaceFunction& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    ~InplaceFunction() { reset(); }

    void reset() noexcept {
        if (ops_) {
            ops_->destroy(buf_);
            ops_ = nullptr;
        }
    }
    explicit operator bool() const noexcept { return ops_ != nullptr; }

    // Calling an empty function is a programming error; it returns a value-initialised R.
    R operator()(Args... args) const {
        if (!ops_) {
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
        return ops_->invoke(const_cast<unsigned char*>(buf_), std::forward<Args>(args)...);
    }

private:
    struct Ops {
        R (*invoke)(void*, Args&&...);
        void (*copy)(void* dst, const void* src);
        void (*move)(void* dst, void* src) noexcept;  // also destroys the source
        void (*destroy)(void*) noexcept;
    };
    template <class D>
    struct OpsFor {
        static R Invoke(void* p, Args&&... args) { return (*static_cast<D*>(p))(std::forward<Args>(args)...); }
        static void Copy(void* dst, const void* src) { ::new (dst) D(*static_cast<const D*>(src)); }
        static void Move(void* dst, void* src) noexcept {
            ::new (dst) D(std::move(*static_cast<D*>(src)));
            static_cast<D*>(src)->~D();
        }
        static void Destroy(void* p) noexcept { static_cast<D*>(p)->~D(); }
        static constexpr Ops table{&Invoke, &Copy, &Move, &Destroy};
    };

    alignas(std::max_align_t) unsigned char buf_[Capacity];
    const Ops* ops_ = nullptr;
};

}  // namespace engine
