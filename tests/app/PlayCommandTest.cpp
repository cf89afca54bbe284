#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>

#include "../platform/audio/DecodeWhole.h"
#include "InProcessCommand.h"
#include "platform/audio/Decoder.h"

namespace nimbrel::testing {
namespace {

namespace fs = std::filesystem;
using nimbrel::test::decodeWhole;

// Runs `nimbrel play ...` in this process.
CommandOutcome play(std::vector<std::string> args)
{
    args.insert(args.begin(), "play");
    return runNimbrel(std::move(args));
}

constexpr std::int64_t k = 4096, n = 8192, fade = 2048;

// Noise laid out as the sound bank lays out a loop, in ALAC (decoded bit-exactly).
fs::path loopRecording()
{
    auto path = scratchPath("loop.m4a");
    if (!fs::exists(path)) {
        std::string const command = "ffmpeg -nostdin -v error -y -f lavfi -i "
                                    "\"anoisesrc=sample_rate=48000:amplitude=0.3:seed=9,pan=stereo|c0=c0|c1=0.7*c0\" "
                                    "-af atrim=end_sample="
            + std::to_string(2 * k + n) + " -c:a alac -movie_timescale 48000 -movflags use_metadata_tags"
            + " -metadata nimbrel_loop_start=" + std::to_string(k)
            + " -metadata nimbrel_loop_length=" + std::to_string(n)
            + " -metadata nimbrel_loop_crossfade=" + std::to_string(fade) + " '" + path.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    return path;
}

// One loop = two passes in the file, the second starting with the crossfade: the seam is in the
// middle and is the same one the app plays.
TEST(PlayCommand, RendersExactlyThePassesOfTheLoop)
{
    auto const output = scratchPath("two-passes.wav");
    auto const outcome = play({ loopRecording().string(), "--loops", "1", "--volume", "0.5", "-o", output.string() });
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    auto const x = decodeWhole(loopRecording());
    auto const y = decodeWhole(output);
    ASSERT_EQ(y.size(), static_cast<std::size_t>(2 * n * 2));
    for (std::int64_t f = 0; f < 2 * n; ++f) {
        std::int64_t const i = f % n;
        for (int c = 0; c < 2; ++c) {
            float expected = x[(k + i) * 2 + c];
            if (f >= n && i < fade) {
                float const w = static_cast<float>((i + 0.5) / fade);
                expected = (1 - w) * x[(k + n + i) * 2 + c] + w * x[(k + i) * 2 + c];
            }
            ASSERT_NEAR(y[f * 2 + c], 0.5f * expected, 1e-6) << "frame " << f;
        }
    }
}

// A clap as the sound bank stores one: a safe peak (0.8; lavfi's sine peaks at 1/8) and a gain tag that lifts it 8 dB
// for playing over the rain at a fraction of full volume.
fs::path liftedClap()
{
    auto path = scratchPath("lifted-clap.m4a");
    if (!fs::exists(path)) {
        std::string const command
            = "ffmpeg -nostdin -v error -y -f lavfi -i "
              "\"sine=frequency=220:sample_rate=48000:duration=1,volume=6.4,pan=stereo|c0=c0|c1=c0\" "
              "-c:a alac -movie_timescale 48000 -movflags use_metadata_tags "
              "-metadata nimbrel_gain_db=8 '"
            + path.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    return path;
}

// Alone at full volume the lift would drive the clap 6 dB into the output limiter and flatten it;
// play caps the volume so the loudest sample stays under the limiter's ceiling, and the clap comes
// out as stored, only scaled.
TEST(PlayCommand, PlaysALiftedClapWithoutTheLimiterActing)
{
    auto const output = scratchPath("lifted-clap.wav");
    auto const outcome = play({ liftedClap().string(), "-o", output.string() });
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    auto const x = decodeWhole(liftedClap());
    auto const y = decodeWhole(output);
    ASSERT_GE(y.size(), x.size());
    float peakX = 0.0f, peakY = 0.0f;
    for (std::size_t i = 0; i < x.size(); ++i) {
        peakX = std::max(peakX, std::fabs(x[i]));
        peakY = std::max(peakY, std::fabs(y[i]));
    }
    EXPECT_LE(peakY, 0.75f);
    EXPECT_GE(peakY, 0.7f); // as loud as it can be without limiting
    float const scale = peakY / peakX;
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], scale * x[i], 1e-4) << "sample " << i;
}

TEST(PlayCommand, BadArgumentsExitWithTwoAndNameTheArgument)
{
    auto const file = loopRecording().string();
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    std::vector<Case> const cases {
        { { file, "--volume", "1.5" }, "--volume" },
        { { file, "--pan", "-2" }, "--pan" },
        { { file, "--loops", "-2" }, "--loops" },
        { { file, "--loops", "-1", "-o", scratchPath("endless.wav").string() }, "--loops" },
        { { file, "-o", scratchPath("out.mp3").string() }, "--output" },
        { {}, "FILE" },
    };
    for (auto const& [args, named] : cases) {
        auto const outcome = play(args);
        EXPECT_EQ(outcome.status, 2) << named;
        EXPECT_NE(outcome.errors.find(named), std::string::npos) << outcome.errors;
    }
}

TEST(PlayCommand, AFileThatCannotBePlayedIsOneLineAndExitOne)
{
    std::ofstream(scratchPath("words.m4a")) << "no sound here\n";
    for (auto const& path : { scratchPath("words.m4a"), scratchPath("missing.wav") }) {
        auto const outcome = play({ path.string(), "-o", scratchPath("never.wav").string() });
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
        EXPECT_NE(outcome.errors.find(path.string()), std::string::npos) << outcome.errors;
        EXPECT_FALSE(fs::exists(scratchPath("never.wav")));
    }
}

}
}
