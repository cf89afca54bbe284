// bench_inbound_flood: the app's memory while a page floods it with a million moves of the rain
// volume slider, as fast as the socket takes them. Goal: within 10 MB of the app at rest, and
// still answering.

#include "BenchGoals.h"
#include "app/NimbrelProcess.h"
#include "app/PageSession.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace nimbrel;
using namespace nimbrel::testing;

namespace {

constexpr int kMoves = 1'000'000;

double residentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0.0;
}

}

int main()
{
    char folder[] = "/tmp/nimbrel-flood-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    // Past the first start, so the main screen with its volume panel is shown.
    std::ofstream(std::string(folder) + "/settings.json") << R"({"firstRun": true})";
    auto const port = freeLoopbackPort();
    Nimbrel nimbrel(
        { "run", "--data-dir", folder, "--port", std::to_string(port), "--audio-out", "null", "--no-mpris" });
    if (!nimbrel.waitForOutput("is running")) {
        std::fprintf(stderr, "bench_inbound_flood: the app did not start:\n%s\n", nimbrel.output().c_str());
        return 1;
    }
    PageSession page(port);
    int slider = 0;
    if (auto const problem = openRainVolume(page, slider); !problem.empty()) {
        std::fprintf(stderr, "bench_inbound_flood: %s\n", problem.c_str());
        return 1;
    }
    page.ping();
    double const idle = residentMegabytes(nimbrel.pid());
    double peak = idle;
    // The page reads what the app sends back (a ping every thousand moves reads up to its pong),
    // as a browser does: a page that stops reading is let go by the app's outbound budget, which
    // is another benchmark's matter (bench_stalled_pages).
    bool answered = true;
    for (int move = 0; move < kMoves && answered; ++move) {
        page.moveSlider(slider, 1 + move % 100);
        if (move % 1'000 == 999)
            answered = page.ping();
        if (move % 10'000 == 9'999)
            peak = std::max(peak, residentMegabytes(nimbrel.pid()));
    }
    answered = answered && page.ping();
    peak = std::max(peak, residentMegabytes(nimbrel.pid()));
    std::printf("bench_inbound_flood: %d slider moves; resident %.1f MB at rest, %.1f MB at most; %s afterwards\n",
        kMoves, idle, peak, answered ? "answered" : "NOT answering");
    bool const met
        = bench::reportGoal("memory over rest during the flood", peak - idle, bench::Bound::AtMost, 10.0, "MB")
        && answered;
    std::filesystem::remove_all(folder);
    return met ? 0 : 1;
}
