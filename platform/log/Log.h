#pragma once

#include <string>
#include <string_view>

namespace nimbrel::platform {

// Free-text diagnostic lines without levels, to standard error (the journal collects them when
// running under systemd). Thread-safe: a line is written whole.
void log(std::string_view line);

// printf-style formatting for the engine's fixed log texts ("int vol = %f").
[[gnu::format(printf, 1, 2)]] void logf(char const* format, ...);

// Text that came from outside (a request path, a file name) made safe for one log line: printable
// ASCII is kept, a backslash doubled, every other byte written as \xNN, so no control character,
// terminal escape or line break reaches the log.
std::string escapedForLog(std::string_view text);

// Tests capture lines instead of writing them. Pass nullptr to restore standard error.
using LogSink = void (*)(std::string_view line, void* context);
void setLogSink(LogSink sink, void* context);

}
