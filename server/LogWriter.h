#pragma once
// The request log: lines handed over by any thread without waiting for the disk, written in
// batches by one thread to standard error (or a given sink), in order. Lines never hold a secret
// (the callers log paths and statuses only).
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hop::server {

class LogWriter {
public:
    // `sink` gets each batch's lines; empty: standard error.
    explicit LogWriter(std::function<void(const std::string&)> sink = {});
    ~LogWriter();  // writes what is left
    void Line(std::string line);

private:
    void Loop();
    std::function<void(const std::string&)> sink_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::string> pending_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace hop::server
