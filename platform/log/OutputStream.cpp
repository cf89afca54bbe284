#include "platform/log/OutputStream.h"

#include <cerrno>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace nimbrel::platform {

namespace {

// Small enough that a descriptor reporting room takes it whole without blocking: a pipe that
// polls writable has at least a page free, a terminal at least a few hundred bytes, a Unix
// socket (the journal) a quarter of its buffer.
constexpr std::size_t pieceSize = 256;

}

std::size_t OutputStream::writeWithoutBlocking(std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        pollfd ready { .fd = m_fd, .events = POLLOUT, .revents = 0 };
        int const polled = ::poll(&ready, 1, 0);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled != 1 || (ready.revents & POLLOUT) == 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return done; // full, its reader gone, or not a descriptor
        std::size_t const piece = std::min(pieceSize, bytes.size() - done);
        ssize_t const written = ::write(m_fd, bytes.data() + done, piece);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return done;
        done += static_cast<std::size_t>(written);
    }
    return done;
}

bool OutputStream::writeWhole(std::string_view bytes)
{
    std::size_t const written = writeWithoutBlocking(bytes);
    if (written == bytes.size())
        return true;
    if (written > 0)
        m_midLine = true;
    return false;
}

bool OutputStream::writeLine(std::string_view line)
{
    if (m_midLine) {
        if (!writeWhole("\n")) {
            ++m_dropped;
            return false;
        }
        m_midLine = false;
    }
    if (m_dropped > 0) {
        // Built by appending: g++ 12 at -O2 takes `"(" + std::to_string(...)` for an overlapping
        // copy (-Wrestrict) and stops the release build.
        std::string note = "(";
        note.append(std::to_string(m_dropped));
        note.append(m_dropped == 1 ? " line" : " lines");
        note.append(" of output dropped: nothing was reading it)\n");
        if (!writeWhole(note)) {
            ++m_dropped;
            return false;
        }
        m_dropped = 0;
    }
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    if (writeWhole(text))
        return true;
    ++m_dropped;
    return false;
}

}
