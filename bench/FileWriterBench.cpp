// Throughput of AudioFileWriter: 3 minutes of stereo noise pushed in the renderer's 10 ms blocks
// and written as a file, timed on the wall clock (the encoders run on the writer's own threads, so
// the wall time is what a render waits for). Three minutes span three of the m4a writer's chunks,
// so both of its encoders work. The noise is about as hard to encode as heavy rain.
//
// Counter: realtime_factor = seconds of audio written per second of wall time.
//
// Goals: .flac and .wav at least 480x real time (an eight-hour render written in a minute);
// .m4a at least 120x (eight hours in four minutes). The m4a figure is the FFmpeg AAC encoder's
// limit on two cores (measured 168x; flac 584x, wav 4250x): the one-minute goal for an
// eight-hour .m4a is not met, and this goal guards what there is against a regression.
#include <benchmark/benchmark.h>

#include "BenchGoals.h"

#include <cstdint>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "platform/audio/AudioFileWriter.h"
#include "platform/audio/AudioSystem.h"

using namespace nimbrel::platform;

namespace {

constexpr std::size_t seconds = 180;
constexpr std::size_t blockFrames = 480;

std::vector<float> noise(std::size_t frames)
{
    std::vector<float> samples(frames * 2);
    std::uint32_t state = 12345;
    for (auto& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.6f;
    }
    return samples;
}

void writeFile(benchmark::State& state, char const* extension)
{
    auto const samples = noise(seconds * AudioSystem::sampleRate);
    auto const path
        = std::filesystem::temp_directory_path() / ("nimbrel-bench-" + std::to_string(::getpid()) + extension);
    for (auto _ : state) {
        auto writer = AudioFileWriter::create(path);
        if (!writer) {
            state.SkipWithError(writer.error().c_str());
            return;
        }
        for (std::size_t frame = 0; frame < samples.size() / 2; frame += blockFrames)
            if (!writer.value()->write(samples.data() + frame * 2, blockFrames)) {
                state.SkipWithError("write failed");
                return;
            }
        if (auto status = writer.value()->finish(); !status) {
            state.SkipWithError(status.error().c_str());
            return;
        }
    }
    std::filesystem::remove(path);
    state.counters["realtime_factor"]
        = benchmark::Counter(static_cast<double>(seconds * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_WriteM4a(benchmark::State& state)
{
    writeFile(state, ".m4a");
}
void BM_WriteFlac(benchmark::State& state)
{
    writeFile(state, ".flac");
}
void BM_WriteWav(benchmark::State& state)
{
    writeFile(state, ".wav");
}

}

BENCHMARK(BM_WriteM4a)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteFlac)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteWav)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    using nimbrel::bench::Bound;
    return nimbrel::bench::runBenchmarksWithGoals(argc, argv,
        {
            { "BM_WriteM4a", "realtime_factor", Bound::AtLeast, 120, "x real time" },
            { "BM_WriteFlac", "realtime_factor", Bound::AtLeast, 480, "x real time" },
            { "BM_WriteWav", "realtime_factor", Bound::AtLeast, 480, "x real time" },
        });
}
