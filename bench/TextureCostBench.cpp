// What an endless bed costs against the loop it replaces, side by side in one run: the CPU of
// decoding heavy.m4a alone at real time with FFmpeg, of playing it as the loop player did (the
// mixer and the null output's paced thread included), and of playing it as a texture voice (two
// read heads, interpolation, cross-fades, drops drawn live). Goals: the texture voice at most
// twice the decoding alone, and the process's private (anonymous) memory at most 32 MB.
//
//   bench_texture_cost [seconds per phase]   (default 30; the bank's heavy.m4a from the build)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "BenchGoals.h"
#include "ProcessCpu.h"
#include "engine/Recordings.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/LoopingStream.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

using namespace nimbrel;
using namespace nimbrel::platform;

namespace {

// Runs `tick` every 100 ms for `seconds` of wall time; returns the CPU used as % of one core.
double paced(double seconds, std::function<void()> const& tick)
{
    double const before = nimbrel::bench::processCpuSeconds();
    auto const start = std::chrono::steady_clock::now();
    auto next = start;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        tick();
        next += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(next);
    }
    double const elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 100.0 * (nimbrel::bench::processCpuSeconds() - before) / elapsed;
}

double playFor(double seconds, std::filesystem::path const& file, std::optional<TextureRecipe> const& texture)
{
    SteadyClock clock;
    RunLoop loop(clock);
    AudioSystem system(loop, AudioOutputChoice::null());
    system.seedTextures(1);
    auto player = AudioPlayer::create(system, file, texture);
    player.setNumberOfLoops(-1);
    player.setVolume(0.9f);
    player.play();
    return paced(seconds, [&loop] { loop.runTurn(); });
}

double privateMegabytes()
{
    double kilobytes = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "RssAnon:", 8) == 0)
                kilobytes = std::atof(line + 8);
        std::fclose(status);
    }
    return kilobytes / 1024.0;
}

}

int main(int argc, char** argv)
{
    double const seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    std::filesystem::path const file = std::filesystem::path(NIMBREL_BENCH_RESOURCE_DIR) / "heavy.m4a";
    auto decoder = Decoder::open(file);
    if (!decoder) {
        std::fprintf(stderr, "bench_texture_cost: %s (build the sound bank first)\n", decoder.error().c_str());
        return 1;
    }
    LoopingStream stream(std::move(decoder.value()));
    std::vector<float> block(4800 * 2);
    double const decoding = paced(seconds, [&] {
        for (std::size_t done = 0; done < 4800;) {
            if (stream.remainingInPass() == 0)
                stream.beginNextPass(true);
            done += stream.read(block.data(), 4800 - done);
        }
    });
    double const looping = playFor(seconds, file, std::nullopt);
    double const texture = playFor(seconds, file, textures::forFile("heavy.m4a"));
    double const memory = privateMegabytes();
    std::printf("heavy.m4a, %.0f s each: decoding alone %.3f%%, loop player %.3f%% (%.2fx), texture voice %.3f%% "
                "(%.2fx) of one core; private memory %.1f MB\n",
        seconds, decoding, looping, looping / decoding, texture, texture / decoding, memory);
    using nimbrel::bench::Bound;
    bool const cpuMet = nimbrel::bench::reportGoal(
        "texture voice CPU against decoding alone", texture / decoding, Bound::AtMost, 2.0, "x");
    bool const memoryMet = nimbrel::bench::reportGoal("private memory", memory, Bound::AtMost, 32.0, "MB");
    return cpuMet && memoryMet ? 0 : 1;
}
