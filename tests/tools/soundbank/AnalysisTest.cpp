// The measuring tools the bank is judged by, checked on signals whose answers are known.

#include "tools/soundbank/analysis/Loudness.h"
#include "tools/soundbank/analysis/Recurrence.h"
#include "tools/soundbank/analysis/SeamScore.h"
#include "tools/soundbank/analysis/SignalStats.h"
#include "tools/soundbank/dsp/Fft.h"
#include "tools/soundbank/dsp/Limiter.h"
#include "tools/soundbank/dsp/PeriodicNoise.h"
#include "tools/soundbank/dsp/SynthRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace nimbrel::soundbank::test {
namespace {

StereoBuffer sine(double frequency, double amplitude, double seconds, double phase = 0.0)
{
    StereoBuffer out(static_cast<std::size_t>(seconds * kSampleRate));
    for (std::size_t i = 0; i < out.frames(); ++i) {
        auto const v = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / kSampleRate + phase));
        out.left[i] = out.right[i] = v;
    }
    return out;
}

StereoBuffer whiteNoise(std::size_t frames, double level, std::uint64_t seed)
{
    SynthRandom random(seed);
    StereoBuffer out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out.left[i] = static_cast<float>(level * random.normal());
        out.right[i] = static_cast<float>(level * random.normal());
    }
    return out;
}

TEST(Loudness, MatchesTheReferenceSineAndGates)
{
    // A 997 Hz sine at -20 dBFS in both channels reads -20 LUFS (0 dBFS in one channel: -3.01).
    EXPECT_NEAR(Loudness(sine(997.0, 0.1, 10.0)).integrated(), -20.0, 0.1);
    // Half the time silent: the gate ignores the silence, so the loudness stays put ...
    StereoBuffer half = sine(997.0, 0.1, 20.0);
    for (std::size_t i = half.frames() / 2; i < half.frames(); ++i)
        half.left[i] = half.right[i] = 0.0f;
    Loudness const gated(half);
    EXPECT_NEAR(gated.integrated(), -20.0, 0.1);
    // ... and the momentary loudness tells where the sound stopped: from the first window (ending
    // at 0.4 s) to the one ending at 10.3 s, which still holds 100 ms of tone (-6 LU).
    EXPECT_NEAR(gated.durationWithin(20.0), 9.9, 0.05);
}

TEST(Loudness, RangeSeesAStepButNotASteadySignal)
{
    EXPECT_LT(Loudness(whiteNoise(20 * 48000, 0.05, 1)).range(), 0.3);
    StereoBuffer step = whiteNoise(40 * 48000, 0.05, 2);
    for (std::size_t i = 20 * 48000; i < step.frames(); ++i) {
        step.left[i] *= 0.316f; // -10 dB
        step.right[i] *= 0.316f;
    }
    EXPECT_NEAR(Loudness(step).range(), 10.0, 0.6);
}

TEST(TruePeak, FindsThePeakBetweenSamples)
{
    // A quarter-rate sine sampled 45 degrees off its crests: samples reach only 0.707.
    StereoBuffer const between = sine(12000.0, 1.0, 0.1, std::numbers::pi / 4.0);
    EXPECT_NEAR(between.left[100], std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(truePeakDb(between), 0.0, 0.3);
    EXPECT_NEAR(truePeakDb(sine(1000.0, 0.5, 0.1)), -6.02, 0.1);
}

TEST(SignalStats, CentroidCrestAndCorrelationOfKnownSignals)
{
    EXPECT_NEAR(spectralCentroid(sine(1000.0, 0.5, 2.0)), 1000.0, 30.0);
    EXPECT_NEAR(crestFactorDb(sine(1000.0, 0.5, 1.0)), 3.01, 0.05);
    EXPECT_NEAR(phaseCorrelation(sine(440.0, 0.5, 1.0)), 1.0, 1e-6);
    EXPECT_NEAR(phaseCorrelation(whiteNoise(48000, 0.1, 3)), 0.0, 0.03);
    StereoBuffer opposite = sine(440.0, 0.5, 1.0);
    for (auto& s : opposite.right)
        s = -s;
    EXPECT_NEAR(phaseCorrelation(opposite), -1.0, 1e-6);
}

// A loop cut at an arbitrary point (a naive splice) clicks; a periodic loop's wrap does not.
TEST(SeamScore, FlagsANaiveCutAndPassesAPeriodicWrap)
{
    SynthRandom random(7);
    std::size_t const n = 480000;
    StereoBuffer const periodic = periodicNoise(
        n, [](double f) { return 1.0 / std::max(f, 50.0); }, [](double) { return 0.0; }, random);
    StereoBuffer twice(2 * n);
    StereoBuffer naive(2 * n);
    std::size_t const cut = n - 12345; // a loop that ends where the sound does not
    for (std::size_t i = 0; i < 2 * n; ++i) {
        twice.left[i] = periodic.left[i % n];
        twice.right[i] = periodic.right[i % n];
        naive.left[i] = periodic.left[i % cut];
        naive.right[i] = periodic.right[i % cut];
    }
    EXPECT_LT(rankSeam(twice, n, { n }).rank, 0.95);
    SeamRanking const clicked = rankSeam(naive, cut, { cut });
    EXPECT_GE(clicked.rank, 0.99);
    EXPECT_GT(clicked.seamScore, 2.0 * clicked.percentile95);
}

TEST(Fft, MatchesADirectTransformForMixedSizes)
{
    for (std::size_t n : { 1u, 6u, 60u, 64u, 98u, 375u, 4500u }) {
        std::vector<Fft::Complex> x(n);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = { std::sin(0.37 * static_cast<double>(i)), std::cos(1.1 * static_cast<double>(i) * i) };
        std::vector<Fft::Complex> transformed = x;
        Fft fft(n);
        fft.forward(transformed);
        double worst = 0.0;
        for (std::size_t k = 0; k < n; k += std::max<std::size_t>(1, n / 17)) {
            Fft::Complex direct = 0.0;
            for (std::size_t i = 0; i < n; ++i)
                direct += x[i] * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>((k * i) % n) / n);
            worst = std::max(worst, std::abs(direct - transformed[k]));
        }
        EXPECT_LT(worst, 1e-9) << "size " << n;
        fft.inverse(transformed);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_LT(std::abs(transformed[i] - x[i]), 1e-12) << "size " << n;
    }
}

TEST(SynthRandom, IsFixedBySeedAndShapedRight)
{
    SynthRandom a(42), b(42);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.normal(), b.normal());
    SynthRandom random(5);
    double sum = 0.0, squares = 0.0, exponentialSum = 0.0;
    constexpr int kDraws = 200000;
    for (int i = 0; i < kDraws; ++i) {
        double const x = random.normal();
        sum += x;
        squares += x * x;
        exponentialSum += random.exponential();
    }
    EXPECT_NEAR(sum / kDraws, 0.0, 0.01);
    EXPECT_NEAR(squares / kDraws, 1.0, 0.01);
    EXPECT_NEAR(exponentialSum / kDraws, 1.0, 0.01);
}

// The loop limiter holds its ceiling, including between samples, and treats the loop as a
// circle: limiting a rotated loop gives the rotated result, so no point (the wrap included) is
// special.
TEST(Limiter, HoldsTheCeilingAndTreatsTheLoopAsACircle)
{
    StereoBuffer loop = whiteNoise(96000, 0.1, 9);
    loop.left[10] = 0.95f; // a drop right after the wrap ...
    loop.right[95990] = -0.9f; // ... and one just before it
    std::size_t const shift = 40000;
    StereoBuffer rotated(loop.frames());
    for (std::size_t i = 0; i < loop.frames(); ++i) {
        rotated.left[i] = loop.left[(i + shift) % loop.frames()];
        rotated.right[i] = loop.right[(i + shift) % loop.frames()];
    }
    LimiterSettings const settings {
        .ceiling = 0.5, .lookAheadSeconds = 0.0015, .releaseSeconds = 0.05, .periodic = true
    };
    limitPeaks(loop, settings);
    limitPeaks(rotated, settings);
    EXPECT_LE(truePeakDb(loop), 20.0 * std::log10(0.5) + 0.1);
    float largest = 0.0f;
    for (std::size_t i = 0; i < loop.frames(); ++i)
        largest = std::max(largest, std::abs(rotated.left[i] - loop.left[(i + shift) % loop.frames()]));
    EXPECT_LT(largest, 1e-5f);
}

// Rain-like patter: noise bursts of random length, level and colour at random times over a faint
// hiss, never the same twice.
StereoBuffer patter(double seconds, std::uint64_t seed)
{
    SynthRandom random(seed);
    StereoBuffer out = whiteNoise(static_cast<std::size_t>(seconds * kSampleRate), 0.002, seed + 1);
    std::size_t start = 0;
    while ((start += static_cast<std::size_t>(random.uniform(200.0, 6000.0))) < out.frames()) {
        double const level = 0.3 * std::pow(10.0, random.uniform(-2.0, 0.0));
        double const decay = 1.0 / random.uniform(0.002, 0.03) / kSampleRate;
        double const smooth = random.uniform(0.0, 0.95); // low-passes the burst: its colour
        double previous = 0.0;
        for (std::size_t i = 0; start + i < out.frames() && i < 4800; ++i) {
            previous = smooth * previous + (1.0 - smooth) * random.normal();
            auto const v = static_cast<float>(level * std::exp(-decay * static_cast<double>(i)) * previous);
            out.left[start + i] += v;
            out.right[start + i] += v;
        }
    }
    return out;
}

TEST(Recurrence, ALoopScoresOneAndPatterThatNeverRepeatsScoresLow)
{
    StereoBuffer const fresh = patter(60.0, 7);
    auto const figures = measureRecurrence(fresh);
    EXPECT_GT(figures.stretches, 20u);
    // Bursts are broadband, so the bands move together and chance matches run higher than in
    // real rain (0.31 / 0.24), but far from a recurrence.
    EXPECT_LT(figures.largest, 0.6);
    EXPECT_LT(figures.median, 0.45);

    // The first 20 s three times over: every stretch has a twin 20 s away.
    StereoBuffer looped(fresh.frames());
    std::size_t const period = 20 * 48000;
    for (std::size_t i = 0; i < looped.frames(); ++i) {
        looped.left[i] = fresh.left[i % period];
        looped.right[i] = fresh.right[i % period];
    }
    auto const loop = measureRecurrence(looped);
    EXPECT_GT(loop.largest, 0.99);
    EXPECT_GT(loop.median, 0.95);

    // A level that swells and falls does not count: only the fine pattern does.
    StereoBuffer swelling = fresh;
    for (std::size_t i = 0; i < swelling.frames(); ++i) {
        auto const gain = static_cast<float>(
            1.0 + 0.8 * std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / (7.0 * kSampleRate)));
        swelling.left[i] *= gain;
        swelling.right[i] *= gain;
    }
    EXPECT_NEAR(measureRecurrence(swelling).median, figures.median, 0.05);

    // Silence asks nothing.
    EXPECT_EQ(measureRecurrence(StereoBuffer(30 * 48000)).stretches, 0u);
}

}
}
