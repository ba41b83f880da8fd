/*
 * Passes HTTP requests to the browser's fetch and brings their answers back to the game. Send()
 * starts a fetch and returns an id at once. When the fetch settles, its promise handlers push an
 * entry with that id onto Module.hsHttpDone, a queue on the JavaScript side. Poll() takes entries
 * off the front until the queue is empty, so answers come in the order they finished, not the
 * order they were sent. Status 0 marks a request without a usable answer, and its text is then the
 * reason.
 */
#include "backends/web/FetchHttpClient.h"

#include <emscripten.h>

#include <cstdlib>

namespace engine::web {

namespace {

// Same origin only: the path is from the server's root ("/v1/..."), never a whole address.
EM_JS(void, hs_http_send, (int id, const char* method, const char* path, const char* body, int bodyLength,
                           const char* bearer, int timeoutMs, int maxBody), {
    const done = Module.hsHttpDone || (Module.hsHttpDone = []);
    const p = UTF8ToString(path);
    if (p.charAt(0) !== '/' || p.charAt(1) === '/') {
        // A refused path is answered through the same queue, so the caller learns of it from
        // Poll() like any other failure. A path starting with "//" is refused because a browser
        // reads it as another host.
        done.push({id, status: 0, body: 'not a path of this origin', retry: 0});
        return;
    }
    const headers = {'Accept': 'application/json'};
    const token = UTF8ToString(bearer);
    if (token) headers['Authorization'] = 'Bearer ' + token;
    const init = {method: UTF8ToString(method), headers, credentials: 'same-origin', cache: 'no-store', redirect: 'error'};
    if (bodyLength > 0) {
        init.body = UTF8ToString(body, bodyLength);
        headers['Content-Type'] = 'application/json';
    }
    const abort = typeof AbortController === 'function' ? new AbortController() : null;
    if (abort) init.signal = abort.signal;
    const timer = setTimeout(() => { if (abort) abort.abort(); }, timeoutMs);
    fetch(p, init)
        .then((r) => r.text().then((text) => {
            clearTimeout(timer);
            if (text.length > maxBody) {
                done.push({id, status: 0, body: 'the answer is too large', retry: 0});
                return;
            }
            const retry = Number(r.headers.get('Retry-After'));
            done.push({id, status: r.status, body: text, retry: retry > 0 && retry < 86400 ? retry : 0});
        }))
        .catch((e) => {
            clearTimeout(timer);
            done.push({id, status: 0, body: (e && e.name === 'AbortError') ? 'timed out' : 'no answer (' + ((e && e.message) || e) + ')', retry: 0});
        });
});

// The next answer, if any: its id (0: none), status, Retry-After and body (malloc'd; the caller
// frees it).
EM_JS(char*, hs_http_next, (int* id, int* status, double* retry, int* length), {
    const done = Module.hsHttpDone;
    if (!done || done.length === 0) {
        // Ids start at 1, so 0 can mean an empty queue.
        HEAP32[id >> 2] = 0;
        return 0;
    }
    const a = done.shift();
    HEAP32[id >> 2] = a.id;
    HEAP32[status >> 2] = a.status;
    HEAPF64[retry >> 3] = a.retry;
    const n = lengthBytesUTF8(a.body);
    const ptr = _malloc(n + 1);
    stringToUTF8(a.body, ptr, n + 1);
    HEAP32[length >> 2] = n;
    return ptr;
});

EM_JS(int, hs_http_waiting, (), { return Module.hsHttpDone ? Module.hsHttpDone.length : 0; });

}  // namespace

uint64_t FetchHttpClient::Send(HttpRequest request) {
    const uint64_t id = nextId_++;
    // Zero, a negative number or NaN gives 10 seconds; 2.5 is passed on as 2500 ms.
    const double timeout = request.timeoutSeconds > 0 ? request.timeoutSeconds : 10;
    // The pointers into `request` need to live only for this call: the script copies the strings
    // out of the heap before it returns, while the fetch goes on.
    hs_http_send(static_cast<int>(id), request.method.c_str(), request.path.c_str(), request.body.data(),
                 static_cast<int>(request.body.size()), request.bearer.c_str(), static_cast<int>(timeout * 1000),
                 static_cast<int>(kMaxBody));
    return id;
}

void FetchHttpClient::Poll(std::vector<HttpResponse>& out) {
    if (hs_http_waiting() == 0) return;
    for (;;) {
        int id = 0, status = 0, length = 0;
        double retry = 0;
        char* body = hs_http_next(&id, &status, &retry, &length);
        if (id == 0) return;
        HttpResponse r;
        r.id = static_cast<uint64_t>(id);
        r.status = status;
        r.retryAfter = retry;
        // With status 0 the text goes to `error`; an HTTP status such as 404 keeps it in `body`.
        if (body) {
            (status == 0 ? r.error : r.body).assign(body, static_cast<size_t>(length));
            std::free(body);
        }
        out.push_back(std::move(r));
    }
}

}  // namespace engine::web
