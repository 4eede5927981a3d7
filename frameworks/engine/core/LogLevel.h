#pragma once
// Levels of the engine log (core/Log.h). `ge::log` writes at Info, which is
// shown by default and is what a game's own output (Lua's print) uses;
// Debug lines (capability dumps, search paths, loading chatter) are shown
// only when the threshold is lowered (ge-client --verbose). The game's own
// output (logOutput) goes to standard output, every other line to standard
// error.
// Sinks get every line, whatever its level and the threshold.
#include "core/Log.h"

namespace ge {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

void logAt(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The lowest level written to the console (default Info).
void setLogLevel(LogLevel lowestShown);
LogLevel getLogLevel();

}  // namespace ge
