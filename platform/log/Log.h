#pragma once

#include <string>
#include <string_view>

namespace nimbrel::platform {

// Free-text diagnostic lines without levels, to standard error (the journal collects them when
// running under systemd). Thread-safe: a line is written whole or not at all. Writing never
// blocks: a line the stream has no room for (a pipe nobody reads, a paused terminal) is dropped,
// and a later line says how many were (see OutputStream).
void log(std::string_view line);

// printf-style formatting for the engine's fixed log texts ("int vol = %f").
[[gnu::format(printf, 1, 2)]] void logf(char const* format, ...);

// Lines written per event (every value of a dragged slider, each player a storm starts): useful
// when tracing, noise otherwise. Written only with verbose logging on (`--verbose`); a test's
// sink receives them either way.
void logDebug(std::string_view line);
[[gnu::format(printf, 1, 2)]] void logDebugf(char const* format, ...);
void setVerboseLogging(bool verbose);

// A line for the user on standard output (the page's address), written as log lines are: never
// blocking, dropped when nothing reads it. Tests' sinks do not see it.
void printLine(std::string_view line);

// Text that came from outside (a request path, a file name) made safe for one log line: printable
// ASCII is kept, a backslash doubled, every other byte written as \xNN, so no control character,
// terminal escape or line break reaches the log.
std::string escapedForLog(std::string_view text);

// Tests capture lines instead of writing them. Pass nullptr to restore standard error.
using LogSink = void (*)(std::string_view line, void* context);
void setLogSink(LogSink sink, void* context);

}
