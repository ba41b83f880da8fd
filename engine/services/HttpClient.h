#pragma once
// The narrow HTTP interface the online games service talks through. A backend implements it: the
// desktop with libcurl on a worker thread of its own (backends/curl), the page with fetch to its
// own origin (backends/web). It only moves bytes: what a request means, when to send it and what
// to do with the answer is the service's (engine/services/OnlineGamesService.h).
//
// Send() returns at once; the answer is collected by Poll() on the main thread, once per frame.
// Neither ever waits for the network. A request the transport could not complete (no connection,
// a timeout, an answer too large) comes back with status 0 and `error` saying why.
//
// The bearer token is a secret: a transport never logs it, nor a request's body.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct HttpRequest {
    std::string method = "GET";  // GET, POST, PATCH
    std::string path;            // from the server's root: "/v1/players/me?x=1"
    std::string body;            // JSON, or empty
    std::string bearer;          // Authorization: Bearer <bearer>, when not empty
    double timeoutSeconds = 10;  // the whole exchange; connecting gets at most 3 s of it
};

struct HttpResponse {
    uint64_t id = 0;     // what Send() returned
    int status = 0;      // the HTTP status; 0: no answer (see error)
    std::string body;
    std::string error;   // status 0: why there was no answer
    double retryAfter = 0;  // seconds, from a Retry-After header (429, 503); 0 when none
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Queues a request; its answer comes back from Poll() with the id returned here (from 1 up).
    virtual uint64_t Send(HttpRequest request) = 0;
    // Moves the answers that have arrived into `out` (appended). Allocates nothing when there
    // are none.
    virtual void Poll(std::vector<HttpResponse>& out) = 0;
};

}  // namespace engine
