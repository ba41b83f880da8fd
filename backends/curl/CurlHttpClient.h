#pragma once
// HTTP through libcurl on a worker thread of its own, so the frame's thread never waits for the
// network (engine/services/HttpClient.h).
//
// - One request at a time, in the order they were sent, on one connection kept alive.
// - Connecting gets at most `connectSeconds`, the whole exchange the request's own timeout; no
//   signals (CURLOPT_NOSIGNAL), so a timeout cannot hit another thread.
// - An answer larger than kMaxBody comes back as status 0 ("too large").
// - The base URL is http:// or https:// (anything else is refused at construction: valid() false,
//   every request then answered with status 0).
// - Destruction stops the worker: the request in flight is abandoned within a tenth of a second,
//   queued ones are dropped.
// Nothing here logs a request: the token and the bodies never reach a log.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/HttpClient.h"

namespace engine::curl {

class CurlHttpClient final : public HttpClient {
public:
    static constexpr size_t kMaxBody = 16u * 1024u * 1024u;

    explicit CurlHttpClient(std::string baseUrl, double connectSeconds = 3);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    uint64_t Send(HttpRequest request) override;
    void Poll(std::vector<HttpResponse>& out) override;

    bool valid() const { return valid_; }
    const std::string& baseUrl() const { return base_; }

private:
    struct Job {
        uint64_t id;
        HttpRequest request;
    };
    void Run();
    HttpResponse Perform(void* handle, const Job& job);

    std::string base_;
    long connectMs_;
    bool valid_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::vector<HttpResponse> done_;
    uint64_t nextId_ = 1;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

}  // namespace engine::curl
