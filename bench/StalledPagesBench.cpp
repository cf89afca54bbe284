// Forty pages connect and stop reading while the app commits half a megabyte a turn; one more
// page keeps reading. Prints the app's resident memory before, at its peak and after the stalled
// pages are gone, and how many commits it took until every stalled page had been closed. Goals:
// the stalled pages cost at most 64 MiB over the start at the peak (the outbound budget is 32
// MiB) and at most 8 MiB once they are gone, and every one is closed within 200 commits.
//
//   bench_stalled_pages [pages] [commit KiB]   (default 40, 512)
#include <utility> // before any Asio header (Boost 1.74 with g++ 12 in C++20 mode)

#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../tests/platform/web/RawClient.h"
#include "BenchGoals.h"
#include "platform/log/Log.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainLoopDriver.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiHub.h"
#include "platform/web/RenderServer.h"

using namespace nimbrel;

namespace {

std::size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

double mib(std::size_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

}

int main(int argc, char** argv)
{
    int const pages = argc > 1 ? std::atoi(argv[1]) : 40;
    std::size_t const commitBytes = (argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 512) * 1024;
    platform::setLogSink([](std::string_view, void*) {}, nullptr);

    auto const base = std::filesystem::temp_directory_path() / ("nimbrel-stalled-" + std::to_string(::getpid()));
    std::filesystem::create_directories(base / "web");
    std::ofstream(base / "web" / "index.html") << "<!doctype html>";

    boost::asio::io_context io;
    platform::ManualClock clock;
    platform::RunLoop loop { clock };
    ui::Application app(loop, base);
    ui::UiHub hub(app);
    platform::MainLoopDriver driver(io, loop);
    web::ServerOptions options;
    options.port = 0;
    options.assetRoot = base / "web";
    options.resourceRoot = base;
    web::RenderServer server(io, hub, loop, options);
    if (auto const started = server.start(); !started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 1;
    }
    std::thread thread([&io] { io.run(); });
    auto onMain = [&loop](auto work) {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        loop.post([&task] { task(); });
        return result.get();
    };
    std::string const host = "127.0.0.1:" + std::to_string(server.port());
    auto open = [&] {
        auto page = std::make_unique<web::testing::RawClient>(server.port());
        page->upgrade(host, "http://" + host);
        static_cast<void>(page->readText()); // only takes the commit off the socket
        return page;
    };

    std::vector<std::unique_ptr<web::testing::RawClient>> stalled;
    for (int i = 0; i < pages; ++i)
        stalled.push_back(open());
    auto reader = open();
    std::size_t const before = onMain([] { return residentBytes(); });
    std::size_t peak = before, peakQueued = 0;
    int commits = 0;
    for (; commits < 1000 && onMain([&] { return server.pageCount(); }) > 1; ++commits) {
        onMain([&, commits] {
            app.setNotice(std::to_string(commits) + std::string(commitBytes, 'n'));
            return 0;
        });
        auto const [queued, resident] = onMain([&] { return std::pair(server.outboundBytes(), residentBytes()); });
        peak = std::max(peak, resident);
        peakQueued = std::max(peakQueued, queued);
        static_cast<void>(reader->readText()); // only takes the commit off the socket
    }
    stalled.clear();
    onMain([&] {
        app.setNotice({});
        return 0;
    });
    static_cast<void>(reader->readText()); // only takes the commit off the socket
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::size_t const after = onMain([] { return residentBytes(); });
    std::printf("%d stalled pages, %zu KiB commits: RSS %.1f MiB before, %.1f MiB peak, %.1f MiB after they went; "
                "peak queued %.1f MiB; all stalled pages closed after %d commits\n",
        pages, commitBytes / 1024, mib(before), mib(peak), mib(after), mib(peakQueued), commits);
    reader.reset();
    io.stop();
    thread.join();
    std::filesystem::remove_all(base);
    using nimbrel::bench::Bound;
    bool met = nimbrel::bench::reportGoal(
        "stalled pages, RSS peak over the start", mib(peak - before), Bound::AtMost, 64, "MiB");
    met = nimbrel::bench::reportGoal("stalled pages, RSS after they went over the start",
              mib(after > before ? after - before : 0), Bound::AtMost, 8, "MiB")
        && met;
    met = nimbrel::bench::reportGoal(
              "commits until every stalled page was closed", commits, Bound::AtMost, 200, "commits")
        && met;
    return met ? 0 : 1;
}
