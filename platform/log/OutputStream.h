#pragma once

#include <cstdint>
#include <string_view>

namespace nimbrel::platform {

// A line-oriented writer on one of the process's standard streams that never blocks its caller.
// Standard output and error may be a pipe nobody reads (a paused pager), a terminal stopped with
// Ctrl+S, or a pipe whose reader has gone (`nimbrel run | head -3`): the main thread must go on
// serving the page in every case. So each piece is written only when the descriptor says it has
// room; a line that does not fit is dropped and counted, and once writing works again a line
// says how many were dropped. A reader that has gone (EPIPE) is the same as one that never
// reads: lines are dropped (SIGPIPE must be ignored by the process).
//
// The descriptor itself is left as it is (blocking, shared with the shell or other processes).
// Not thread-safe: the log serialises its writers.
class OutputStream {
public:
    explicit OutputStream(int fd)
        : m_fd(fd)
    {
    }

    // Writes `line` and a line break; false when it was dropped.
    bool writeLine(std::string_view line);

    // Lines dropped since the last note about them was written.
    std::uint64_t droppedLines() const { return m_dropped; }

private:
    // Writes as much of `bytes` as the descriptor takes without blocking; the count written.
    std::size_t writeWithoutBlocking(std::string_view bytes);
    bool writeWhole(std::string_view bytes);

    int m_fd;
    std::uint64_t m_dropped { 0 };
    // A line was cut off part-way: the next write starts on a fresh line.
    bool m_midLine { false };
};

}
