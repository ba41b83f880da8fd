// transform-hash: runs the game as the simulator does (same options) and writes, after every
// frame, one line "FRAME HASH": a 64-bit FNV-1a hash of the bits of every live object's active
// flag, world position, world rotation and local scale, in creation order. The native and the
// wasm builds must write the same lines (web/tests/transform-parity.mjs): bit-identical state.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/session/GameSession.h"
#include "app/sim/SimOptions.h"
#include "app/tools/ScriptedInput.h"
#include "engine/base/FixedStepClock.h"

namespace {

struct Fnv {
    uint64_t h = 1469598103934665603ULL;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
    }
    void Float(float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        Bytes(&u, sizeof u);
    }
};

uint64_t HashTransforms(const engine::Scene& scene) {
    Fnv f;
    for (const auto& o : scene.objects()) {
        const unsigned char active = o->activeSelf() ? 1 : 0;
        f.Bytes(&active, 1);
        const engine::Transform& t = o->transform();
        const engine::Vec3 p = t.position(), s = t.localScale();
        const engine::Quat q = t.rotation();
        for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z}) f.Float(v);
    }
    return f.h;
}

}  // namespace

int main(int argc, char** argv) {
    hop::sim::SimOptions o;
    std::string error;
    bool help = false;
    if (!hop::sim::ParseCommandLine(argc, argv, o, error, help)) {
        std::fprintf(stderr, "transform-hash: %s\n", error.c_str());
        return 2;
    }
    if (help) return 0;
    engine::FixedStepClock clock(o.dt);
    hop::app::SessionParts parts;
    parts.clock = &clock;
    hop::app::SessionSetup setup;
    setup.seed = o.seed;
    setup.width = o.width;
    setup.height = o.height;
    setup.prefs = o.prefs;
    setup.prefTexts = o.prefTexts;
    setup.ads = hop::app::GameAdSettings(o.services.ads, o.seed);
    setup.games = o.services.games;
    setup.log = [](engine::LogLevel, std::string_view) {};
    hop::app::GameSession session(parts, std::move(setup));
    hop::app::ScriptedTouchSource touches(o.inputs, session.scene());
    session.SetTouches(&touches);
    const auto frames = static_cast<long long>(std::llround(o.seconds / o.dt));
    for (long long i = 0; i < frames && session.Step(); ++i)
        std::printf("%lld %016" PRIx64 "\n", i, HashTransforms(session.scene()));
    session.Quit();
    return 0;
}
