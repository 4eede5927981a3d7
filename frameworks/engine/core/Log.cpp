#include "core/Log.h"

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

}  // namespace

void log(const char* format, ...) {
    char buffer[kLogBufferSize];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, kMaxLogText + 1, format, args);
    va_end(args);
    size_t len = n < 0 ? 0 : (static_cast<size_t>(n) > kMaxLogText ? kMaxLogText : static_cast<size_t>(n));
    buffer[len] = '\n';
    buffer[len + 1] = '\0';

    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (g_toStdout.load(std::memory_order_relaxed)) {
        fwrite(buffer, 1, len + 1, stdout);
        fflush(stdout);
    }
    for (const auto& entry : s.sinks) {
        entry.sink(std::string_view(buffer, len + 1));
    }
}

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
