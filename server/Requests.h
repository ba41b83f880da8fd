#pragma once
// The request bodies and parameters of the HTTP routes, read into values or refused with the
// error code and message the client gets (400 unless said). Pure functions: the routes call
// them, and a fuzz target feeds them anything.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/RankIndex.h"

namespace hop::server {

struct BadRequest {
    std::string code, message;
};

template <typename T>
struct Read {
    std::optional<T> value;
    BadRequest error;  // when there is no value
};

struct PostBody {
    std::string ticket, replay;
    int64_t score = 0;
};

// POST /v1/players: empty or {}.
std::optional<BadRequest> ReadNewPlayerBody(std::string_view body);
// PATCH /v1/players/me: {"name": TEXT}, a valid name.
Read<std::string> ReadRenameBody(std::string_view body);
// POST /v1/runs: empty, {} or {"board": "best"|"daily"}.
Read<std::string> ReadTicketBody(std::string_view body);
// POST /v1/runs/{id}: {"ticket": TEXT, "score": INT, "replay": TEXT}.
Read<PostBody> ReadPostBody(std::string_view body);
// GET /v1/players?name=: a name prefix, lower-cased.
Read<std::string> ReadNamePrefix(std::string_view text);

// A whole decimal number (at most 18 digits, an optional '-').
bool ParseInt(std::string_view text, int64_t& out);
// A page's cursor "SCORE.SEQ".
std::string Cursor(const RankEntry& e);
bool ParseCursor(std::string_view text, RankEntry& out);
bool IsRunId(std::string_view id);  // 32 lower-case hex digits
// A display name's rules: 1 to 16 of A-Z a-z 0-9 space - _, no space at either end.
bool ValidName(std::string_view name);

}  // namespace hop::server
