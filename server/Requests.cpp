/*
 * Parses client text without exceptions: malformed JSON becomes a discarded value, which fails the
 * same is_object test as a wrong type. The readers test presence, then type, then range, and keep
 * no state between calls. Names and search prefixes share one character test.
 */
#include "server/Requests.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <climits>

namespace hop::server {

using nlohmann::json;

namespace {
bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_';
}
}  // namespace

// The empty test comes first because front() and back() need a character. Sizes are in bytes,
// which equal characters for the ASCII set accepted here.
bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > 16 || name.front() == ' ' || name.back() == ' ') return false;
    for (char c : name)
        if (!NameChar(c)) return false;
    return true;
}

// Overflow shows in ec, and the end pointer refuses trailing text: "12x" stops at x and fails. By
// then out may already hold 12, so callers must not use it after false.
bool ParseInt(std::string_view text, int64_t& out) {
    if (text.empty() || text.size() > 19) return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

bool IsRunId(std::string_view id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string Cursor(const RankEntry& e) { return std::to_string(e.score) + "." + std::to_string(e.seq); }

// "120.45" gives score 120 and seq 45. "1.2.3" fails, as the split is at the first dot and "2.3"
// is not a whole number.
bool ParseCursor(std::string_view text, RankEntry& out) {
    const auto dot = text.find('.');
    int64_t score = 0, seq = 0;
    if (dot == std::string_view::npos || !ParseInt(text.substr(0, dot), score) || !ParseInt(text.substr(dot + 1), seq) ||
        score < INT32_MIN || score > INT32_MAX)
        return false;
    // Written after all checks, so a refused cursor leaves out as it was.
    out = {static_cast<int>(score), seq, 0};
    return true;
}

std::optional<BadRequest> ReadNewPlayerBody(std::string_view body) {
    if (body.empty()) return std::nullopt;
    const json j = json::parse(body, nullptr, false);
    if (!j.is_object() || !j.empty()) return BadRequest{"bad_request", "the body must be empty or {}"};
    return std::nullopt;
}

Read<std::string> ReadRenameBody(std::string_view body) {
    const json j = json::parse(body, nullptr, false);
    // The order matters: operator[] on a const json needs the key to exist, so contains() must
    // come before it.
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
        return {std::nullopt, {"bad_request", "the body must be {\"name\": TEXT}"}};
    std::string name = j["name"].get<std::string>();
    if (!ValidName(name))
        return {std::nullopt,
                {"bad_name", "a name is 1 to 16 letters, digits, spaces, - or _, and does not begin or end with a space"}};
    return {std::move(name), {}};
}

// An empty body and {} both mean "best"; other keys are ignored.
Read<std::string> ReadTicketBody(std::string_view body) {
    std::string board = "best";
    if (!body.empty()) {
        const json j = json::parse(body, nullptr, false);
        if (!j.is_object()) return {std::nullopt, {"bad_request", "the body must be a JSON object"}};
        if (j.contains("board")) {
            if (!j["board"].is_string()) return {std::nullopt, {"bad_board", "board must be \"best\" or \"daily\""}};
            board = j["board"].get<std::string>();
        }
    }
    if (board != "best" && board != "daily") return {std::nullopt, {"bad_board", "board must be \"best\" or \"daily\""}};
    return {std::move(board), {}};
}

Read<PostBody> ReadPostBody(std::string_view body) {
    const json j = json::parse(body, nullptr, false);
    if (!j.is_object() || !j.contains("ticket") || !j["ticket"].is_string() || !j.contains("score") ||
        !j["score"].is_number_integer() || !j.contains("replay") || !j["replay"].is_string())
        return {std::nullopt, {"bad_request", "the body must be {\"ticket\": TEXT, \"score\": INT, \"replay\": TEXT}"}};
    PostBody p;
    p.ticket = j["ticket"].get<std::string>();
    p.replay = j["replay"].get<std::string>();
    // Scores are the game's points: an int. Anything else cannot match a replay.
    if (j["score"].is_number_unsigned() && j["score"].get<uint64_t>() > INT32_MAX)
        return {std::nullopt, {"bad_request", "score is out of range"}};
    // Unsigned values above INT32_MAX are gone by now, so this conversion cannot wrap:
    // 18446744073709551615 would otherwise become -1 and pass the range test.
    p.score = j["score"].get<int64_t>();
    if (p.score < INT32_MIN || p.score > INT32_MAX) return {std::nullopt, {"bad_request", "score is out of range"}};
    return {std::move(p), {}};
}

// Unlike ValidName this takes a space at either end, since "ab " can be the start of "ab c".
Read<std::string> ReadNamePrefix(std::string_view text) {
    if (text.empty() || text.size() > 16) return {std::nullopt, {"bad_name", "name must be 1 to 16 characters"}};
    std::string lower;
    for (char c : text) {
        if (!NameChar(c)) return {std::nullopt, {"bad_name", "a name has letters, digits, spaces, - and _ only"}};
        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return {std::move(lower), {}};
}

}  // namespace hop::server
