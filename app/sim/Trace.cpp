/*
 * Merges each event's fields into a JSON object stamped with frame and time, then streams it,
 * keeps it, both or neither.
 */
#include "app/sim/Trace.h"

#include "platform/Time.h"

namespace hop::sim {

void Trace::Write(const char* kind, nlohmann::json fields) {
    const engine::Time& time = engine::Time::Main();
    nlohmann::json line = {{"frame", time.frameCount()}, {"t", time.realtimeSinceStartup()}, {"kind", kind}};
    for (auto& [k, v] : fields.items()) line[k] = std::move(v);
    // Has to come before the push_back, which moves the line away.
    if (out_) *out_ << line.dump() << '\n';
    if (keep_) lines_.push_back(std::move(line));
}

}  // namespace hop::sim
