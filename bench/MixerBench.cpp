// Decoding and mixing cost of the storm engine's heaviest load: twelve endless beds and a thunder
// clap that starts again whenever it ends, rendered on the calling thread (the manual output), so
// the time measured is all the decode and mix work for one second of audio.
//
// Counters (on CPU time): realtime_factor = seconds of audio rendered per second of CPU;
// cpu_per_audio_second = CPU seconds per second of audio, i.e. the share of one core that playing
// this load in real time takes (1m = 0.1 %).
//
// Goals (CPU per second of audio): six beds, a light storm, at most 10 ms (1 % of a core, the
// app's playback budget); twelve beds and the clap, the heaviest storm, at most 20 ms. Measured
// on the two-core development machine: 4.6 and 10.4 ms.
#include <benchmark/benchmark.h>

#include "BenchGoals.h"
#include "BenchRecordings.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/OfflineRenderer.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

using namespace nimbrel::platform;

namespace {

void renderLoad(benchmark::State& state, int beds, bool withClap)
{
    auto const recordings = nimbrel::bench::benchRecordings();
    ManualClock clock;
    RunLoop loop(clock);
    AudioSystem system(loop, AudioOutputChoice::manual());
    std::vector<AudioPlayer> players;
    for (int i = 0; i < beds; ++i) {
        auto player
            = AudioPlayer::create(system, recordings.beds[static_cast<std::size_t>(i) % recordings.beds.size()]);
        player.setNumberOfLoops(-1);
        player.setVolume(0.3f);
        player.setPan(static_cast<float>(i % 5) * 0.4f - 0.8f);
        player.play();
        players.push_back(player);
    }
    AudioPlayer clap = AudioPlayer::create(system, recordings.clap);
    auto clapTimer = loop.scheduleTimer(1.0, true, [&](Timer&) {
        if (withClap && !clap.isPlaying())
            clap.play();
    });
    OfflineRenderer renderer(system, clock);
    renderer.renderToBuffer(1.0); // open the decoders and fill the rings first

    double audioSeconds = 0;
    for (auto _ : state) {
        auto samples = renderer.renderToBuffer(1.0);
        benchmark::DoNotOptimize(samples.data());
        audioSeconds += 1.0;
    }
    clapTimer->invalidate();
    state.counters["realtime_factor"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["cpu_per_audio_second"]
        = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(audioSeconds * AudioSystem::sampleRate));
}

void BM_TwelveLoopsAndAClap(benchmark::State& state)
{
    renderLoad(state, 12, true);
}
void BM_SixLoops(benchmark::State& state)
{
    renderLoad(state, 6, false);
}

}

BENCHMARK(BM_TwelveLoopsAndAClap)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_SixLoops)->Unit(benchmark::kMillisecond)->MinTime(5.0);

int main(int argc, char** argv)
{
    using nimbrel::bench::Bound;
    return nimbrel::bench::runBenchmarksWithGoals(argc, argv,
        {
            { "BM_SixLoops", "cpu_per_audio_second", Bound::AtMost, 10, "ms CPU per s of audio", 1000 },
            { "BM_TwelveLoopsAndAClap", "cpu_per_audio_second", Bound::AtMost, 20, "ms CPU per s of audio", 1000 },
        });
}
