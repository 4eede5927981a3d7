#pragma once
// The engine log: one printf-style line per call, written to standard error
// (the game's own output, logOutput, to standard output) and handed to every
// registered sink (the debug console registers one). Every line first goes
// through core/LogAddresses.h: an address in it keeps its scheme, host, port
// and path only. Nothing else in the engine, the SDKs, the platform
// stand-ins, the client or the local servers writes to the console streams
// (tools/check_console_writers.py).
#include <functional>
#include <string_view>

namespace ge {

// Formats at most 16381 bytes of text, appends "\n", writes it to stderr
// without a prefix, then passes the line (with its "\n") to the sinks.
// Callable from any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a line of the game's own output (Lua's print): the one kind
// of line written to standard output.
void logOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));

using LogSink = std::function<void(std::string_view line)>;

// Sinks are called on the logging thread, under the log's lock, in the order
// they were added. Returns an id for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);

// When false, lines reach only the sinks (tests silence the console).
void setLogToStdout(bool enabled);

}  // namespace ge
