#pragma once
// Observer pattern: a class-level broadcast event. One subscriber list per event for the whole
// application; it outlives scene reloads.
//
//   static engine::Event<int> OnSetPoint{"GameManager.OnSetPoint"};
//   OnSetPoint.Subscribe<&Hud::OnSetPoint>(this);    // appends (duplicates allowed)
//   OnSetPoint.Unsubscribe<&Hud::OnSetPoint>(this);  // removes the most recent equal entry
//   OnSetPoint.Raise(12);                            // every entry, in subscription order
//
// A raise holds the list as it stood when the raise began: a change made meanwhile builds a new
// list and swaps it in (copy on change), so subscribers added or removed during a raise take
// effect from the next raise. Raising never allocates.
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace engine {

// One argument of a raise as the trace sees it.
struct EventArg {
    bool isFloat = false;
    int64_t i = 0;
    double f = 0;
};

// Called at the start of every raise, before any subscriber (for the trace). nullptr: no tracing.
using EventRaiseHook = void (*)(const char* name, const EventArg* args, int count);
void SetEventRaiseHook(EventRaiseHook hook);
EventRaiseHook GetEventRaiseHook();

template <class... Args>
class Event {
public:
    using Thunk = void (*)(void*, Args...);
    struct Subscriber {
        void* object;
        Thunk thunk;
        bool operator==(const Subscriber&) const = default;
    };

    explicit Event(const char* name) : name_(name) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    const char* name() const { return name_; }

    template <auto Method, class T>
    void Subscribe(T* object) {
        Add({static_cast<void*>(object), &Call<Method, T>});
    }
    template <auto Method, class T>
    void Unsubscribe(T* object) {
        Remove({static_cast<void*>(object), &Call<Method, T>});
    }

    void Add(Subscriber s) {
        Own();
        list_->push_back(s);
    }
    void Remove(Subscriber s) {
        if (!list_) return;
        for (size_t i = list_->size(); i-- > 0;) {
            if ((*list_)[i] == s) {
                Own();
                list_->erase(list_->begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }
    void Clear() {
        if (list_) Own(), list_->clear();
    }

    bool HasSubscribers() const { return list_ && !list_->empty(); }
    int SubscriberCount() const { return list_ ? static_cast<int>(list_->size()) : 0; }

    // Only the owning class should call this (declare the event as a public static member and
    // raise it from the owner's private operations).
    void Raise(Args... args) const {
        if (EventRaiseHook hook = GetEventRaiseHook()) {
            EventArg a[sizeof...(Args) + 1];
            int n = 0;
            ((a[n++] = ToArg(args)), ...);
            hook(name_, a, n);
        }
        std::shared_ptr<const std::vector<Subscriber>> snapshot = list_;  // see Own()
        if (!snapshot) return;
        for (const Subscriber& s : *snapshot) s.thunk(s.object, args...);
    }

private:
    template <auto Method, class T>
    static void Call(void* o, Args... args) {
        (static_cast<T*>(o)->*Method)(args...);
    }
    template <class A>
    static EventArg ToArg(const A& v) {
        EventArg e;
        if constexpr (std::is_floating_point_v<A>) {
            e.isFloat = true;
            e.f = static_cast<double>(v);
        } else if constexpr (std::is_enum_v<A> || std::is_integral_v<A>) {
            e.i = static_cast<int64_t>(v);
        }
        return e;
    }

    const char* name_;
    // A raise in progress holds its own reference to the list; a change then builds a new list
    // (copy on change) and the raise keeps walking the old one. With no raise holding it, the list
    // is changed in place, keeping its capacity, so subscribing while objects are recycled does
    // not allocate once the list has grown.
    void Own() {
        if (!list_) {
            list_ = std::make_shared<std::vector<Subscriber>>();
            list_->reserve(8);
        } else if (list_.use_count() > 1) {
            auto next = std::make_shared<std::vector<Subscriber>>();
            next->reserve(list_->capacity());
            next->assign(list_->begin(), list_->end());
            list_ = std::move(next);
        }
    }

    std::shared_ptr<std::vector<Subscriber>> list_;
};

}  // namespace engine
