#include "platform/audio/LoopingStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "AudioFixtures.h"
#include "ManualAudio.h"
#include "platform/audio/AudioPlayer.h"

using namespace nimbrel::platform;

namespace {

constexpr std::int64_t k = 4096;
constexpr std::int64_t fade = 2048;

std::vector<float> readPass(LoopingStream& stream)
{
    std::vector<float> samples(static_cast<std::size_t>(stream.remainingInPass()) * 2);
    std::size_t done = 0;
    while (std::size_t got = stream.read(samples.data() + done * 2, 1000))
        done += got;
    samples.resize(done * 2);
    return samples;
}

// Noise (not periodic) in ALAC, which decodes bit-exactly, shows the exact wrap arithmetic: the
// first pass is [K, K+N) as it is; every later pass starts with the crossfade from the copy after
// the loop into the loop's head; after the end of a run the next pass starts unblended again.
TEST(LoopingStream, PassesFollowTheLoopTagsAndCrossfadeAtEachWrap)
{
    std::int64_t const n = 10240;
    auto path = nimbrel::test::loopFixture("stream_noise.m4a", nimbrel::test::alacArguments,
        "anoisesrc=sample_rate=48000:amplitude=0.3:seed=5,pan=stereo|c0=c0|c1=-0.5*c0", k, n, fade);
    auto x = nimbrel::test::decodeWithTool(path);
    auto decoder = Decoder::open(path);
    ASSERT_TRUE(decoder) << decoder.error();
    LoopingStream stream(std::move(decoder.value()));
    ASSERT_EQ(stream.passLength(), n);

    auto first = readPass(stream);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(n * 2));
    for (std::int64_t i = 0; i < n * 2; ++i)
        ASSERT_EQ(first[i], x[k * 2 + i]) << i;

    for (int wrap = 0; wrap < 2; ++wrap) {
        stream.beginNextPass(true);
        auto pass = readPass(stream);
        ASSERT_EQ(pass.size(), static_cast<std::size_t>(n * 2));
        for (std::int64_t i = 0; i < n; ++i) {
            for (int c = 0; c < 2; ++c) {
                float expected = x[(k + i) * 2 + c];
                if (i < fade) {
                    float const w = static_cast<float>((i + 0.5) / fade);
                    expected = (1 - w) * x[(k + n + i) * 2 + c] + w * x[(k + i) * 2 + c];
                }
                ASSERT_NEAR(pass[i * 2 + c], expected, 1e-7) << "wrap " << wrap << " frame " << i;
            }
        }
    }
    stream.beginNextPass(false);
    EXPECT_EQ(readPass(stream), first);
}

// Largest change between neighbouring samples of either channel.
float largestStep(std::vector<float> const& samples, std::size_t from, std::size_t to)
{
    float largest = 0;
    for (std::size_t f = from + 1; f < to; ++f)
        for (int c = 0; c < 2; ++c)
            largest = std::max(largest, std::fabs(samples[f * 2 + c] - samples[(f - 1) * 2 + c]));
    return largest;
}

// A tone periodic over the loop, encoded in AAC the way the sound bank lays loops out, played by
// an endless player through the mixer: across each loop point the signal changes no more from one
// sample to the next than the tone itself does, and it never drops out.
TEST(LoopingStream, LoopingToneHasNoDiscontinuityAtTheLoopPoint)
{
    std::int64_t const n = 48 * 1024; // a multiple of 1024 frames
    double const frequency = 48000.0 * 450 / static_cast<double>(n); // 450 periods per loop
    auto path = nimbrel::test::loopFixture("stream_tone.m4a", nimbrel::test::aacArguments,
        "aevalsrc=0.5*sin(2*PI*" + std::to_string(frequency) + "*t)|0.4*sin(2*PI*" + std::to_string(frequency)
            + "*t):s=48000:c=stereo",
        k, n, fade);

    nimbrel::test::ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, path);
    ASSERT_TRUE(player);
    EXPECT_DOUBLE_EQ(player.duration(), static_cast<double>(n) / 48000);
    player.setNumberOfLoops(-1);
    player.play();
    auto output = audio.advance(3.5 * static_cast<double>(n) / 48000);

    // The ideal tone at an output frame (the first pass starts at file frame K).
    auto ideal = [&](std::size_t frame, int channel) {
        double const phase
            = 2 * std::numbers::pi * frequency * static_cast<double>(k + static_cast<std::int64_t>(frame)) / 48000;
        return (channel == 0 ? 0.5 : 0.4) * std::sin(phase);
    };
    float const toneStep = static_cast<float>(0.5 * 2 * std::numbers::pi * frequency / 48000);
    for (std::int64_t wrap = 1; wrap <= 3; ++wrap) {
        std::size_t const seam = static_cast<std::size_t>(wrap * n);
        // AAC's coding error, largest in the first frames of a file (where the loop's head copy
        // lies), adds a few percent; a cut a single frame off would double the step.
        EXPECT_LE(largestStep(output, seam - 256, seam + fade + 256), toneStep * 1.05f) << "wrap " << wrap;
        // No gap and no jump in phase: the output stays on the tone, within the coding error.
        for (std::size_t f = seam - 256; f < seam + fade + 256; ++f)
            for (int c = 0; c < 2; ++c)
                ASSERT_NEAR(output[f * 2 + c], ideal(f, c), 0.03) << "wrap " << wrap << " frame " << f;
    }
    // Every pass after the first is the same sound.
    for (std::size_t i = 0; i < static_cast<std::size_t>(n) * 2; ++i)
        ASSERT_EQ(output[static_cast<std::size_t>(n) * 2 + i], output[static_cast<std::size_t>(2 * n) * 2 + i]) << i;
}

// A file without loop tags loops whole: a WAV tone with a whole number of periods repeats exactly.
TEST(LoopingStream, UntaggedFileLoopsWhole)
{
    auto path = nimbrel::test::toneFixture("stream_whole.wav", nimbrel::test::wavArguments, 4800, 1000);
    auto x = nimbrel::test::decodeWithTool(path);
    nimbrel::test::ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, path);
    player.setNumberOfLoops(-1);
    player.play();
    auto output = audio.advance(0.35);
    for (std::size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ(output[i], x[i % x.size()]) << i;
}

}
