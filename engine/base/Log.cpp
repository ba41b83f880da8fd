/*
 * Sends each line to the innermost sink installed on the calling thread, or without one to a
 * process-wide sink that starts as standard error.
 */
#include "engine/base/Log.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {
void DefaultSink(LogLevel level, std::string_view text) {
    // The view need not end in a zero byte, so its length is passed as the precision.
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
}
thread_local ThreadLogSink* tThreadSink = nullptr;
// Built on first use, so logging during static initialisation already finds a sink.
LogSink& Sink() {
    static LogSink sink = DefaultSink;
    return sink;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }
void Log::Write(LogLevel level, std::string_view text) {
    if (tThreadSink != nullptr) {
        tThreadSink->sink_(level, text);
        return;
    }
    Sink()(level, text);
}

ThreadLogSink::ThreadLogSink(LogSink sink) : sink_(std::move(sink)), previous_(tThreadSink) { tThreadSink = this; }
// Puts back what the constructor saved, so nested sinks must end in reverse order, on the thread
// that made them.
ThreadLogSink::~ThreadLogSink() { tThreadSink = previous_; }

LogSink Log::SetSink(LogSink sink) {
    LogSink previous = std::move(Sink());
    Sink() = sink ? std::move(sink) : LogSink(DefaultSink);
    return previous;
}

}  // namespace engine
