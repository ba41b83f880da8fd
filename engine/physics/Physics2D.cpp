#include "engine/physics/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene/GameObject.h"

namespace engine {

namespace {

struct Pair {
    uint64_t a, b;  // serials, a < b
    Collider2D *ca = nullptr, *cb = nullptr;  // the colliders (this Step only)
    bool SameAs(const Pair& o) const { return a == o.a && b == o.b; }
    bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
};

struct Live {
    Collider2D* collider;
    Box2D box;
    float minX, maxX;
    uint64_t serial;
    bool trigger;
};

// Up to this many triggers, each is tested against every box instead of sweeping.
constexpr size_t kDirectTriggers = 4;

struct Contact {
    Ref<Collider2D> a, b;
    uint64_t serialA, serialB;
};

struct World {
    World() {
        colliders.reserve(256);
        live.reserve(256);
        previous.reserve(512);
        current.reserve(512);
        entering.reserve(64);
    }
    // Registration order, which is also ascending serial order.
    std::vector<Collider2D*> colliders;
    // Step scratch; cleared, never shrunk, so steady frames do not allocate.
    std::vector<Live> live;
    std::vector<Pair> previous, current;  // sorted
    std::vector<Contact> entering;
    uint64_t nextSerial = 1;
    bool queriesHitTriggers = true;
    bool stepping = false;
};

World& world() {
    // Never destroyed: colliders of static scenes may leave the world during exit.
    static World* w = new World;
    return *w;
}

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

bool LayerInMask(int layer, int mask) {
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(mask) >> layer) & 1u) != 0;
}

// Slab test of the segment o + d·t, t in [0, maxT], against a closed box; tHit is the entry
// (0 when o is inside).
bool RayBox(Vec2 o, Vec2 d, float maxT, const Box2D& box, float& tHit) {
    if (!Finite(box.center) || !Finite(box.halfSize) || box.halfSize.x < 0 || box.halfSize.y < 0) return false;
    const Vec2 lo = box.min(), hi = box.max();
    const float os[2] = {o.x, o.y}, ds[2] = {d.x, d.y}, los[2] = {lo.x, lo.y}, his[2] = {hi.x, hi.y};
    float tMin = 0, tMax = maxT;
    for (int i = 0; i < 2; ++i) {
        if (ds[i] == 0) {
            if (os[i] < los[i] || os[i] > his[i]) return false;
            continue;
        }
        // Divide rather than multiply by a reciprocal: a tiny component must not turn 0 × ∞ into NaN.
        float t1 = (los[i] - os[i]) / ds[i];
        float t2 = (his[i] - os[i]) / ds[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tMin) tMin = t1;
        if (t2 < tMax) tMax = t2;
        if (tMin > tMax) return false;
    }
    tHit = tMin;
    return true;
}

}  // namespace

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask) {
    RaycastHit2D best;
    if (!Finite(origin) || !Finite(direction) || !(distance >= 0)) return best;
    // Normalise through the largest component so huge directions do not overflow the length.
    float m = std::max(std::fabs(direction.x), std::fabs(direction.y));
    if (m == 0) return best;
    Vec2 d = direction * (1.0f / m);
    d = d * (1.0f / d.Length());

    World& w = world();
    float bestT = std::numeric_limits<float>::infinity();
    for (Collider2D* c : w.colliders) {
        if (c->isTrigger && !w.queriesHitTriggers) continue;
        if (!LayerInMask(c->layer(), layerMask) || !c->isActiveAndEnabled()) continue;
        float t;
        // Strictly nearer only: the earlier registered keeps a tie.
        if (RayBox(origin, d, distance, c->worldBox(), t) && t < bestT) {
            bestT = t;
            best.collider = c;
        }
    }
    if (best.collider) {
        best.distance = bestT;
        best.point = origin + d * bestT;
    }
    return best;
}

bool Physics2D::queriesHitTriggers() { return world().queriesHitTriggers; }
void Physics2D::SetQueriesHitTriggers(bool hit) { world().queriesHitTriggers = hit; }

void Physics2D::Step() {
    World& w = world();
    if (w.stepping) return;  // a callback stepping again would corrupt the pass under way
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(w.stepping);

    // Boxes once per collider. A box with NaN in it overlaps nothing and stays out.
    w.live.clear();
    size_t triggers = 0;
    for (Collider2D* c : w.colliders) {
        if (!c->isActiveAndEnabled()) continue;
        const Box2D box = c->worldBox();
        const Vec2 lo = box.min(), hi = box.max();
        if (std::isnan(lo.x) || std::isnan(lo.y) || std::isnan(hi.x) || std::isnan(hi.y)) continue;
        w.live.push_back({c, box, lo.x, hi.x, c->serial_, c->isTrigger});
        if (c->isTrigger) ++triggers;
    }
    const auto found = [&w](const Live& a, const Live& b) {
        if (a.serial < b.serial) w.current.push_back({a.serial, b.serial, a.collider, b.collider});
        else w.current.push_back({b.serial, a.serial, b.collider, a.collider});
    };

    // Only pairs with a trigger in them count. A few triggers (the game has one) are each tested
    // against every box; many are found by a sweep along x over the boxes sorted by their left
    // edge (colliders register roughly from left to right as the staircase grows, so the
    // insertion sort is close to linear). Both find every overlapping pair once.
    w.current.clear();
    if (triggers <= kDirectTriggers) {
        for (size_t i = 0; i < w.live.size(); ++i) {
            const Live& a = w.live[i];
            if (!a.trigger) continue;
            for (size_t j = 0; j < w.live.size(); ++j) {
                const Live& b = w.live[j];
                if (j == i || (b.trigger && j < i)) continue;  // two triggers pair up once
                if (a.box.Overlaps(b.box)) found(a, b);
            }
        }
    } else {
        for (size_t i = 1; i < w.live.size(); ++i) {
            const Live item = w.live[i];
            size_t j = i;
            for (; j > 0 && w.live[j - 1].minX > item.minX; --j) w.live[j] = w.live[j - 1];
            w.live[j] = item;
        }
        for (size_t i = 0; i < w.live.size(); ++i) {
            const Live& a = w.live[i];
            for (size_t j = i + 1; j < w.live.size() && w.live[j].minX < a.maxX; ++j) {
                const Live& b = w.live[j];
                if (!a.trigger && !b.trigger) continue;
                if (a.box.Overlaps(b.box)) found(a, b);
            }
        }
    }
    // In (serial, serial) order, so a merge against the previous set finds the new ones, and they
    // are delivered in registration order.
    std::sort(w.current.begin(), w.current.end());
    w.entering.clear();
    size_t prev = 0;
    for (const Pair& p : w.current) {
        while (prev < w.previous.size() && w.previous[prev] < p) ++prev;
        if (prev < w.previous.size() && w.previous[prev].SameAs(p)) continue;
        w.entering.push_back({Ref<Collider2D>(p.ca), Ref<Collider2D>(p.cb), p.a, p.b});
    }
    std::swap(w.previous, w.current);

    // Delivery may disable, deactivate or even free colliders and objects: everything is
    // re-checked through weak references before use.
    auto sameStretch = [](const Ref<Collider2D>& ref, uint64_t serial) {
        const Collider2D* c = ref.get();
        return c && c->registered_ && c->serial_ == serial && c->isActiveAndEnabled();
    };
    auto deliver = [](const Ref<Collider2D>& self, const Ref<Collider2D>& other) {
        if (!self || !other) return;
        Ref<GameObject> object(&self->gameObject());
        // Index loop: a callback may add components.
        for (size_t k = 0;; ++k) {
            GameObject* o = object.get();
            if (!o || !other || k >= o->components().size()) return;
            o->components()[k]->OnTriggerEnter2D(*other);
        }
    };
    // Index loop: Reset from a callback empties the list.
    for (size_t k = 0; k < w.entering.size(); ++k) {
        Contact contact = w.entering[k];
        if (!sameStretch(contact.a, contact.serialA) || !sameStretch(contact.b, contact.serialB)) continue;
        // Once a contact is under way both sides hear of it, even if the first side switches
        // itself off in its callback.
        deliver(contact.a, contact.b);
        deliver(contact.b, contact.a);
    }
    w.entering.clear();
}

void Physics2D::Reset() {
    World& w = world();
    for (Collider2D* c : w.colliders) c->registered_ = false;
    w.colliders.clear();
    w.live.clear();
    w.previous.clear();
    w.current.clear();
    w.entering.clear();
    w.queriesHitTriggers = true;
}

void Physics2D::Register(Collider2D& c) {
    if (c.registered_) return;  // an object switched on again without ever being switched off
    World& w = world();
    c.registered_ = true;
    c.serial_ = w.nextSerial++;
    w.colliders.push_back(&c);
}

void Physics2D::Unregister(Collider2D& c) {
    if (!c.registered_) return;
    World& w = world();
    c.registered_ = false;
    // Stable erase keeps registration order; contacts of this stretch die with its serial.
    auto it = std::find(w.colliders.begin(), w.colliders.end(), &c);
    if (it != w.colliders.end()) w.colliders.erase(it);
}

}  // namespace engine
