// The texture statistics, checked on signals whose answers are known: the measures that hold the
// rain beds to a field recording must tell noise from patter, lockstep from independent bands,
// and a wide source from a diffuse one.

#include "tools/soundbank/analysis/TextureStatistics.h"
#include "tools/soundbank/dsp/SynthRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace nimbrel::soundbank::test {
namespace {

constexpr std::size_t kFrames = 4 * 48000;

// White noise; `shared` of its power the same in both channels, the rest independent.
StereoBuffer noise(double shared, std::uint64_t seed)
{
    SynthRandom random(seed);
    StereoBuffer out(kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) {
        double const common = random.normal();
        out.left[i] = static_cast<float>(0.1 * (std::sqrt(shared) * common + std::sqrt(1 - shared) * random.normal()));
        out.right[i] = static_cast<float>(0.1 * (std::sqrt(shared) * common + std::sqrt(1 - shared) * random.normal()));
    }
    return out;
}

TEST(TextureStatistics, GaussianNoiseHasSteadyIndependentBands)
{
    auto const statistics = measureTexture(noise(0.0, 1));
    ASSERT_EQ(statistics.bands.size(), kTextureBands);
    EXPECT_NEAR(statistics.bands.front().centreHz, 50.0, 0.5);
    EXPECT_NEAR(statistics.bands.back().centreHz, 16000.0, 1.0);
    auto const summary = summariseTexture(statistics);
    // A compressed Rayleigh envelope is nearly Gaussian: kurtosis about 3, skew about 0.
    EXPECT_NEAR(summary.kurtosis, 3.0, 0.5);
    EXPECT_LT(summary.skew, 0.3);
    // Only the filters' overlap ties neighbours; bands four apart share nothing.
    EXPECT_LT(summary.neighbourCorrelation, 0.35);
    EXPECT_LT(summary.octaveCorrelation, 0.1);
    EXPECT_NEAR(summary.channelCorrelationLow, 0.0, 0.1);
    EXPECT_NEAR(summary.channelCorrelationHigh, 0.0, 0.05);
    // White noise: power grows with band width, so the top octaves hold most of it.
    EXPECT_GT(summary.shareHighDb, summary.shareLowDb + 10.0);
}

TEST(TextureStatistics, ChannelCorrelationFollowsWhatTheChannelsShare)
{
    for (double shared : { 0.5, 0.9, 1.0 }) {
        auto const summary = summariseTexture(measureTexture(noise(shared, 2)));
        EXPECT_NEAR(summary.channelCorrelationLow, shared, 0.1) << shared;
        EXPECT_NEAR(summary.channelCorrelationHigh, shared, 0.05) << shared;
    }
}

// Sparse clicks are what plinking rain is made of: every band's envelope is mostly quiet with
// rare peaks (high kurtosis and skew), and every band peaks at the same moments (lockstep).
TEST(TextureStatistics, SparseBroadbandClicksAreSpikyAndInLockstep)
{
    StereoBuffer clicks = noise(0.0, 3);
    clicks.scale(0.01);
    SynthRandom random(4);
    for (std::size_t i = 0; i < 40; ++i) {
        std::size_t const at = random.below(kFrames);
        clicks.left[at] += 0.8f;
        clicks.right[at] += 0.8f;
    }
    auto const summary = summariseTexture(measureTexture(clicks));
    EXPECT_GT(summary.kurtosis, 10.0);
    EXPECT_GT(summary.skew, 2.0);
    EXPECT_GT(summary.neighbourCorrelation, 0.8);
    EXPECT_GT(summary.octaveCorrelation, 0.6);
}

// Noise whose level swings at 8 Hz: the modulation depth rises in the 8 Hz octave, to the depth
// the swing gives, and stays where plain noise has it two octaves away.
TEST(TextureStatistics, ModulationDepthRisesAtTheSwingAndReadsItsDepth)
{
    StereoBuffer swinging = noise(0.0, 5);
    auto const plain = measureTexture(swinging);
    for (std::size_t i = 0; i < kFrames; ++i) {
        auto const gain = static_cast<float>(
            1.0 + 0.5 * std::sin(2.0 * std::numbers::pi * 8.0 * static_cast<double>(i) / kSampleRate));
        swinging.left[i] *= gain;
        swinging.right[i] *= gain;
    }
    auto const swung = measureTexture(swinging);
    std::size_t const eightHz = 4;
    ASSERT_EQ(kModulationCentres[eightHz], 8.0);
    double const atSwing = swung.modulationDb(1000.0, 4000.0, eightHz);
    // The compressed envelope (1 + 0.5 sin)^0.3 swings by about 0.15: its power over the mean
    // squared is about 0.15^2 / 2, -19.5 dB; the envelope's own fluctuation adds a little.
    EXPECT_NEAR(atSwing, -19.5, 1.5);
    EXPECT_GT(atSwing, plain.modulationDb(1000.0, 4000.0, eightHz) + 8.0);
    for (std::size_t away : { eightHz - 2, eightHz + 2 })
        EXPECT_NEAR(swung.modulationDb(1000.0, 4000.0, away), plain.modulationDb(1000.0, 4000.0, away), 1.0) << away;
}

TEST(TextureStatistics, ATooShortStretchMeasuresNothing)
{
    EXPECT_TRUE(measureTexture(StereoBuffer(100)).bands.empty());
    EXPECT_TRUE(measureTexture(StereoBuffer()).bands.empty());
}

}
}
