#include "platform/audio/AudioFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "AudioFixtures.h"
#include "DecodeWhole.h"
#include "platform/audio/Decoder.h"

using namespace nimbrel::platform;
using nimbrel::test::decodeWhole;

namespace {

constexpr std::int64_t rate = 48000;
// Short chunks, so a few seconds hold many joins; pre-roll and post-roll as in real files.
constexpr SplicedEncoder::Layout shortChunks { .chunkFrames = 64 * 1024 };
constexpr std::int64_t window = rate / 20; // 50 ms

// Something like a storm: rain (low-passed noise), a steady tone, and thunder claps with sharp
// onsets every 1.7 s that then die away. The same every time.
std::vector<float> storm(std::int64_t frames, std::vector<std::int64_t> const& extraClaps = {})
{
    std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
    std::uint32_t state = 2024;
    auto const noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    };
    std::vector<std::int64_t> claps = extraClaps;
    for (std::int64_t at = rate / 3; at < frames; at += rate * 17 / 10)
        claps.push_back(at);
    float rainLeft = 0, rainRight = 0;
    for (std::int64_t n = 0; n < frames; ++n) {
        rainLeft += 0.3f * (noise() - rainLeft);
        rainRight += 0.3f * (noise() - rainRight);
        float const tone = 0.1f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * n / rate));
        float clap = 0;
        for (auto at : claps)
            if (n >= at && n < at + rate)
                clap += 0.8f * noise() * std::exp(-6.0f * static_cast<float>(n - at) / rate);
        samples[static_cast<std::size_t>(n) * 2] = 0.6f * rainLeft + tone + clap;
        samples[static_cast<std::size_t>(n) * 2 + 1] = 0.6f * rainRight + tone + 0.7f * clap;
    }
    return samples;
}

std::filesystem::path write(
    std::string const& name, std::vector<float> const& samples, SplicedEncoder::Layout layout, std::size_t pushFrames)
{
    auto const path = nimbrel::test::fixtureDirectory() / name;
    auto writer = AudioFileWriter::create(path, layout);
    EXPECT_TRUE(writer) << writer.error();
    if (!writer)
        return path;
    std::size_t const frames = samples.size() / 2;
    for (std::size_t done = 0; done < frames; done += pushFrames)
        EXPECT_TRUE(writer.value()->write(samples.data() + done * 2, std::min(pushFrames, frames - done)));
    auto status = writer.value()->finish();
    EXPECT_TRUE(status) << status.error();
    return path;
}

std::string bytesOf(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// RMS of the difference of both channels over [begin, begin + window).
double errorAt(std::vector<float> const& a, std::vector<float> const& b, std::int64_t begin)
{
    double sum = 0;
    for (auto i = static_cast<std::size_t>(begin * 2); i < static_cast<std::size_t>((begin + window) * 2); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum / (window * 2));
}

double medianError(std::vector<float> const& a, std::vector<float> const& b)
{
    std::vector<double> errors;
    for (std::int64_t begin = 0; (begin + window) * 2 <= static_cast<std::int64_t>(a.size()); begin += window)
        errors.push_back(errorAt(a, b, begin));
    std::nth_element(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(errors.size() / 2), errors.end());
    return errors[errors.size() / 2];
}

// An m4a made by two encoders taking turns at chunks, decoded, against the same frames written
// as .wav: at every join the error is the codec's usual error, and one encoder for the whole
// file does no better there.
TEST(AudioFileWriter, AacJoinsBetweenChunksAreNoWorseThanTheCodecElsewhere)
{
    std::int64_t constexpr frames = 12 * rate;
    // Besides the regular claps, one right at a join and one a packet after another: a window
    // switch at the join.
    auto const input = storm(frames, { 3 * shortChunks.chunkFrames, 5 * shortChunks.chunkFrames + 1024 });
    auto const reference = decodeWhole(write("joins.wav", input, shortChunks, 480));
    ASSERT_EQ(reference, input);
    auto const joined = decodeWhole(write("joins.m4a", input, shortChunks, 480));
    auto const single = decodeWhole(write("joins-single.m4a", input, { .chunkFrames = 1024 * 1024 }, 480));
    ASSERT_EQ(joined.size(), input.size());
    ASSERT_EQ(single.size(), input.size());

    double const median = medianError(joined, reference);
    // The codec's usual error on this noise is about a quarter of the signal (noise substitution
    // keeps the noise's level, not its samples); frames out of line by one would show half of it.
    std::vector<float> const silence(input.size());
    EXPECT_LT(median, 0.4 * medianError(input, silence));
    EXPECT_NEAR(median, medianError(single, reference), 0.1 * median);
    std::string ratios;
    int joins = 0;
    for (std::int64_t join = shortChunks.chunkFrames; join + window < frames; join += shortChunks.chunkFrames) {
        ++joins;
        // The packets on both sides of the join: their windows reach 2048 frames either way.
        for (std::int64_t begin = join - 2048 - window / 2; begin <= join + 2048 - window / 2; begin += 1024) {
            double const error = errorAt(joined, reference, begin);
            double const codecThere = std::max(median, errorAt(single, reference, begin));
            EXPECT_LE(error, 1.5 * codecThere) << "join at " << join << ", window at " << begin;
            if (begin == join - window / 2) {
                if (!ratios.empty())
                    ratios += ' ';
                ratios += std::to_string(error / median).substr(0, 4);
            }
        }
    }
    EXPECT_EQ(joins, 8);
    RecordProperty("join_error_over_median", ratios);
}

// Whatever the length, the file decodes to exactly the frames written; the same frames give the
// same bytes however the writes were cut.
TEST(AudioFileWriter, AacFilesOfAnyLengthAreExactAndRepeatByteForByte)
{
    std::int64_t constexpr chunk = shortChunks.chunkFrames;
    struct Case {
        char const* what;
        std::int64_t frames;
    };
    for (auto const& c :
        { Case { "within the first chunk", chunk / 2 }, Case { "in the next chunk's pre-roll", 3 * chunk - 1000 },
            Case { "at a join", 3 * chunk }, Case { "in the post-roll", 3 * chunk + 1000 },
            Case { "past the post-roll", 3 * chunk + 4 * 1024 + 7 }, Case { "one frame", 1 } }) {
        auto const input = storm(c.frames);
        auto const first = write("length-a.m4a", input, shortChunks, 480);
        auto const second = write("length-b.m4a", input, shortChunks, 4096);
        EXPECT_EQ(bytesOf(first), bytesOf(second)) << c.what;
        auto const decoded = decodeWhole(first);
        ASSERT_EQ(decoded.size(), input.size()) << c.what;
        if (c.frames > 4 * window) {
            double const median = medianError(decoded, input);
            EXPECT_LE(errorAt(decoded, input, c.frames - window), 2 * median) << c.what;
        }
    }
}

}
