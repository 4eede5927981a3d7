#include "core/Log.h"
#include "core/LogAddresses.h"
#include "core/LogLevel.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace ge {
namespace {

constexpr size_t kLogBufferSize = 16384;
constexpr size_t kMaxLogText = kLogBufferSize - 3;  // room for "\n" and the terminator

struct SinkEntry {
    int id;
    LogSink sink;
};

struct LogState {
    std::mutex mutex;
    std::vector<SinkEntry> sinks;
    int nextId = 1;
};

LogState& state() {
    static LogState* s = new LogState();  // never destroyed: logging may happen during exit
    return *s;
}

std::atomic<bool> g_toStdout{true};

std::atomic<int> g_lowestShown{static_cast<int>(LogLevel::Info)};

// Standard output carries the game's own output only; every other line
// (the engine's and the client's status, warnings, errors) goes to standard
// error, so a game's output can be read or piped apart from them.
void logLine(LogLevel level, bool gameOutput, const char* format, va_list args) {
    char buffer[kLogBufferSize];
    int n = vsnprintf(buffer, kMaxLogText + 1, format, args);
    size_t len = n < 0 ? 0 : (static_cast<size_t>(n) > kMaxLogText ? kMaxLogText : static_cast<size_t>(n));
    // Whoever built the line, an address in it keeps only its scheme, host,
    // port and path, on the console and in every sink alike.
    len = cutAddressSecrets(buffer, len);
    // One line per call: an engine line's own closing newline is the one
    // the line gets, not an empty line after it. The game's output keeps
    // what it printed.
    if (!gameOutput && len > 0 && buffer[len - 1] == '\n') --len;
    buffer[len] = '\n';
    buffer[len + 1] = '\0';

    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (g_toStdout.load(std::memory_order_relaxed) &&
        static_cast<int>(level) >= g_lowestShown.load(std::memory_order_relaxed)) {
        FILE* out = gameOutput ? stdout : stderr;
        // What went to the other stream first stays first.
        fflush(out == stderr ? stdout : stderr);
        fwrite(buffer, 1, len + 1, out);
        fflush(out);
    }
    for (const auto& entry : s.sinks) {
        entry.sink(std::string_view(buffer, len + 1));
    }
}

}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logLine(LogLevel::Info, false, format, args);
    va_end(args);
}

void logOutput(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logLine(LogLevel::Info, true, format, args);
    va_end(args);
}

void logAt(LogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    logLine(level, false, format, args);
    va_end(args);
}

void logDebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logLine(LogLevel::Debug, false, format, args);
    va_end(args);
}

void logWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logLine(LogLevel::Warning, false, format, args);
    va_end(args);
}

void logError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logLine(LogLevel::Error, false, format, args);
    va_end(args);
}

void setLogLevel(LogLevel lowestShown) { g_lowestShown.store(static_cast<int>(lowestShown)); }
LogLevel getLogLevel() { return static_cast<LogLevel>(g_lowestShown.load()); }

int addLogSink(LogSink sink) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int id = s.nextId++;
    s.sinks.push_back({id, std::move(sink)});
    return id;
}

void removeLogSink(int id) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto it = s.sinks.begin(); it != s.sinks.end(); ++it) {
        if (it->id == id) {
            s.sinks.erase(it);
            return;
        }
    }
}

void setLogToStdout(bool enabled) { g_toStdout.store(enabled, std::memory_order_relaxed); }

}  // namespace ge
