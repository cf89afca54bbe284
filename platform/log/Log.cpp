/*
 * Sends diagnostic lines to a sink if one is set, otherwise to standard error, with one mutex
 * guarding the sink and both output streams. The printf-style forms build their text first and
 * pass it to the plain ones. Debug lines take the normal route when verbose and otherwise reach
 * just the sink, while printLine bypasses the sink altogether.
 */
#include "platform/log/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>

#include "platform/log/OutputStream.h"

namespace nimbrel::platform {

namespace {
std::mutex g_mutex;
LogSink g_sink = nullptr;
void* g_context = nullptr;
std::atomic<bool> g_verbose { false };
// Both under g_mutex: standard output and error are often the same pipe.
OutputStream g_standardOutput { STDOUT_FILENO };
OutputStream g_standardError { STDERR_FILENO };

std::string formatted(char const* format, va_list args)
{
    va_list copy;
    // The measuring call uses up its argument list, so it gets a copy and the real one is left for
    // the second call. A formatting error gives a negative length and an empty string.
    va_copy(copy, args);
    int const length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

}

void log(std::string_view line)
{
    std::lock_guard lock(g_mutex);
    if (g_sink) {
        // The sink runs with g_mutex held, so it must not log or change the sink itself: the mutex
        // is not recursive.
        g_sink(line, g_context);
        return;
    }
    g_standardError.writeLine(line);
}

void logf(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string const text = formatted(format, args);
    va_end(args);
    log(text);
}

void logDebug(std::string_view line)
{
    if (g_verbose.load(std::memory_order_relaxed)) {
        // Called before the lock below is taken, because log() locks the same mutex.
        log(line);
        return;
    }
    std::lock_guard lock(g_mutex);
    if (g_sink)
        g_sink(line, g_context);
}

void logDebugf(char const* format, ...)
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_sink && !g_verbose.load(std::memory_order_relaxed))
            return; // nobody sees it: not even formatted
    }
    va_list args;
    va_start(args, format);
    std::string const text = formatted(format, args);
    va_end(args);
    // The lock was dropped before formatting, so logDebug() looks at the sink and the flag again;
    // either may have changed.
    logDebug(text);
}

void setVerboseLogging(bool verbose)
{
    g_verbose.store(verbose, std::memory_order_relaxed);
}

void printLine(std::string_view line)
{
    std::lock_guard lock(g_mutex);
    g_standardOutput.writeLine(line);
}

void setLogSink(LogSink sink, void* context)
{
    std::lock_guard lock(g_mutex);
    g_sink = sink;
    g_context = context;
}

std::string escapedForLog(std::string_view text)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (char const c : text) {
        // Plain char may be signed, and a negative value would index digits out of range. A line
        // feed becomes \x0a, and a two-byte UTF-8 letter becomes two escapes.
        auto const byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            escaped += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            escaped.push_back(c);
        } else {
            escaped += "\\x";
            escaped.push_back(digits[byte >> 4]);
            escaped.push_back(digits[byte & 0xf]);
        }
    }
    return escaped;
}

}
