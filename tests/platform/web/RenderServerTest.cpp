// <utility> must come before any Asio header (Boost 1.74 with g++ 12 in C++20 mode).
#include <utility>

#include "ProcessMemory.h"
#include "RawClient.h"
#include "support/LogCapture.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainLoopDriver.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiHub.h"
#include "platform/ui/Window.h"
#include "platform/web/ConnectionRoster.h"
#include "platform/web/OutboundBudget.h"
#include "platform/web/RenderServer.h"

#include <arpa/inet.h>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace nimbrel::web {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::RawClient;

// Lowers this process's soft limit on descriptors to a few above those open and takes every one
// left, so the server's next accept() fails for want of one. Gives everything back when destroyed.
class DescriptorSqueeze {
public:
    DescriptorSqueeze()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        int highest = 0;
        for (auto const& entry : fs::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        rlimit lowered = m_saved;
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 16;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_taken.push_back(fd);
    }
    ~DescriptorSqueeze()
    {
        for (int const fd : m_taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    DescriptorSqueeze(DescriptorSqueeze const&) = delete;
    DescriptorSqueeze& operator=(DescriptorSqueeze const&) = delete;

private:
    rlimit m_saved {};
    std::vector<int> m_taken;
};

// A loopback socket made now and connected later: with every descriptor taken, a client still
// needs its own. Reads on it give up after ten seconds.
class LateClient {
public:
    LateClient()
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        timeval timeout { 10, 0 };
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~LateClient() { ::close(m_fd); }
    LateClient(LateClient const&) = delete;
    LateClient& operator=(LateClient const&) = delete;

    bool connect(std::uint16_t port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // The server closed the connection without a word.
    bool closedByServer()
    {
        char byte = 0;
        return ::recv(m_fd, &byte, 1, 0) == 0;
    }

private:
    int m_fd;
};

// The whole server on a real loopback socket: the app's side (clock, loop, application, hub,
// server) runs on its own thread's io_context, as on the app's main thread; the test talks to
// it with raw bytes. Work on the app's side goes through loop.post (onMain).
class RenderServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = fs::temp_directory_path()
            / ("nimbrel-server-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        fs::create_directories(base / "web");
        fs::create_directories(base / "resources" / "www");
        write(base / "web" / "index.html", "<!doctype html><title>Nimbrel</title>");
        write(base / "web" / "main.js", "export {};");
        write(base / "resources" / "www" / "summer.html", "<p>summer</p>");
        std::string bytes;
        for (int i = 0; i < 256; ++i)
            bytes.push_back(static_cast<char>(i));
        write(base / "resources" / "clip.m4a", bytes);
        write(base / "secret.txt", "the secret");
        fs::create_symlink(base / "secret.txt", base / "resources" / "leak.txt");
        fs::create_directory_symlink(base, base / "resources" / "up");

        app = std::make_unique<ui::Application>(loop, base / "resources");
        hub = std::make_unique<ui::UiHub>(*app);
        driver = std::make_unique<platform::MainLoopDriver>(io, loop);
    }

    void TearDown() override
    {
        io.stop();
        if (thread.joinable())
            thread.join();
        server.reset();
        driver.reset();
        hub.reset();
        app.reset();
        fs::remove_all(base);
    }

    static void write(fs::path const& path, std::string const& text) { std::ofstream(path, std::ios::binary) << text; }

    void startServer(std::string const& listen = "127.0.0.1")
    {
        ServerOptions options;
        options.listen = *ListenAddress::parse(listen);
        options.port = 0;
        options.assetRoot = base / "web";
        options.resourceRoot = base / "resources";
        server = std::make_unique<RenderServer>(io, *hub, loop, options);
        auto const started = server->start();
        ASSERT_TRUE(started) << started.error();
        port = server->port();
        thread = std::thread([this] { io.run(); });
    }

    // Runs `work` on the app's thread, inside a run-loop turn, and returns its result.
    template <typename Work> auto onMain(Work work)
    {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        loop.post([&task] { task(); });
        return result.get();
    }

    // Lets the app's thread run until `condition` (run there) holds, for a bounded number of
    // round trips; whether it holds in the end.
    template <typename Condition> bool eventually(Condition condition)
    {
        for (int i = 0; i < 5000; ++i) {
            if (onMain(condition))
                return true;
        }
        return false;
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(port); }
    std::string origin() const { return "http://" + host(); }

    // A page connected to /ui, past its snapshot.
    std::unique_ptr<RawClient> openPage(std::string const& extraHeaders = {})
    {
        auto page = std::make_unique<RawClient>(port);
        auto const response = page->upgrade(host(), origin(), extraHeaders);
        EXPECT_EQ(response.status, 101u) << response.head;
        auto const snapshot = page->readText();
        EXPECT_TRUE(snapshot && json::parse(*snapshot)["type"] == "snapshot");
        return page;
    }

    std::vector<std::string> logged() { return logCapture.lines(); }

    // First, so that it outlasts everything that may log.
    support::LogCapture logCapture;
    fs::path base;
    boost::asio::io_context io;
    platform::ManualClock clock;
    platform::RunLoop loop { clock };
    std::unique_ptr<ui::Application> app;
    std::unique_ptr<ui::UiHub> hub;
    std::unique_ptr<platform::MainLoopDriver> driver;
    std::unique_ptr<RenderServer> server;
    std::thread thread;
    std::uint16_t port { 0 };
};

TEST_F(RenderServerTest, ServesThePageAndResourcesWithTypesAndRanges)
{
    startServer();
    EXPECT_EQ(server->pageAddress(), "http://127.0.0.1:" + std::to_string(port) + "/");

    auto const page = RawClient::get(port, "/");
    EXPECT_EQ(page.status, 200u);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(page.body, "<!doctype html><title>Nimbrel</title>");
    EXPECT_EQ(RawClient::get(port, "/main.js").header("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(RawClient::get(port, "/resources/www/summer.html").body, "<p>summer</p>");

    auto const whole = RawClient::get(port, "/resources/clip.m4a");
    EXPECT_EQ(whole.status, 200u);
    EXPECT_EQ(whole.header("Content-Type"), "audio/mp4");
    EXPECT_EQ(whole.header("Accept-Ranges"), "bytes");
    EXPECT_EQ(whole.body.size(), 256u);

    auto const part = RawClient::get(port, "/resources/clip.m4a", "Range: bytes=16-19\r\n");
    EXPECT_EQ(part.status, 206u);
    EXPECT_EQ(part.header("Content-Range"), "bytes 16-19/256");
    EXPECT_EQ(part.body, std::string("\x10\x11\x12\x13", 4));
    auto const tail = RawClient::get(port, "/resources/clip.m4a", "Range: bytes=-2\r\n");
    EXPECT_EQ(tail.body, std::string("\xfe\xff", 2));
    auto const beyond = RawClient::get(port, "/resources/clip.m4a", "Range: bytes=256-\r\n");
    EXPECT_EQ(beyond.status, 416u);
    EXPECT_EQ(beyond.header("Content-Range"), "bytes */256");

    auto const head = RawClient::get(port, "/resources/clip.m4a", {}, "HEAD");
    EXPECT_EQ(head.status, 200u);
    EXPECT_EQ(head.header("Content-Length"), "256");
    EXPECT_EQ(RawClient::get(port, "/missing.js").status, 404u);
    auto const post = RawClient::get(port, "/", "Content-Length: 0\r\n", "POST");
    EXPECT_EQ(post.status, 405u);
    EXPECT_EQ(post.header("Allow"), "GET, HEAD");
}

// The page's files carry validators, so the browser keeps them and asks whether they changed; a
// range is honoured with If-Range only for the version it names.
TEST_F(RenderServerTest, StaticFilesCarryValidatorsAndIfRangeNeedsOne)
{
    startServer();
    auto const whole = RawClient::get(port, "/resources/clip.m4a");
    std::string const etag = whole.header("ETag");
    std::string const lastModified = whole.header("Last-Modified");
    EXPECT_FALSE(etag.empty());
    EXPECT_TRUE(lastModified.ends_with(" GMT")) << lastModified;
    EXPECT_EQ(RawClient::get(port, "/main.js").header("Cache-Control"), "no-cache");

    auto const range = "Range: bytes=16-19\r\n";
    struct Case {
        std::string ifRange;
        unsigned status;
    };
    for (auto const& c : { Case { "", 206 }, Case { "If-Range: \r\n", 200 }, Case { "If-Range: \"other\"\r\n", 200 },
             Case { "If-Range: W/" + etag + "\r\n", 200 }, Case { "If-Range: Sun, 06 Nov 1994 08:49:37 GMT\r\n", 200 },
             Case { "If-Range: " + etag + "\r\n", 206 }, Case { "If-Range: " + lastModified + "\r\n", 206 } }) {
        SCOPED_TRACE(c.ifRange);
        auto const response = RawClient::get(port, "/resources/clip.m4a", range + c.ifRange);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.body.size(), c.status == 206 ? 4u : 256u);
    }
    auto const unchanged = RawClient::get(port, "/resources/clip.m4a", "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(unchanged.status, 304u);
    EXPECT_EQ(unchanged.body, "");
    EXPECT_EQ(unchanged.header("ETag"), etag);
    EXPECT_EQ(RawClient::get(port, "/resources/clip.m4a", "If-Modified-Since: " + lastModified + "\r\n").status, 304u);
    EXPECT_EQ(RawClient::get(port, "/resources/clip.m4a", "If-None-Match: \"other\"\r\n").status, 200u);
    EXPECT_EQ(RawClient::get(port, "/resources/clip.m4a/").status, 404u);
}

// Anyone on the network can send refused requests as fast as it likes: one line a second for
// each reason, with the number held back, and the request's bytes escaped; the count once a
// minute and at the end.
TEST_F(RenderServerTest, RefusalsAreLoggedAtMostOncePerSecondPerReasonAndEscaped)
{
    startServer();
    for (int i = 0; i < 30; ++i) {
        RawClient client(port);
        client.write("GET /x\xff\xfe%0a HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(client.readResponse().status, 403u);
    }
    EXPECT_EQ(RawClient::get(port, "/resources/../secret.txt").status, 403u); // another reason: its own line
    ASSERT_EQ(logged().size(), 2u);
    EXPECT_EQ(logged()[0], "web: refused GET /x\\xff\\xfe%0a (403)");

    onMain([this] {
        clock.advance(1.0);
        return 0;
    });
    RawClient client(port);
    client.write("GET / HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n");
    client.readResponse();
    auto const lines = logged();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("and 29 more refused for the same reason"), std::string::npos) << lines[2];

    // While they go on, each reason's whole count once a minute; a reason whose every refusal
    // had its own line gets none.
    std::string const hostCount = "403 This server answers only to its own address.";
    onMain([this] {
        clock.advance(58.9);
        return 0;
    });
    EXPECT_EQ(logged().size(), 3u);
    onMain([this] {
        clock.advance(0.1);
        return 0;
    });
    ASSERT_EQ(logged().size(), 4u);
    EXPECT_EQ(logged()[3], "web: 31 requests refused in the last minute: " + hostCount);

    // A minute without refusals logs nothing; what was counted since the last line is logged
    // when the server stops.
    onMain([this] {
        clock.advance(120.0);
        return 0;
    });
    EXPECT_EQ(logged().size(), 4u);
    for (int i = 0; i < 5; ++i) {
        RawClient guess(port);
        guess.write("GET / HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n");
        guess.readResponse();
    }
    onMain([this] {
        server->stop();
        return 0;
    });
    ASSERT_EQ(logged().size(), 6u);
    EXPECT_EQ(logged()[5], "web: 5 requests refused since the last count: " + hostCount);
}

// A host on the network holding connections until the process has no descriptor left: with none
// idle to let go, the listener turns away the connection waiting longest (on a descriptor kept in
// reserve) and rests instead of failing as fast as the processor allows; once descriptors come
// back, a new request is answered.
//
// While the descriptors are taken, neither thread may meet a type the undefined-behaviour
// sanitizer has not checked before (its check opens a pipe): so no onMain() and no assertion
// until they are given back.
TEST_F(RenderServerTest, OutOfDescriptorsTheListenerRestsAndAnswersOnceTheyComeBack)
{
    startServer();
    std::vector<std::unique_ptr<LateClient>> waiting;
    for (int i = 0; i < 3; ++i)
        waiting.push_back(std::make_unique<LateClient>());
    std::atomic<int> roundTrips { 0 };
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto waitUntil = [&](auto condition) {
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return condition();
    };
    auto attempts = [this] { return server->acceptAttempts(); };
    bool connected = true, failed = false, retried = false;
    std::uint64_t firstFailure = 0, afterTurns = 0;
    {
        DescriptorSqueeze squeeze;
        for (auto const& client : waiting)
            connected = client->connect(port) && connected;
        failed = waitUntil([&] { return attempts() > 0; });
        firstFailure = attempts();
        // Turns of the app's thread: a listener that kept trying would try at least once in each.
        for (int i = 0; i < 200; ++i) {
            boost::asio::post(io, [&roundTrips] { ++roundTrips; });
            waitUntil([&] { return roundTrips == i + 1; });
        }
        afterTurns = attempts();
        // After its rest it tries once more (and fails: the descriptors are still taken).
        retried = waitUntil([&] { return attempts() > afterTurns; });
    }
    ASSERT_TRUE(connected);
    ASSERT_TRUE(failed);
    EXPECT_EQ(roundTrips, 200);
    EXPECT_LT(afterTurns - firstFailure, 20u) << "the listener kept trying";
    EXPECT_TRUE(retried);
    EXPECT_TRUE(waiting[0]->closedByServer());

    RawClient fresh(port);
    fresh.write("GET /main.js HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n");
    auto const response = fresh.readResponse();
    EXPECT_EQ(response.status, 200u);
    EXPECT_EQ(response.body, "export {};");
    ASSERT_FALSE(logged().empty());
    EXPECT_EQ(logged()[0], "web: out of file descriptors; new connections wait until some are free");
}

// One address holding idle connections open loses the oldest beyond its share; its newest are
// served as before.
TEST_F(RenderServerTest, OneAddressHoldsAtMostItsShareOfIdleConnections)
{
    startServer();
    std::size_t const held = idleConnectionsPerPeer + 8;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (std::size_t i = 0; i < held; ++i)
        clients.push_back(std::make_unique<RawClient>(port));
    ASSERT_TRUE(eventually([&] { return server->acceptAttempts() == held; }));
    EXPECT_EQ(onMain([this] { return server->connectionCount(); }), idleConnectionsPerPeer);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_TRUE(clients[i]->closedByServer()) << i;
    clients.back()->write("GET /main.js HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
    EXPECT_EQ(clients.back()->readResponse().status, 200u);
}

TEST_F(RenderServerTest, KeepsConnectionsAliveBetweenRequests)
{
    startServer();
    RawClient client(port);
    for (int i = 0; i < 3; ++i) {
        client.write("GET /main.js HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
        auto const response = client.readResponse();
        EXPECT_EQ(response.status, 200u);
        EXPECT_EQ(response.body, "export {};");
    }
}

TEST_F(RenderServerTest, RefusesPathsOutsideBothRoots)
{
    startServer();
    for (char const* target : { "/../secret.txt", "/resources/../secret.txt", "/%2e%2e/secret.txt",
             "/resources/%2e%2e/secret.txt", "/resources/www/%2E%2E/%2e%2e/secret.txt", "/resources/leak.txt",
             "/resources/up/secret.txt", "/..%2fsecret.txt", "/resources/www%2f..%2f..%2fsecret.txt" }) {
        SCOPED_TRACE(target);
        auto const response = RawClient::get(port, target);
        EXPECT_TRUE(response.status == 403 || response.status == 400) << response.status;
        EXPECT_EQ(response.body.find("the secret"), std::string::npos);
    }
}

TEST_F(RenderServerTest, RefusesForeignHostsAndOriginsOnLoopback)
{
    startServer();
    // A site that rebinds its name to 127.0.0.1 sends its own name as Host.
    RawClient client(port);
    client.write("GET / HTTP/1.1\r\nHost: evil.example:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(client.readResponse().status, 403u);

    for (std::string const& foreign : { std::string("http://evil.example"), std::string("null"), std::string() }) {
        SCOPED_TRACE(foreign);
        RawClient page(port);
        auto const response = page.upgrade(host(), foreign);
        EXPECT_EQ(response.status, 403u);
    }
    RawClient rebind(port);
    EXPECT_EQ(
        rebind.upgrade("evil.example:" + std::to_string(port), "http://evil.example:" + std::to_string(port)).status,
        403u);
    EXPECT_EQ(onMain([this] { return hub->subscriberCount(); }), 0u);
}

TEST_F(RenderServerTest, BeyondLoopbackEveryRequestNeedsTheTokenAndItIsNeverLogged)
{
    startServer("0.0.0.0");
    ASSERT_TRUE(server->tokenRequired());
    std::string const address = server->pageAddress();
    auto const at = address.find("?token=");
    ASSERT_NE(at, std::string::npos) << address;
    std::string const token = address.substr(at + 7);
    EXPECT_EQ(token.size(), 32u);

    for (char const* target : { "/", "/main.js", "/resources/www/summer.html", "/resources/clip.m4a", "/missing",
             "/?token=0123456789abcdef0123456789abcdef" }) {
        SCOPED_TRACE(target);
        auto const response = RawClient::get(port, target);
        EXPECT_EQ(response.status, 401u);
        EXPECT_EQ(response.body.find("summer"), std::string::npos);
    }
    {
        RawClient page(port);
        EXPECT_EQ(page.upgrade(host(), origin()).status, 401u);
    }

    // The printed address: redirected to the same page without the token, which stays in a cookie.
    auto const first = RawClient::get(port, "/?token=" + token);
    EXPECT_EQ(first.status, 303u);
    EXPECT_EQ(first.header("Location"), "/");
    std::string const cookie = first.header("Set-Cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    std::string const cookieHeader = "Cookie: " + cookie.substr(0, cookie.find(';')) + "\r\n";
    EXPECT_EQ(RawClient::get(port, "/", cookieHeader).status, 200u);
    EXPECT_EQ(RawClient::get(port, "/resources/www/summer.html", cookieHeader).body, "<p>summer</p>");
    auto page = openPage(cookieHeader);
    EXPECT_EQ(onMain([this] { return hub->subscriberCount(); }), 1u);

    for (auto const& line : logged())
        EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST_F(RenderServerTest, PagesGetASnapshotThenEveryCommitAndTheirOwnReplies)
{
    startServer();
    auto first = openPage();
    auto second = openPage();
    EXPECT_EQ(onMain([this] { return hub->subscriberCount(); }), 2u);

    onMain([this] {
        app->setNotice("No audio output");
        return 0;
    });
    for (auto* page : { first.get(), second.get() }) {
        auto const commit = page->readText();
        ASSERT_TRUE(commit);
        auto const message = json::parse(*commit);
        EXPECT_EQ(message["type"], "commit");
        EXPECT_EQ(message["app"]["notice"], "No audio output");
    }

    // A bad message is answered to its sender only; a ping too.
    first->sendText(R"({"type":"tap","view":99999,"seq":4})");
    auto const error = json::parse(first->readText().value());
    EXPECT_EQ(error["type"], "error");
    EXPECT_EQ(error["code"], "unknownView");
    EXPECT_EQ(error["seq"], 4);
    first->sendText("not json");
    EXPECT_EQ(json::parse(first->readText().value())["code"], "badJson");
    first->sendText(std::string(5000, ' '));
    EXPECT_EQ(json::parse(first->readText().value())["code"], "tooLarge");
    first->sendText(R"({"type":"ping","id":7})");
    auto const pong = json::parse(first->readText().value());
    EXPECT_EQ(pong["type"], "pong");
    EXPECT_EQ(pong["id"], 7);

    second->sendText(R"({"type":"ping","id":8})");
    EXPECT_EQ(json::parse(second->readText().value())["id"], 8); // nothing of the first page's queued before
}

TEST_F(RenderServerTest, AMessageBeyondTheFrameLimitEndsThatConnectionOnly)
{
    startServer();
    auto greedy = openPage();
    auto other = openPage();
    greedy->sendText(std::string(100 * 1024, 'x'));
    EXPECT_TRUE(greedy->closedByServer());
    other->sendText(R"({"type":"ping","id":1})");
    EXPECT_EQ(json::parse(other->readText().value())["type"], "pong");
    EXPECT_EQ(onMain([this] { return hub->subscriberCount(); }), 1u);
}

TEST_F(RenderServerTest, APageThatLeavesMidDragEndsItsDragWhileOthersStay)
{
    startServer();
    int const slider = onMain([this] {
        auto view = std::make_shared<ui::Slider>();
        view->setFrame({ 20, 20, 200, 30 });
        app->window()->addSubview(view);
        return view->id();
    });
    auto dragging = openPage();
    auto watching = openPage();
    dragging->sendText(R"({"type":"trackingBegan","view":)" + std::to_string(slider) + "}");
    dragging->sendText(R"({"type":"ping","id":1})"); // answered once the drag has been handled
    EXPECT_EQ(json::parse(dragging->readText().value())["type"], "pong");
    EXPECT_EQ(onMain([this] { return loop.mode(); }), platform::RunLoopMode::Tracking);

    dragging.reset(); // the tab closes without ending its drag
    // The server notices the close on its own thread: ask until the page count drops.
    for (int i = 0; i < 10000 && onMain([this] { return hub->subscriberCount(); }) != 1u; ++i) { }
    EXPECT_EQ(onMain([this] { return hub->subscriberCount(); }), 1u);
    EXPECT_EQ(onMain([this] { return loop.mode(); }), platform::RunLoopMode::Default);
}

// Forty pages stop reading while the app commits half a megabyte a turn. Every commit is one
// buffer shared by all queues; once all queues together pass the outbound budget the page
// furthest behind is closed, and the memory comes back when they are gone. A page that keeps
// reading is never the one closed.
TEST_F(RenderServerTest, PagesThatStopReadingCannotTakeTheAppsMemory)
{
    startServer();
    constexpr int stalledCount = 40;
    constexpr std::size_t commitBytes = 512 * 1024;
    std::vector<std::unique_ptr<RawClient>> stalled;
    for (int i = 0; i < stalledCount; ++i)
        stalled.push_back(openPage());
    auto reader = openPage();
    std::size_t const before = onMain([] { return nimbrel::testing::processMemory(); });

    std::size_t peakQueued = 0, peakMemory = 0;
    int commits = 0;
    for (; commits < 200 && onMain([this] { return server->pageCount(); }) > 1; ++commits) {
        onMain([this, commits] {
            app->setNotice(std::to_string(commits) + std::string(commitBytes, 'n'));
            return 0;
        });
        auto const [queued, memory]
            = onMain([this] { return std::pair(server->outboundBytes(), nimbrel::testing::processMemory()); });
        peakQueued = std::max(peakQueued, queued);
        peakMemory = std::max(peakMemory, memory);
        auto const text = reader->readText();
        ASSERT_TRUE(text) << "the page that reads was closed after " << commits << " commits";
        EXPECT_NE(text->find("\"notice\":\"" + std::to_string(commits) + "n"), std::string::npos); // this commit
    }
    EXPECT_LT(commits, 200) << "the stalled pages were never closed";
    EXPECT_LE(peakQueued, totalOutboundLimit);
    // The budget plus what is in flight in one turn (a commit, its JSON, the sockets' buffers).
    EXPECT_LT(peakMemory - before, totalOutboundLimit + 32 * 1024 * 1024)
        << "peak " << (peakMemory - before) / (1024 * 1024) << " MiB over the start";

    stalled.clear();
    onMain([this] {
        app->setNotice({});
        return 0;
    });
    static_cast<void>(reader->readText()); // only takes the commit off the socket
    for (int i = 0; i < 10000 && onMain([this] { return server->outboundBytes(); }) > 0; ++i) { }
    std::size_t const after = onMain([] { return nimbrel::testing::processMemory(); });
    EXPECT_EQ(onMain([this] { return server->outboundBytes(); }), 0u);
    EXPECT_LT(after, before + 8 * 1024 * 1024) << "before " << before << ", after " << after;
    RecordProperty("peakQueuedBytes", std::to_string(peakQueued));
    RecordProperty("peakMemoryOverStartBytes", std::to_string(peakMemory - before));
    RecordProperty("commitsUntilAllStalledClosed", std::to_string(commits));
}

}
}
