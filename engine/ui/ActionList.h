#pragma once
// A list of no-argument listeners, as a button's click holds them.
//
//   ActionList::Id id = onClick.AddListener([] { ... });   // a function, removed by its id
//   onClick.AddListener<&Shop::OnClickedNext>(this);        // an (object, method) pair
//   onClick.RemoveListener(id);
//   onClick.RemoveListener<&Shop::OnClickedNext>(this);     // every equal pair
//   onClick.RemoveAllListeners();                           // every listener added in code
//   onClick.Invoke();                                       // in the order they were added
//
// Listeners bound with AddPersistentListener belong to the scene's set-up: RemoveAllListeners
// keeps them and a copy of the list (a cloned button) carries them; listeners added in code are
// not copied.
//
// An invoke holds the list as it stood when it began: a change made while one runs builds a new
// list and swaps it in. A listener may therefore add or remove listeners (itself included) while
// it runs: the change shows from the next invoke, and invoking never allocates. Any other change
// is made in place and keeps the list's room, so listeners removed and added again (a screen
// that comes back) allocate nothing once the list has grown.
//
// A pair whose object is a scene object or component is skipped once that object is destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class ActionList {
public:
    using Id = uint32_t;  // 0 is never handed out

    ActionList() = default;
    ActionList(const ActionList& o) { CopyPersistent(o); }
    ActionList& operator=(const ActionList& o) {
        if (this != &o) CopyPersistent(o);
        return *this;
    }

    Id AddListener(std::function<void()> fn) { return Add(Entry{0, false, nullptr, nullptr, std::move(fn), {}, false}); }
    template <auto Method, class T>
    Id AddListener(T* object) {
        return Add(MakePair<Method>(object, false));
    }
    // Bound as part of the scene: survives RemoveAllListeners and is copied with the list.
    template <auto Method, class T>
    Id AddPersistentListener(T* object) {
        return Add(MakePair<Method>(object, true));
    }
    Id AddPersistentListener(std::function<void()> fn) {
        return Add(Entry{0, true, nullptr, nullptr, std::move(fn), {}, false});
    }

    // Removes the listener added in code under `id`; false when there is none.
    bool RemoveListener(Id id) {
        return RemoveIf([id](const Entry& e) { return !e.persistent && e.id == id; }) > 0;
    }
    // Removes every entry of this (object, method) pair added in code; returns how many.
    template <auto Method, class T>
    int RemoveListener(T* object) {
        void* key = Key(object);
        Thunk thunk = &Call<Method, T>;
        return RemoveIf([&](const Entry& e) { return !e.persistent && e.object == key && e.thunk == thunk; });
    }
    void RemoveAllListeners() {
        RemoveIf([](const Entry& e) { return !e.persistent; });
    }

    int listenerCount() const { return list_ ? static_cast<int>(list_->size()) : 0; }

    void Invoke() const {
        std::shared_ptr<const std::vector<Entry>> snapshot = list_;
        if (!snapshot) return;
        for (const Entry& e : *snapshot) {
            if (e.alive && !*e.alive) continue;
            if (e.thunk) e.thunk(e.object);
            else if (e.fn) e.fn();
        }
    }

    // Points pairs whose object is a component at another component (used when a cloned
    // button's listeners must follow the copies). `map` returns nullptr to leave one alone.
    template <class Map>
    void RemapComponentTargets(Map&& map) {
        if (!list_) return;
        bool any = false;
        auto next = std::make_shared<std::vector<Entry>>(*list_);
        for (Entry& e : *next) {
            if (!e.isComponent) continue;
            if (Component* to = map(static_cast<const Component*>(e.object))) {
                e.object = static_cast<void*>(to);
                e.alive = to->AliveToken();
                any = true;
            }
        }
        if (any) list_ = std::move(next);
    }

private:
    using Thunk = void (*)(void*);
    struct Entry {
        Id id;
        bool persistent;
        void* object;  // for a component: its Component base, so clones can be remapped
        Thunk thunk;
        std::function<void()> fn;
        AliveFlag alive;
        bool isComponent;
    };

    template <class T>
    static void* Key(T* object) {
        if constexpr (std::is_base_of_v<Component, T>) return static_cast<void*>(static_cast<Component*>(object));
        else return static_cast<void*>(object);
    }
    template <auto Method, class T>
    static void Call(void* o) {
        T* target;
        if constexpr (std::is_base_of_v<Component, T>) target = static_cast<T*>(static_cast<Component*>(o));
        else target = static_cast<T*>(o);
        (target->*Method)();
    }
    template <auto Method, class T>
    static Entry MakePair(T* object, bool persistent) {
        AliveFlag alive;
        if constexpr (requires { object->AliveToken(); }) alive = object->AliveToken();
        return Entry{0, persistent, Key(object), &Call<Method, T>, {}, std::move(alive), std::is_base_of_v<Component, T>};
    }

    Id Add(Entry e) {
        e.id = nextId_++;
        if (nextId_ == 0) nextId_ = 1;
        std::vector<Entry>& list = Writable();
        list.push_back(std::move(e));
        return list.back().id;
    }
    template <class Pred>
    int RemoveIf(Pred pred) {
        if (!list_) return 0;
        int removed = 0;
        for (const Entry& e : *list_)
            if (pred(e)) ++removed;
        if (removed == 0) return 0;
        std::erase_if(Writable(), pred);
        return removed;
    }
    // The list to change: this one, or a copy of it while an invoke holds it.
    std::vector<Entry>& Writable() {
        if (!list_) list_ = std::make_shared<std::vector<Entry>>();
        else if (list_.use_count() > 1) list_ = std::make_shared<std::vector<Entry>>(*list_);
        return *list_;
    }
    void CopyPersistent(const ActionList& o) {
        list_.reset();
        nextId_ = o.nextId_;
        if (!o.list_) return;
        auto next = std::make_shared<std::vector<Entry>>();
        for (const Entry& e : *o.list_)
            if (e.persistent) next->push_back(e);
        if (!next->empty()) list_ = std::move(next);
    }

    std::shared_ptr<std::vector<Entry>> list_;
    Id nextId_ = 1;
};

}  // namespace engine
