// A process playing six endless beds through the null output in real time, the way the app plays
// a storm with no sound device: the decode worker and the paced output thread run as in the app.
// Prints the CPU it used per second of audio and its peak resident memory against the app's
// goals for playing in the background: under 1 % of one core and under 48 MB resident (measured
// 0.81 % and 44.4 MB; about 30 MB of that is FFmpeg and its libraries mapped in).
//
//   bench_null_playback [seconds]   (default 60)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <thread>

#include "BenchGoals.h"
#include "BenchRecordings.h"
#include "ProcessCpu.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

using namespace nimbrel::platform;

int main(int argc, char** argv)
{
    double const seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    auto const recordings = nimbrel::bench::benchRecordings();

    SteadyClock clock;
    RunLoop loop(clock);
    AudioSystem system(loop, AudioOutputChoice::null());
    std::vector<AudioPlayer> players;
    for (std::size_t i = 0; i < 6; ++i) {
        auto player = AudioPlayer::create(system, recordings.beds[i % recordings.beds.size()]);
        player.setNumberOfLoops(-1);
        player.setVolume(0.4f);
        player.play();
        players.push_back(player);
    }
    double const cpuBefore = nimbrel::bench::processCpuSeconds();
    auto const start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        loop.runTurn();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    double const cpu = nimbrel::bench::processCpuSeconds() - cpuBefore;
    double const elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("6 looping players, null output, %.1f s: CPU %.3f s = %.3f%% of one core; peak RSS %.1f MB\n", elapsed,
        cpu, 100.0 * cpu / elapsed, static_cast<double>(usage.ru_maxrss) / 1024.0);
    // Where the resident memory is: anonymous (heap, stacks) against mapped library code.
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "Rss", 3) == 0 || std::strncmp(line, "VmHWM", 5) == 0)
                std::fputs(line, stdout);
        std::fclose(status);
    }
    using nimbrel::bench::Bound;
    bool const cpuMet
        = nimbrel::bench::reportGoal("null playback CPU", 100.0 * cpu / elapsed, Bound::AtMost, 1.0, "% of one core");
    bool const memoryMet = nimbrel::bench::reportGoal(
        "null playback peak RSS", static_cast<double>(usage.ru_maxrss) / 1024.0, Bound::AtMost, 48.0, "MB");
    return cpuMet && memoryMet ? 0 : 1;
}
