#pragma once
// The type test behind every component search (GetComponent, FindAll, FindFirstActive, ...).
//
// A search asks "is this component a T?" of every component it passes, and most answers are no.
// A dynamic_cast works that out by walking the class hierarchy and comparing type names, every
// time. Here the answer is remembered per concrete class, in a small table per T keyed by the
// class's type_info: after the first sight of a class the test is a hash probe. A yes still ends
// in a cast (static when T derives from Component, dynamic for a side cast such as PointerHandler),
// so the result is always what dynamic_cast gives.
//
// The tables are fixed arrays: no allocation, ever. Should one fill up (more concrete classes than
// slots) the test falls back to dynamic_cast. Single-threaded, like the scene.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "engine/scene/Component.h"

namespace engine {

namespace component_cast_detail {

enum class Answer : uint8_t { Unknown, Yes, No };

struct Slot {
    const std::type_info* type = nullptr;
    Answer answer = Answer::Unknown;
};

inline constexpr size_t kSlots = 256;  // a power of two, well above the game's component classes

template <class T>
Answer Lookup(const Component& c) {
    static Slot table[kSlots];
    const std::type_info* type = &typeid(c);
    size_t h = (reinterpret_cast<uintptr_t>(type) >> 4) & (kSlots - 1);
    for (size_t probe = 0; probe < kSlots; ++probe, h = (h + 1) & (kSlots - 1)) {
        Slot& s = table[h];
        if (s.type == type) return s.answer;
        if (s.type == nullptr) {
            s.type = type;
            s.answer = dynamic_cast<const T*>(&c) ? Answer::Yes : Answer::No;
            return s.answer;
        }
    }
    return Answer::Unknown;  // full: the caller casts
}

}  // namespace component_cast_detail

// dynamic_cast<T*>(c), remembered per concrete class (see above). c may be null.
template <class T>
T* ComponentAs(Component* c) {
    if (!c) return nullptr;
    switch (component_cast_detail::Lookup<std::remove_const_t<T>>(*c)) {
        case component_cast_detail::Answer::No:
            return nullptr;
        case component_cast_detail::Answer::Yes:
            if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
            else return dynamic_cast<T*>(c);
        default:
            return dynamic_cast<T*>(c);
    }
}

template <class T>
const T* ComponentAs(const Component* c) {
    return ComponentAs<const T>(const_cast<Component*>(c));
}

}  // namespace engine
