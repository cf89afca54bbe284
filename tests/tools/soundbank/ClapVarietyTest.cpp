// No two claps alike: the fine-pattern measure itself, and the claps the thunder schedule
// assembles from the bank's clap recordings, rendered through the decode worker's clap stream.

#include "BankFiles.h"
#include "BuiltClaps.h"
#include "platform/audio/ClapStream.h"
#include "platform/random/Random.h"
#include "tools/soundbank/analysis/ClapSimilarity.h"
#include "tools/soundbank/analysis/Loudness.h"
#include "tools/soundbank/dsp/SynthRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel::soundbank::test {
namespace {

// A clap of irregular strokes: noise bursts at random moments, each decaying at its own pace,
// over a slowly fading rumble.
StereoBuffer syntheticClap(std::uint64_t seed)
{
    SynthRandom random(seed);
    StereoBuffer clap(static_cast<std::size_t>(5.0 * kSampleRate));
    double strokeAt = 0.1;
    std::vector<double> strokes;
    while (strokeAt < 4.5) {
        strokes.push_back(strokeAt);
        strokeAt += random.uniform(0.05, 0.6);
    }
    for (std::size_t i = 0; i < clap.frames(); ++i) {
        double const t = static_cast<double>(i) / kSampleRate;
        double envelope = t > 0.1 ? 0.05 * std::exp(-(t - 0.1) / 2.0) : 0.0;
        for (double s : strokes)
            if (t >= s)
                envelope += std::exp(-(t - s) / 0.08);
        float const sample = static_cast<float>(envelope * random.normal() * 0.1);
        clap.left[i] = clap.right[i] = sample;
    }
    return clap;
}

StereoBuffer delayed(StereoBuffer const& clap, std::size_t frames)
{
    StereoBuffer out(clap.frames() + frames);
    std::copy(clap.left.begin(), clap.left.end(), out.left.begin() + static_cast<std::ptrdiff_t>(frames));
    std::copy(clap.right.begin(), clap.right.end(), out.right.begin() + static_cast<std::ptrdiff_t>(frames));
    return out;
}

TEST(ClapSimilarity, OneForTheSameClapWhereverItStartsAndLowForDifferentClaps)
{
    auto const& recorded = bankFile("thunder2.m4a").frames;
    auto const pattern = clapPattern(recorded);
    ASSERT_EQ(pattern.values.size(), ClapPattern::bands * ClapPattern::frames);
    EXPECT_NEAR(clapSimilarity(pattern, pattern), 1.0, 1e-12);
    // The onset is found again after a second of silence: the same clap later is still the same.
    EXPECT_NEAR(clapSimilarity(pattern, clapPattern(delayed(recorded, 48000))), 1.0, 1e-6);

    auto const a = clapPattern(syntheticClap(1));
    auto const b = clapPattern(syntheticClap(2));
    EXPECT_NEAR(clapSimilarity(a, clapPattern(syntheticClap(1))), 1.0, 1e-12);
    EXPECT_LT(clapSimilarity(a, b), 0.5);
    // Today's five recordings are each other's strangers; a schedule replaying them is not.
    EXPECT_NEAR(largestClapSimilarity({ a, b, a }), 1.0, 1e-12);
    EXPECT_LT(largestClapSimilarity({ a, b }), 0.5);
    EXPECT_EQ(largestClapSimilarity({ a }), 0.0);
}

TEST(ClapSimilarity, SilenceAndShortClapsGiveNoPattern)
{
    EXPECT_EQ(clapSimilarity(clapPattern(StereoBuffer(48000)), clapPattern(syntheticClap(3))), 0.0);
    EXPECT_EQ(clapSimilarity(clapPattern(StereoBuffer()), clapPattern(StereoBuffer())), 0.0);
}

// The schedule's claps 1-4, four on each: no two alike, even on the same recording (where the
// recording alone gives 1.0). Few, for a sanitized build; nimbrel-clap-variety measures the
// claps of a whole night.
TEST(ClapVariety, ClapsDrawnFromTheBankAreNeverAlike)
{
    auto random = platform::makeSeededRandom(11);
    std::vector<ClapPattern> patterns;
    for (std::size_t n = 0; n < 16; ++n)
        patterns.push_back(clapPattern(renderClap(drawBankClap(*random, 1 + n % 4), 4.2)));
    for (std::size_t a = 0; a < patterns.size(); ++a)
        for (std::size_t b = a + 1; b < patterns.size(); ++b)
            EXPECT_LE(clapSimilarity(patterns[a], patterns[b]), 0.9)
                << "claps " << a << " and " << b << ", on " << clapNames()[1 + a % 4] << " and "
                << clapNames()[1 + b % 4];
}

// A clap is drawn once and plays the same every time (seeded storms render the same bytes), to
// its drawn length; another draw differs.
TEST(ClapVariety, ABuiltClapPlaysTheSameTwiceAndEndsAtItsLength)
{
    auto random = platform::makeSeededRandom(5);
    auto const build = drawBankClap(*random, 2);
    auto const other = drawBankClap(*random, 2);
    auto const first = renderClap(build, 30.0);
    EXPECT_EQ(static_cast<std::int64_t>(first.frames()), build.frames);
    EXPECT_EQ(first.left, renderClap(build, 30.0).left);
    EXPECT_NE(first.left, renderClap(other, 30.0).left);
    // The last 10 ms fade to nothing: a clap cut short at its end does not click.
    for (std::size_t i = first.frames() - 2; i < first.frames(); ++i)
        EXPECT_LT(std::abs(first.left[i]), 1e-3f);
}

// A stroke whose recording is gone (a user deleted or spoilt it) is told once and left out: the
// clap plays as it would without it. Without its body there is no clap, and the stream says why.
TEST(ClapVariety, AMissingStrokeRecordingIsLeftOutAndAMissingBodyFails)
{
    auto random = platform::makeSeededRandom(7);
    auto withStroke = drawBankClap(*random, 2);
    withStroke.sources.push_back(std::filesystem::path(NIMBREL_RESOURCE_DIR) / "no-such-clap.m4a");
    auto withoutStroke = withStroke;
    ASSERT_LT(withStroke.layerCount, platform::ClapBuild::maxLayers);
    withStroke.layers[withStroke.layerCount++]
        = { static_cast<std::uint8_t>(withStroke.sources.size() - 1), 0, 48000, 24000, 0.5f, 240, 4800 };

    std::vector<std::string> told;
    auto const tell
        = [&told](std::filesystem::path const& file, std::string const&) { told.push_back(file.filename().string()); };
    auto const played = platform::renderClap(std::make_shared<platform::ClapBuild const>(withStroke), 96000, tell);
    ASSERT_TRUE(played) << played.error();
    EXPECT_EQ(told, std::vector<std::string> { "no-such-clap.m4a" });
    auto const plain = platform::renderClap(std::make_shared<platform::ClapBuild const>(withoutStroke), 96000, tell);
    ASSERT_TRUE(plain);
    EXPECT_EQ(played.value(), plain.value());

    auto noBody = withoutStroke;
    noBody.body = noBody.sources.size() - 1;
    for (std::size_t i = 0; i < noBody.layerCount; ++i)
        noBody.layers[i].source = static_cast<std::uint8_t>(noBody.body);
    auto const failed = platform::renderClap(std::make_shared<platform::ClapBuild const>(noBody), 96000, tell);
    ASSERT_FALSE(failed);
    EXPECT_FALSE(failed.error().empty());
}

}
}
