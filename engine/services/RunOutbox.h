#pragma once
// Finished runs that wait to be posted, oldest first, kept through a StorePersistence (in the
// data folder a file written like the store: temporary file, fsync, rename, backup; in the page,
// browser storage), so that a crash, a full disk or a closed tab loses none:
//
//   {"version":1,"runs":[{"run_id":"...","board":"best","ticket":"...","score":312,
//                         "replay":"<the replay's text>"}]}
//
// - Add() saves at once: a run is in the outbox before it is posted. A failed save leaves the run
//   in memory (posted this session all the same) and says so in the log; the next save writes it.
// - Remove() (after the server's final answer) saves too; a crash before that posts the run once
//   more, which the server answers as a reused ticket: it is never ranked twice.
// - A saved outbox that cannot be used is moved aside by the persistence and the outbox starts
//   empty; one that cannot be read now is left alone and never saved over this session.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/StorePersistence.h"

namespace engine {

struct OutboxRun {
    std::string runId, board, ticket;
    int64_t score = 0;
    std::string replay;
};

class RunOutbox {
public:
    // At most this many runs wait; a run added to a full outbox pushes the oldest out (logged).
    static constexpr size_t kMaxRuns = 200;

    explicit RunOutbox(StorePersistence& persistence);  // loads at once; not owned

    const std::vector<OutboxRun>& runs() const { return runs_; }
    bool empty() const { return runs_.empty(); }
    bool Add(OutboxRun run);
    bool Remove(std::string_view runId);
    bool Contains(std::string_view runId) const;

    static std::string Encode(const std::vector<OutboxRun>& runs);
    static std::string Decode(std::string_view bytes, std::vector<OutboxRun>& out);

private:
    bool Save();
    StorePersistence& persistence_;
    std::vector<OutboxRun> runs_;
};

}  // namespace engine
