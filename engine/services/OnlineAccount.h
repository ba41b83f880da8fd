#pragma once
// What the online games service keeps of its player between launches: the server's player (id,
// name, secret token) and the spare run tickets, as one document saved through a StorePersistence
// (FileStorePersistence: atomic, durable, mode 0600; in the page, browser storage).
//
//   {"version":1,"player_id":17,"name":"Hopper 4821","token":"<64 hex>",
//    "tickets":[{"run_id":"...","board":"best","seed":2718281,"issued_at":1798886400000,
//                "expires_at":1798888500000,"ticket":"...","clock":"2027-01-02T18:40:00",
//                "ads":"init=fail","store":{"DIAMOND":40}}]}
//
// The token is a secret: it is never logged, and Describe() leaves it out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One ticket for one run, as the server gave it: the run is played on its seed, wall clock, ad
// settings and store (`store` is the JSON object the replay's header must carry).
struct RunTicket {
    std::string runId, board, ticket;
    uint64_t seed = 0;
    int64_t issuedAtMs = 0, expiresAtMs = 0;
    std::string clock, ads, store;
};

struct OnlineAccount {
    int64_t playerId = 0;  // 0: no player on the server yet
    std::string name, token;
    std::vector<RunTicket> tickets;  // spares, oldest first

    bool hasPlayer() const { return playerId > 0 && !token.empty(); }

    std::string Encode() const;
    // Reads a document; empty on success, otherwise what is wrong (then `out` is unchanged).
    static std::string Decode(std::string_view bytes, OnlineAccount& out);
};

// A ticket from the server's answer to POST /v1/runs; nullopt when the answer lacks a field.
std::optional<RunTicket> TicketFromAnswer(std::string_view body);

}  // namespace engine
