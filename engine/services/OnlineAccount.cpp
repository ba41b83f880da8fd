/*
 * Turns the player's account and its run tickets into one JSON document and back, and reads a
 * ticket out of a server's answer. One reader serves both kinds of ticket: a stored one is flat
 * and is passed as its own `replay`, an answer nests three of the fields. Reading is strict and
 * all or nothing, so a caller gets a complete value or none.
 */
#include "engine/services/OnlineAccount.h"

#include "engine/base/Json.h"

namespace engine {

namespace {

using json = Json;

// A store text that does not parse to an object is written as {}, because TicketFrom demands an
// object and would otherwise refuse the whole saved document.
json TicketJson(const RunTicket& t) {
    json store = Json::Parse(t.store);
    if (!store.is_object()) store = json::object();
    return {{"run_id", t.runId},       {"board", t.board},         {"seed", t.seed},   {"issued_at", t.issuedAtMs},
            {"expires_at", t.expiresAtMs}, {"ticket", t.ticket}, {"clock", t.clock}, {"ads", t.ads},
            {"store", std::move(store)}};
}

// The ticket's fields, from a stored ticket or from the server's answer (where clock, ads and
// store sit under "replay").
std::optional<RunTicket> TicketFrom(const json& j, const json& replay) {
    auto text = [](const json& o, const char* key, std::string& out) {
        auto it = o.find(key);
        if (it == o.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    // True for signed and unsigned integers alike, so the 64-bit seed and the signed times share
    // this helper; a float such as 5.0 is refused.
    auto whole = [](const json& o, const char* key, auto& out) {
        auto it = o.find(key);
        if (it == o.end() || !it->is_number_integer()) return false;
        out = it->get<std::remove_reference_t<decltype(out)>>();
        return true;
    };
    if (!j.is_object() || !replay.is_object()) return std::nullopt;
    RunTicket t;
    if (!text(j, "run_id", t.runId) || !text(j, "board", t.board) || !text(j, "ticket", t.ticket) ||
        !whole(j, "seed", t.seed) || !whole(j, "issued_at", t.issuedAtMs) || !whole(j, "expires_at", t.expiresAtMs) ||
        !text(replay, "clock", t.clock) || !text(replay, "ads", t.ads))
        return std::nullopt;
    auto store = replay.find("store");
    if (store == replay.end() || !store->is_object()) return std::nullopt;
    t.store = store->dump();
    if (t.runId.empty() || t.ticket.empty()) return std::nullopt;
    return t;
}

}  // namespace

std::string OnlineAccount::Encode() const {
    json tickets = json::array();
    for (const RunTicket& t : this->tickets) tickets.push_back(TicketJson(t));
    const json doc = {{"version", 1}, {"player_id", playerId}, {"name", name}, {"token", token}, {"tickets", tickets}};
    // With `replace`, bytes that are not valid UTF-8 become the replacement character; the default
    // handler would throw and the save would be lost.
    return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string OnlineAccount::Decode(std::string_view bytes, OnlineAccount& out) {
    const json doc = Json::Parse(bytes);
    if (doc.is_discarded() || !doc.is_object()) return "is not a JSON object";
    if (doc.value("version", 0) != 1) return "has no version 1";
    // Filled apart from `out` and moved there at the end, so each early return leaves the caller's
    // account as it was.
    OnlineAccount a;
    auto id = doc.find("player_id");
    auto name = doc.find("name");
    auto token = doc.find("token");
    // Zero is accepted: it is the account that has no player yet.
    if (id == doc.end() || !id->is_number_integer() || id->get<int64_t>() < 0) return "has no player_id";
    if (name == doc.end() || !name->is_string() || token == doc.end() || !token->is_string())
        return "has no name and token";
    a.playerId = id->get<int64_t>();
    a.name = name->get<std::string>();
    a.token = token->get<std::string>();
    // A document without tickets loads with no spares, but a single bad ticket refuses the whole
    // document.
    if (auto list = doc.find("tickets"); list != doc.end()) {
        if (!list->is_array()) return "tickets is not a list";
        for (const json& t : *list) {
            std::optional<RunTicket> ticket = TicketFrom(t, t);
            if (!ticket) return "has a ticket without its fields";
            a.tickets.push_back(std::move(*ticket));
        }
    }
    out = std::move(a);
    return {};
}

std::optional<RunTicket> TicketFromAnswer(std::string_view body) {
    const json j = Json::Parse(body);
    if (!j.is_object() || !j.contains("replay")) return std::nullopt;
    return TicketFrom(j, j["replay"]);
}

}  // namespace engine
