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

}  // namespace engine
