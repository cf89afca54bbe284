/*
 * Exercises the analytics client from address checking to delivery: which servers are accepted,
 * when views are recorded, what a crashing process leaves on disk and what reaches a real socket.
 * The delivery cases pair the client with a small HTTP server on the loopback interface and assert
 * on the raw request text it returns. Cases that install a signal handler or die by a signal run
 * in a forked child, which answers through its exit status or terminating signal. Crash reports
 * live in a directory of each test's own, passed to the client at construction.
 */
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/Analytics.h"
#include "app/AnalyticsCrashReporter.h"
#include "app/AnalyticsUploader.h"

namespace nimbrel {
namespace {

namespace fs = std::filesystem;

// Gives a test an empty directory of its own: the process id keeps parallel test processes apart,
// the name keeps tests within one process apart. "crash" in process 4242 becomes
// nimbrel-analytics-crash-4242.
fs::path freshDirectory(std::string const& name)
{
    auto const dir = fs::temp_directory_path() / ("nimbrel-analytics-" + name + "-" + std::to_string(::getpid()));
    // A test that stops at an ASSERT leaves its directory behind, and process ids are reused, so
    // old reports are cleared before they can be counted as new.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A file that cannot be opened reads as an empty string, so a missing report shows up as a failed
// search in the caller, not as an exception.
std::string readFile(fs::path const& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AnalyticsTest, OnlyHttpsOrLoopbackHttpServersAreAccepted)
{
    struct Case {
        char const* address;
        bool accepted;
    };
    // Two refused cases look like loopback: one has the loopback address as the start of a longer
    // host name, the other has localhost as the user name before an @. A check on the text's
    // prefix alone would let both through.
    for (auto const& c : { Case { "https://analytics.example.org", true },
             Case { "https://example.org:8443/base", true }, Case { "http://127.0.0.1:9000", true },
             Case { "http://localhost/x", true }, Case { "http://[::1]:80", true },
             Case { "http://analytics.example.org", false }, Case { "http://127.0.0.1.evil.org", false },
             Case { "http://localhost@evil.org", false }, Case { "ftp://example.org", false },
             Case { "https://", false }, Case { "example.org", false }, Case { "", false } })
        EXPECT_EQ(checkAnalyticsServerAddress(c.address).ok(), c.accepted) << c.address;
}

TEST(AnalyticsTest, WithoutKeyAndAddressNothingIsSentAndViewsAreRecordedWhenTracked)
{
    Analytics analytics({}, "1.2.3");
    // This view comes before start and must leave no trace: the list expected below holds "main"
    // alone.
    analytics.viewAppeared("before start");
    // An address without a key: sending stays off, but view tracking is on, so views are still
    // recorded.
    analytics.start({ .appKey = "",
        .serverAddress = "https://a.example.org",
        .features = { AnalyticsFeature::AutomaticViewTracking } });
    EXPECT_FALSE(analytics.isSending());
    analytics.viewAppeared("main");
    EXPECT_EQ(analytics.recordedViews(), std::vector<std::string> { "main" });

    Analytics untracked({}, "1.2.3");
    // The reverse: a key without an address, and a feature set that lacks view tracking, so
    // neither sending nor recording happens.
    untracked.start({ .appKey = "k", .serverAddress = "", .features = { AnalyticsFeature::CrashReporting } });
    EXPECT_FALSE(untracked.isSending());
    untracked.viewAppeared("main");
    EXPECT_TRUE(untracked.recordedViews().empty());
}

TEST(AnalyticsTest, AFatalSignalWritesACrashReport)
{
    auto const dir = freshDirectory("crash");
    // The signal has to end a real process, so a child takes it. Its _exit(0) is reached only if
    // raise returns, and then the WIFSIGNALED check below fails.
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AnalyticsCrashReporter::install(dir, "9.8.7");
        ::raise(SIGABRT);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Writing the report must not swallow the signal: the child still has to die of SIGABRT, as
    // its parent would see without the handler.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

    std::vector<fs::path> reports;
    for (auto const& entry : fs::directory_iterator(dir))
        reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].filename().string().starts_with("crash-"));
    std::string const text = readFile(reports[0]);
    EXPECT_NE(text.find("signal: 6 SIGABRT\n"), std::string::npos) << text;
    // Time and stack differ from run to run, so they are checked by shape: a year starting with
    // 20, and a Z before an opening parenthesis.
    EXPECT_NE(text.find("\ntime: 20"), std::string::npos) << text;
    EXPECT_NE(text.find("Z ("), std::string::npos) << text;
    EXPECT_NE(text.find("\nversion: 9.8.7\n"), std::string::npos) << text;
    auto const stack = text.find("\nstack:\n");
    ASSERT_NE(stack, std::string::npos);
    // The heading is 8 characters with its line breaks, so this asks for more than 12 characters
    // of frames after it.
    EXPECT_GT(text.size(), stack + 20) << "the stack trace has frames";
    fs::remove_all(dir);
}

// A one-connection-at-a-time HTTP server on the loopback interface that answers 200 and hands
// over each request it read.
class LoopbackServer {
public:
    // Binds to port 0, left by the zeroed address, so the kernel picks a free port, which
    // getsockname then reads back. The socket is listening when the constructor returns: a client
    // may connect before acceptOne is called and waits in the queue.
    LoopbackServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackServer() { ::close(m_socket); }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // Reads one whole request (headers and body) and answers it. A client that never comes is a
    // failure after half a minute, not a test that hangs.
    std::string acceptOne()
    {
        pollfd waiting { .fd = m_socket, .events = POLLIN, .revents = 0 };
        // A timeout gives 0 and an error gives -1. Either returns text that is no request, so the
        // caller's own checks fail and can print it.
        if (::poll(&waiting, 1, 30'000) != 1)
            return "no client connected";
        int const connection = ::accept(m_socket, nullptr, nullptr);
        std::string request;
        char buffer[4096];
        // One read may bring part of a request, so completeness is worked out again after each:
        // with headers ending at 100 and Content-Length: 20, the request is whole at 100 + 4 + 20
        // = 124 bytes.
        for (;;) {
            auto const headerEnd = request.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                auto const lengthAt = request.find("Content-Length: ");
                // The 16 skips "Content-Length: " itself, and stoul stops at the line end. Without
                // the header the body counts as empty.
                std::size_t const length
                    = lengthAt == std::string::npos ? 0 : std::stoul(request.substr(lengthAt + 16));
                if (request.size() >= headerEnd + 4 + length)
                    break;
            }
            ssize_t const n = ::read(connection, buffer, sizeof buffer);
            // The client closed early or the read failed: what has arrived so far is still
            // answered and returned.
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        std::string const reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        ::write(connection, reply.data(), reply.size());
        ::close(connection);
        return request;
    }

private:
    int m_socket { -1 };
    int m_port { 0 };
};

TEST(AnalyticsTest, ViewsGoToTheConfiguredServerWithTheKeyInAHeader)
{
    LoopbackServer server;
    // Declared after the server on purpose: the future's destructor waits for the thread, so the
    // server outlives acceptOne even when an ASSERT leaves the test early.
    auto request = std::async(std::launch::async, [&] { return server.acceptOne(); });
    Analytics analytics({}, "4.5.6");
    analytics.start({ .appKey = "0123456789abcdef0123456789abcdef01234567",
        .serverAddress = server.address() + "/",
        .features = { AnalyticsFeature::AutomaticViewTracking } });
    ASSERT_TRUE(analytics.isSending());
    analytics.viewAppeared("main");
    analytics.flush();
    std::string const received = request.get();
    EXPECT_TRUE(received.starts_with("POST /views HTTP/1.1")) << received;
    EXPECT_NE(received.find("X-App-Key: 0123456789abcdef0123456789abcdef01234567"), std::string::npos);
    EXPECT_NE(received.find("\"view\":\"main\""), std::string::npos);
    EXPECT_NE(received.find("\"version\":\"4.5.6\""), std::string::npos);
}

// Port 1 on loopback stands for a server that refuses the connection. The failed delivery neither
// throws out of flush nor takes the view off the recorded list.
TEST(AnalyticsTest, AnUnreachableServerIsLoggedNotFatal)
{
    Analytics analytics({}, "1");
    analytics.start({ .appKey = "k",
        .serverAddress = "http://127.0.0.1:1",
        .features = { AnalyticsFeature::AutomaticViewTracking } });
    analytics.viewAppeared("main");
    analytics.flush();
    EXPECT_EQ(analytics.recordedViews().size(), 1u);
}

// A crash report far larger than the handler writes (a sparse file: cheap to make, huge to read)
// is not read into memory at start: it is moved to too-large/ and the reports beside it are sent.
TEST(AnalyticsTest, AnOversizedCrashReportIsMovedAsideUnreadAndTheOthersAreSent)
{
    auto const dir = freshDirectory("oversized");
    {
        int const fd = ::open((dir / "crash-1-1.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // 64 MiB, computed in off_t. The file is all hole, so it takes almost no disk space but
        // would read as 67,108,864 zero bytes.
        ASSERT_EQ(::ftruncate(fd, off_t { 64 } * 1024 * 1024), 0);
        ::close(fd);
    }
    // The temporary stream closes at the end of the statement, so the report is complete on disk
    // before the fork.
    std::ofstream(dir / "crash-2-2.txt") << "signal: 6 SIGABRT\n";
    LoopbackServer server;
    pid_t const child = ::fork(); // one thread here: see ACrashReportIsSentOnceAndMovedAside
    ASSERT_GE(child, 0);
    // The child leaves by _exit with 0 when both files are where they belong and 3 otherwise, so
    // it runs no destructors and none of the test's remaining checks.
    if (child == 0) {
        Analytics analytics(dir, "4.5.6");
        analytics.start(
            { .appKey = "key", .serverAddress = server.address(), .features = { AnalyticsFeature::CrashReporting } });
        analytics.flush();
        ::_exit(fs::exists(dir / "too-large" / "crash-1-1.txt") && fs::exists(dir / "sent" / "crash-2-2.txt") ? 0 : 3);
    }
    std::string const received = server.acceptOne();
    if (received.find("SIGABRT") == std::string::npos)
        ::kill(child, SIGKILL); // it is sending the oversized one
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(received.find("SIGABRT"), std::string::npos) << received.substr(0, 300);
    // The bound covers headers and body together, so the oversized report cannot have been part of
    // this request.
    EXPECT_LT(received.size(), 4096u);
    fs::remove_all(dir);
}

TEST(AnalyticsTest, ACrashReportIsSentOnceAndMovedAside)
{
    auto const dir = freshDirectory("resend");
    std::ofstream(dir / "crash-1-2.txt") << "signal: 11 SIGSEGV\nversion: 4.5.6\n";
    LoopbackServer server;
    // Fork while this process has one thread: a child forked beside a running thread can inherit
    // a lock that thread held and wait on it for ever. The listening socket queues the child's
    // connection until the parent accepts it.
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Crash reporting installs a handler: do it in a child so the test process keeps its own.
        Analytics analytics(dir, "4.5.6");
        analytics.start(
            { .appKey = "key", .serverAddress = server.address(), .features = { AnalyticsFeature::CrashReporting } });
        analytics.flush();
        ::_exit(fs::exists(dir / "sent" / "crash-1-2.txt") && !fs::exists(dir / "crash-1-2.txt") ? 0 : 3);
    }
    std::string const received = server.acceptOne();
    // Without a request the child may still be trying to send. Killing it keeps waitpid from
    // blocking, and the exit check below then fails because the child did not exit normally.
    if (!received.starts_with("POST"))
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(received.starts_with("POST /crashes HTTP/1.1")) << received;
    EXPECT_NE(received.find("SIGSEGV"), std::string::npos);
    fs::remove_all(dir);
}

}
}
