// How alike the claps of a long storm are: the storm engine runs a preset storm on the manual
// clock for hours (the beds and elements stopped, so only the thunder schedule plays), and every
// clap it sounds is rendered again on its own through the clap stream and measured by its fine
// pattern (tools/soundbank/analysis/ClapSimilarity.h). Optionally writes the first claps as WAV
// files, for a look at their spectrograms.
//
//   nimbrel-clap-variety [--resources DIR] [--storm 3] [--hours 8] [--seed 1] [--wav-dir DIR --wavs 6]

#include "engine/StormEngine.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClapStream.h"
#include "platform/random/Random.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/store/SettingsStore.h"
#include "tools/soundbank/analysis/ClapSimilarity.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace nimbrel;

namespace {

// A 32-bit float WAV: what every spectrogram tool reads.
bool writeWav(fs::path const& path, std::vector<float> const& interleaved)
{
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<char const*>(&v), 4); };
    auto put16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<char const*>(&v), 2); };
    auto const bytes = static_cast<std::uint32_t>(interleaved.size() * sizeof(float));
    out.write("RIFF", 4);
    put32(36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(3); // IEEE float
    put16(2);
    put32(48000);
    put32(48000 * 8);
    put16(8);
    put16(32);
    out.write("data", 4);
    put32(bytes);
    out.write(reinterpret_cast<char const*>(interleaved.data()), bytes);
    return static_cast<bool>(out);
}

}

int main(int argc, char** argv)
{
    CLI::App app { "How alike the claps of a long storm are" };
    std::string resources = NIMBREL_RESOURCE_DIR;
    int storm = 3;
    double hours = 8.0;
    std::uint64_t seed = 1;
    std::string wavDir;
    int wavs = 6;
    app.add_option("--resources", resources, "the directory holding the clap recordings");
    app.add_option("--storm", storm, "preset storm kind (1 Summer, 2 Spring, 3 Heavy)")->check(CLI::Range(1, 3));
    app.add_option("--hours", hours, "how long the storm runs")->check(CLI::Range(0.0, 100.0));
    app.add_option("--seed", seed, "the storm's random seed");
    app.add_option("--wav-dir", wavDir, "write the first claps here as WAV files");
    app.add_option("--wavs", wavs, "how many claps to write")->check(CLI::Range(0, 1000));
    try {
        app.parse(argc, argv);
    } catch (CLI::ParseError const& error) {
        // As every build tool: help is exit 0, a misuse exit 2.
        app.exit(error);
        return error.get_exit_code() == 0 ? 0 : 2;
    }

    platform::ManualClock clock;
    platform::RunLoop loop(clock);
    platform::AudioSystem system(loop, platform::AudioOutputChoice::manual());
    platform::SettingsStore store;
    auto random = platform::makeSeededRandom(seed);
    StormEngine engine(StormEngine::Environment {
        .loop = loop,
        .store = store,
        .random = *random,
        .makePlayer = [&system](fs::path const& path) { return platform::AudioPlayer::create(system, path); },
        .resourcePath = resources,
    });
    engine.loadSoundBank();
    engine.playPresetStorm(storm);
    for (std::size_t slot = 0; slot < playerSlotCount; ++slot)
        if (static_cast<PlayerSlot>(slot) != PlayerSlot::thunderPlayer)
            engine.bank()[static_cast<PlayerSlot>(slot)].stop();

    std::vector<std::shared_ptr<platform::ClapBuild const>> claps;
    auto const listening = engine.thunder().clapStarted().add([&](ThunderScheduler::Clap const&) {
        if (auto build = engine.bank()[PlayerSlot::thunderPlayer].clapBuild())
            claps.push_back(std::move(build));
    });
    // A minute at a time, mixed (only the claps sound), so that finished claps are let go.
    for (double t = 0.0; t < hours * 3600.0; t += 60.0) {
        clock.advance(60.0);
        system.renderUntil(clock.now(), nullptr, 0);
    }

    bool readable = true;
    auto const tell = [&readable](fs::path const& file, std::string const& reason) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), reason.c_str());
        readable = false;
    };
    std::vector<soundbank::ClapPattern> patterns;
    for (std::size_t i = 0; i < claps.size(); ++i) {
        bool const keep = !wavDir.empty() && static_cast<int>(i) < wavs;
        auto rendered = platform::renderClap(claps[i], keep ? claps[i]->frames : 220000, tell);
        if (!rendered) {
            std::fprintf(stderr, "clap %zu: %s\n", i, rendered.error().c_str());
            return 1;
        }
        if (keep && !writeWav(fs::path(wavDir) / ("clap" + std::to_string(i + 1) + ".wav"), rendered.value())) {
            std::fprintf(stderr, "cannot write %s\n", wavDir.c_str());
            return 1;
        }
        patterns.push_back(soundbank::clapPattern(soundbank::StereoBuffer::fromInterleaved(rendered.value())));
    }
    double largest = 0.0;
    std::size_t first = 0, second = 0;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        for (std::size_t j = i + 1; j < patterns.size(); ++j)
            if (double const r = soundbank::clapSimilarity(patterns[i], patterns[j]); r > largest) {
                largest = r;
                first = i;
                second = j;
            }
    std::printf("%zu claps in %.1f h of storm %d (seed %llu): largest similarity %.3f (claps %zu and %zu, "
                "on recordings %zu and %zu)\n",
        claps.size(), hours, storm, static_cast<unsigned long long>(seed), largest, first + 1, second + 1,
        claps.empty() ? 0 : claps[first]->body, claps.empty() ? 0 : claps[second]->body);
    return readable ? 0 : 1;
}
