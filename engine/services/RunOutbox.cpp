/*
 * Holds a list of runs in memory and mirrors it to a persistence as one JSON document. The
 * constructor fills the list once; after that, an Add() or Remove() that changes it rewrites the
 * whole document through Save(). Memory changes first, so the next successful save also covers an
 * earlier failed one.
 */
#include "engine/services/RunOutbox.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Json.h"

namespace engine {

using json = Json;

RunOutbox::RunOutbox(StorePersistence& persistence) : persistence_(persistence) {
    // The check decodes into a throwaway list: an empty result accepts the bytes, other text says
    // why not. Loaded bytes are then decoded again into runs_.
    const LoadResult result =
        persistence_.Load([](std::string_view bytes) { std::vector<OutboxRun> runs; return Decode(bytes, runs); });
    if (result.status == LoadStatus::Loaded) Decode(result.bytes, runs_);
    else if (result.status == LoadStatus::Unreadable)
        Log::Warning("online board: the outbox cannot be used (" + result.problem + "); it starts empty");
    else if (result.status == LoadStatus::Unavailable)
        Log::Warning("online board: the outbox could not be read (" + result.problem +
                     "); it is left as it is and not saved over");
}

std::string RunOutbox::Encode(const std::vector<OutboxRun>& runs) {
    json list = json::array();
    for (const OutboxRun& r : runs)
        list.push_back({{"run_id", r.runId}, {"board", r.board}, {"ticket", r.ticket}, {"score", r.score}, {"replay", r.replay}});
    // With replace, invalid UTF-8 is written as U+FFFD instead of making dump() throw.
    return json{{"version", 1}, {"runs", std::move(list)}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Returns an empty string on success, else the reason. `out` is assigned only at the end, so one
// bad run rejects the whole list and leaves `out` as it was.
std::string RunOutbox::Decode(std::string_view bytes, std::vector<OutboxRun>& out) {
    const json doc = Json::Parse(bytes);
    if (doc.is_discarded() || !doc.is_object()) return "is not a JSON object";
    if (doc.value("version", 0) != 1) return "has no version 1";
    auto list = doc.find("runs");
    if (list == doc.end() || !list->is_array()) return "has no list of runs";
    std::vector<OutboxRun> runs;
    for (const json& r : *list) {
        auto text = [&r](const char* key, std::string& to) {
            auto it = r.find(key);
            if (it == r.end() || !it->is_string()) return false;
            to = it->get<std::string>();
            return true;
        };
        OutboxRun run;
        // contains() must come before r["score"]: a const object may not be indexed by an absent
        // key. A score of 312 passes, 312.5 does not.
        if (!r.is_object() || !text("run_id", run.runId) || !text("board", run.board) || !text("ticket", run.ticket) ||
            !text("replay", run.replay) || !r.contains("score") || !r["score"].is_number_integer())
            return "has a run without its run_id, board, ticket, score and replay";
        run.score = r["score"].get<int64_t>();
        runs.push_back(std::move(run));
    }
    out = std::move(runs);
    return {};
}

bool RunOutbox::Save() {
    if (persistence_.Save(Encode(runs_))) return true;
    Log::Warning("online board: the outbox could not be saved; its runs are kept in memory and saved next time");
    return false;
}

// A run id already held returns true without a save. With 200 held, the front one goes first, so
// the list stays at 200.
bool RunOutbox::Add(OutboxRun run) {
    if (Contains(run.runId)) return true;
    if (runs_.size() >= kMaxRuns) {
        Log::Warning("online board: the outbox is full; its oldest run (" + runs_.front().runId + ") is dropped");
        runs_.erase(runs_.begin());
    }
    runs_.push_back(std::move(run));
    return Save();
}

// An unknown id returns true and writes nothing.
bool RunOutbox::Remove(std::string_view runId) {
    auto it = std::find_if(runs_.begin(), runs_.end(), [&](const OutboxRun& r) { return r.runId == runId; });
    if (it == runs_.end()) return true;
    runs_.erase(it);
    return Save();
}

bool RunOutbox::Contains(std::string_view runId) const {
    return std::any_of(runs_.begin(), runs_.end(), [&](const OutboxRun& r) { return r.runId == runId; });
}

}  // namespace engine
