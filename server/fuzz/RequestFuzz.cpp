// The server's request bodies: any bytes give a value or a clear error, never a crash, for every
// route's reader; a post's replay goes on through the checks a post makes before any play.
// The first byte picks the reader, the rest is the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/tools/Replay.h"
#include "server/Requests.h"
#include "server/RunRules.h"

namespace {
template <typename T>
void Check(const hop::server::Read<T>& r) {
    if (r.value.has_value() == !r.error.code.empty()) std::abort();
    if (!r.value && r.error.message.empty()) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    using namespace hop::server;
    switch (data[0] % 6) {
        case 0: {
            auto bad = ReadNewPlayerBody(body);
            if (bad && bad->message.empty()) std::abort();
            break;
        }
        case 1: {
            auto r = ReadRenameBody(body);
            Check(r);
            if (r.value && !ValidName(*r.value)) std::abort();
            break;
        }
        case 2: {
            auto r = ReadTicketBody(body);
            Check(r);
            if (r.value && *r.value != "best" && *r.value != "daily") std::abort();
            break;
        }
        case 3: {
            auto r = ReadNamePrefix(body);
            Check(r);
            break;
        }
        case 4: {
            RankEntry e;
            RankEntry back;
            if (ParseCursor(body, e) && (!ParseCursor(Cursor(e), back) || back.score != e.score || back.seq != e.seq))
                std::abort();
            break;
        }
        default: {
            auto r = ReadPostBody(body);
            Check(r);
            if (!r.value) break;
            if (CheckVersion(r.value->replay)) break;
            auto parsed = hop::app::ParseReplay(r.value->replay);
            if (!parsed.replay) break;
            TicketRow t;
            t.seed = parsed.replay->header.seed;
            t.issuedMs = 1800000000000;
            t.expiresMs = t.issuedMs + kTicketLifeMs;
            auto refusal = CheckReplay(*parsed.replay, t, Ledger{t.store, t.ledgerVersion}, t.issuedMs + 60000);
            if (refusal && (refusal->reason.empty() || refusal->message.empty())) std::abort();
            if (!refusal && parsed.replay->frames > RunLimits{}.maxFrames) std::abort();
            break;
        }
    }
    return 0;
}
