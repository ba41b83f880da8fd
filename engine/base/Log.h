#pragma once
// Logging at three levels to a replaceable sink. Every line also reaches the trace when a tracer
// installs a sink that forwards it.
#include <functional>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);  // "info", "warning", "error"

using LogSink = std::function<void(LogLevel, std::string_view)>;

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Replaces the sink and returns the previous one. An empty sink restores the default
    // (standard error).
    static LogSink SetSink(LogSink sink);
};

// While alive, lines logged on the thread that made it go to `sink` instead of the process-wide
// sink (the store's writer thread keeps its warnings for the main thread this way). Nests.
class ThreadLogSink {
public:
    explicit ThreadLogSink(LogSink sink);
    ~ThreadLogSink();
    ThreadLogSink(const ThreadLogSink&) = delete;
    ThreadLogSink& operator=(const ThreadLogSink&) = delete;

private:
    LogSink sink_;
    ThreadLogSink* previous_;
    friend class Log;
};

}  // namespace engine
