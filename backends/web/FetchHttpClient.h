#pragma once
// HTTP in the page: fetch to the page's own origin (the security policy allows nothing else), for
// the online games service (engine/services/HttpClient.h). Requests run in the browser's own
// network threads; their answers wait in a queue on the page's side until Poll() takes them at a
// frame. A request past its timeout is aborted and answered with status 0.
//
// Nothing here logs a request: the token and the bodies never reach the console.
#include <cstdint>
#include <vector>

#include "engine/services/HttpClient.h"

namespace engine::web {

class FetchHttpClient final : public HttpClient {
public:
    static constexpr size_t kMaxBody = 16u * 1024u * 1024u;

    uint64_t Send(HttpRequest request) override;
    void Poll(std::vector<HttpResponse>& out) override;

private:
    uint64_t nextId_ = 1;
};

}  // namespace engine::web
