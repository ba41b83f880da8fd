/*
 * Requests pass through a locked queue to a worker thread, and finished answers wait in a second
 * list under the same mutex until the caller polls for them. The worker takes one job, runs the
 * transfer with the mutex released, then locks again to file the answer, so sending and polling
 * don't wait for a transfer. The libcurl callbacks write what arrives into a record on the
 * worker's stack. An atomic stop flag ends both the worker's loop and a running transfer.
 */
#include "backends/curl/CurlHttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace engine::curl {

namespace {

// Lives on Perform's stack for one transfer and is reached by the callbacks through their user
// pointer. The stopping pointer must be set before the transfer starts, because Progress
// dereferences it without a check.
struct Reception {
    std::string body;
    bool tooLarge = false;
    double retryAfter = 0;
    const std::atomic<bool>* stopping = nullptr;
};

size_t TakeBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Reception*>(user);
    const size_t n = size * count;
    // Checked before appending, so the body never grows past kMaxBody; an answer of exactly that
    // size still passes.
    if (r->body.size() + n > CurlHttpClient::kMaxBody) {
        // libcurl reports the refused chunk only as a write error; this flag lets Perform name the
        // real cause.
        r->tooLarge = true;
        return 0;  // stops the transfer
    }
    r->body.append(data, n);
    return n;
}

// libcurl calls this once per header line. Returning anything but the full length would abort the
// transfer, so lines of no interest are also reported as taken.
size_t TakeHeader(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Reception*>(user);
    const size_t n = size * count;
    constexpr const char kName[] = "retry-after:";
    constexpr size_t kLen = sizeof kName - 1;
    if (n > kLen && strncasecmp(data, kName, kLen) == 0) {
        // The header data isn't null-terminated, so the value is copied into a string before
        // strtod reads it.
        const std::string value(data + kLen, n - kLen);
        const double seconds = std::strtod(value.c_str(), nullptr);
        // "Retry-After: 120" gives 120. The date form of the header parses as 0 and is ignored, as
        // is a wait of a day or more.
        if (seconds > 0 && seconds < 86400) r->retryAfter = seconds;
    }
    return n;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* r = static_cast<const Reception*>(user);
    // A nonzero return makes libcurl abort the transfer, which is how the destructor cuts short a
    // request in flight.
    return r->stopping->load(std::memory_order_relaxed) ? 1 : 0;
}

bool CurlReady() {
    // The static runs the global setup once per process, even when several clients are constructed
    // at the same time, and later calls reuse its result.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

}  // namespace

CurlHttpClient::CurlHttpClient(std::string baseUrl, double connectSeconds)
    : base_(std::move(baseUrl)), connectMs_(static_cast<long>(connectSeconds * 1000)) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
    valid_ = (base_.rfind("http://", 0) == 0 || base_.rfind("https://", 0) == 0) && base_.size() > 8 && CurlReady();
    // Started last because Run reads valid_ and base_ without the lock; neither changes after this
    // point.
    worker_ = std::thread([this] { Run(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex although it is atomic: otherwise the worker could test its wait
        // condition, miss the change and then sleep through the notification.
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

uint64_t CurlHttpClient::Send(HttpRequest request) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The id is taken under the same lock as the push, so ids rise in queue order, starting at 1.
    const uint64_t id = nextId_++;
    queue_.push_back({id, std::move(request)});
    wake_.notify_one();
    return id;
}

// Appends to `out` without clearing it, so answers already there are kept.
void CurlHttpClient::Poll(std::vector<HttpResponse>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_.empty()) return;
    for (HttpResponse& r : done_) out.push_back(std::move(r));
    done_.clear();
}

void CurlHttpClient::Run() {
    // The handle is created, used and cleaned up on this thread alone. For an invalid address it
    // stays null, and Perform turns each job into an error answer.
    CURL* handle = valid_ ? curl_easy_init() : nullptr;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) break;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        HttpResponse response = Perform(handle, job);
        std::lock_guard<std::mutex> lock(mutex_);
        // An answer that completes during shutdown is discarded, including the error from an
        // aborted transfer.
        if (stopping_) break;
        done_.push_back(std::move(response));
    }
    if (handle) curl_easy_cleanup(handle);
}

HttpResponse CurlHttpClient::Perform(void* h, const Job& job) {
    HttpResponse response;
    response.id = job.id;
    CURL* handle = static_cast<CURL*>(h);
    if (!handle) {
        response.error = "the server address must begin with http:// or https://";
        return response;
    }
    const HttpRequest& req = job.request;
    const std::string url = base_ + req.path;
    Reception reception;
    reception.stopping = &stopping_;
    // Clears the previous request's options, so a method, body or header can't leak into this one,
    // while the handle keeps its live connections for reuse.
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectMs_);
    // A timeout of zero or less falls back to 10 seconds; 2.5 becomes 2500 ms below.
    const double total = req.timeoutSeconds > 0 ? req.timeoutSeconds : 10;
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(total * 1000));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reception);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, TakeHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &reception);
    // Progress is called only when this is switched off; without it a stop would wait for the
    // transfer to finish or time out.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &reception);
    curl_easy_setopt(handle, CURLOPT_TCP_NODELAY, 1L);
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: application/json");
    if (!req.body.empty()) headers = curl_slist_append(headers, "Content-Type: application/json");
    // An empty "Expect:" keeps a large post from waiting for a 100 Continue.
    headers = curl_slist_append(headers, "Expect:");
    std::string auth;
    if (!req.bearer.empty()) {
        auth = "Authorization: Bearer " + req.bearer;
        headers = curl_slist_append(headers, auth.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    if (req.method == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
        // POSTFIELDS makes the request a POST, and this replaces the method word, so PUT or DELETE
        // travel the same path with their body.
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, req.method.c_str());
        // libcurl keeps the pointer and does not copy the body, so the job must outlive
        // curl_easy_perform. The explicit size below lets a body contain zero bytes.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, req.body.c_str());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    }
    const CURLcode code = curl_easy_perform(handle);
    // The list must stay alive until the transfer is over, since the handle only points to it.
    curl_slist_free_all(headers);
    // The header's copy of the token goes as soon as it has been sent.
    std::fill(auth.begin(), auth.end(), '\0');
    // Only transport failures land here, and any partial body is dropped. A 404 or 500 counts as
    // CURLE_OK and is returned below with its status and body.
    if (code != CURLE_OK) {
        response.error = reception.tooLarge ? "the answer is too large" : curl_easy_strerror(code);
        return response;
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    response.body = std::move(reception.body);
    response.retryAfter = reception.retryAfter;
    return response;
}

}  // namespace engine::curl
