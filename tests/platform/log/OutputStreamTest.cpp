#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <string>
#include <unistd.h>

#include "platform/log/OutputStream.h"

namespace nimbrel::platform {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Reads what is in the pipe now (its write end stays open, so read only what poll says is there).
std::string drain(int fd)
{
    std::string text;
    char buffer[4096];
    int const flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::fcntl(fd, F_SETFL, flags);
    return text;
}

struct Pipe {
    int fds[2] { -1, -1 };
    Pipe()
    {
        if (::pipe2(fds, O_CLOEXEC) == 0)
            ::fcntl(fds[1], F_SETPIPE_SZ, 16384); // four pages: full after a few hundred lines
    }
    ~Pipe()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};

// A blocking pipe that nobody reads: every write returns at once, whole lines or nothing, and
// the count of dropped lines comes before the first line written once the pipe is read again.
TEST(OutputStream, AFullPipeDropsWholeLinesAndCountsThem)
{
    Pipe pipe;
    OutputStream stream(pipe.fds[1]);
    std::string const line(99, 'x');
    int written = 0;
    for (int index = 0; index < 1000; ++index)
        written += stream.writeLine(line) ? 1 : 0;
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 1000);
    EXPECT_EQ(stream.droppedLines(), static_cast<std::uint64_t>(1000 - written));

    std::string const first = drain(pipe.fds[0]);
    EXPECT_EQ(first.size() % 100, 0u) << "no line cut off";
    EXPECT_TRUE(stream.writeLine("after"));
    EXPECT_EQ(drain(pipe.fds[0]),
        "(" + std::to_string(1000 - written) + " lines of output dropped: nothing was reading it)\nafter\n");
    EXPECT_EQ(stream.droppedLines(), 0u);
}

// A line longer than the room left is cut where the room ends; the next line starts on a line
// of its own.
TEST(OutputStream, ALineCutOffIsEndedBeforeTheNext)
{
    Pipe pipe;
    OutputStream stream(pipe.fds[1]);
    EXPECT_FALSE(stream.writeLine(std::string(40000, 'y')));
    drain(pipe.fds[0]);
    EXPECT_TRUE(stream.writeLine("next"));
    EXPECT_EQ(drain(pipe.fds[0]), "\n(1 line of output dropped: nothing was reading it)\nnext\n");
}

// The reader has gone: EPIPE, not a signal (the process ignores SIGPIPE), and nothing blocks.
TEST(OutputStream, AReaderThatHasGoneDropsLines)
{
    auto const previous = std::signal(SIGPIPE, SIG_IGN);
    Pipe pipe;
    ::close(pipe.fds[0]);
    pipe.fds[0] = -1;
    OutputStream stream(pipe.fds[1]);
    EXPECT_FALSE(stream.writeLine("nobody"));
    EXPECT_FALSE(stream.writeLine("hears"));
    EXPECT_EQ(stream.droppedLines(), 2u);
    std::signal(SIGPIPE, previous);
}

}
}
