// Thunder claps: length, colour, the crack and the roll, and how loud they stand out of the rain
// in the mix.

#include "BankFiles.h"
#include "BuiltClaps.h"
#include "engine/Recordings.h"
#include "platform/random/Random.h"
#include "platform/audio/PanLaw.h"
#include "tools/soundbank/analysis/ListenerMeasures.h"
#include "tools/soundbank/analysis/Loudness.h"
#include "tools/soundbank/analysis/SignalStats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nimbrel::soundbank::test {
namespace {

class Clap : public ::testing::TestWithParam<std::string> { };

// Stored with its natural dynamics at a safe peak, not brick-walled: the true peak stands at least
// 9 dB over the loudest momentary loudness (and not so far that the output limiter would have to
// take more than a few decibels off it in the mix); the gain tag makes up the level.
void expectTheCrestOfAClap(StereoBuffer const& clap)
{
    double const truePeak = truePeakDb(clap);
    double const crest = truePeak - Loudness(clap).maxMomentary();
    EXPECT_LE(truePeak, -1.0);
    EXPECT_GE(crest, 9.0);
    EXPECT_LE(crest, 13.5);
}

// At the engine's mean clap volume (0.35, pan centre, times the clap's gain tag) over a bed at
// 0.9, the loudest moment of the mix rises 6-8 LU above the bed's momentary loudness, taken as
// its median over the clap's span so that one passing drip under the loudest window does not
// decide: thunder, not a jolt. The beds are those thunder plays over (the rolling storm has none),
// 20 s into their pass, only as long as the clap.
void expectSixToEightLuAboveTheRain(StereoBuffer const& clap, float gain)
{
    float const volume = 0.35f * gain;
    for (char const* bedName : { "summer.m4a", "spring.m4a", "heavy.m4a", "forrest_master.m4a", "super_1.m4a" }) {
        StereoBuffer const rain = passWindow(bedName, 20.0, clap.frames());
        StereoBuffer bed(clap.frames());
        StereoBuffer mix(clap.frames());
        for (std::size_t i = 0; i < clap.frames(); ++i) {
            bed.left[i] = 0.9f * rain.left[i];
            bed.right[i] = 0.9f * rain.right[i];
            mix.left[i] = bed.left[i] + volume * clap.left[i];
            mix.right[i] = bed.right[i] + volume * clap.right[i];
        }
        std::vector<double> bedMomentary = Loudness(bed).momentary();
        std::nth_element(bedMomentary.begin(), bedMomentary.begin() + bedMomentary.size() / 2, bedMomentary.end());
        double const bedLevel = bedMomentary[bedMomentary.size() / 2];
        double const rise = Loudness(mix).maxMomentary() - bedLevel;
        EXPECT_GE(rise, 6.0) << "over " << bedName;
        EXPECT_LE(rise, 8.0) << "over " << bedName;
    }
}

// The distant roll (thunder3) and the long rumbling peal (thunder4) last 12-18 s; the others are
// claps of 4-10 s.
bool isRoll(std::string const& name)
{
    return name == "thunder3.m4a" || name == "thunder4.m4a";
}

TEST_P(Clap, IsAThunderClapOfItsLength)
{
    auto const& file = bankFile(GetParam());
    EXPECT_FALSE(file.loop.fromTags) << "claps play once";
    Loudness const loudness(file.frames);
    double const seconds = loudness.durationWithin(20.0);
    EXPECT_GE(seconds, isRoll(GetParam()) ? 12.0 : 4.0);
    EXPECT_LE(seconds, isRoll(GetParam()) ? 18.0 : 10.0);
    // Averaged over the clap itself, not its fading tail.
    double const centroid = spectralCentroid(file.frames, 30.0);
    EXPECT_GE(centroid, 100.0);
    EXPECT_LE(centroid, 700.0);
    // Most of thunder's energy lies above 100 Hz.
    double const low = shareBelowDb(file.frames, 120.0);
    EXPECT_GE(low, -10.0);
    EXPECT_LE(low, -3.0);
}

TEST_P(Clap, KeepsItsCrestAndCarriesAGainTag)
{
    auto const& file = bankFile(GetParam());
    expectTheCrestOfAClap(file.frames);
    EXPECT_GT(file.gain, 1.5f);
}

// Near claps crack: the envelope reaches its loudest within 20 ms of the onset. Every clap loses
// its highs (above 2 kHz) before its lows (below 300 Hz).
TEST_P(Clap, CracksWhenNearAndDiesFromTheTopDown)
{
    auto const& clap = bankFile(GetParam()).frames;
    if (GetParam() == "thunder.m4a" || GetParam() == "thunder1.m4a") {
        EXPECT_LE(clapRiseSeconds(clap), 0.020);
    }
    EXPECT_LT(bandFallSeconds(clap, 2000.0, 24000.0), bandFallSeconds(clap, 0.0, 300.0));
}

// Panned hard to either side, a clap still sounds on both: the stereo pan law folds the far
// channel into the near one instead of dropping it.
TEST_P(Clap, PannedToOneSideKeepsBothChannelsWithinTenDb)
{
    auto const& clap = bankFile(GetParam()).frames;
    for (float pan : { -1.0f, 1.0f }) {
        platform::PanGains const gains = platform::panGains(pan, false);
        double left = 0.0, right = 0.0;
        for (std::size_t i = 0; i < clap.frames(); ++i) {
            double const l = clap.left[i] * gains.leftFromLeft + clap.right[i] * gains.leftFromRight;
            double const r = clap.left[i] * gains.rightFromLeft + clap.right[i] * gains.rightFromRight;
            left += l * l;
            right += r * r;
        }
        EXPECT_LE(std::abs(10.0 * std::log10(left / right)), 10.0) << "pan " << pan;
    }
}

TEST_P(Clap, StandsSixToEightLuAboveTheRainInTheMix)
{
    auto const& file = bankFile(GetParam());
    expectSixToEightLuAboveTheRain(file.frames, file.gain);
}

INSTANTIATE_TEST_SUITE_P(Bank, Clap, ::testing::ValuesIn(clapNames()), fileTestName);

// The claps the thunder schedule assembles on each of its recordings keep what the recordings
// were made for: the crest, the rise over the rain, the crack of a near clap. (Their first 6 s,
// which hold the loudest moment, for a sanitized build.)
class BuiltClap : public ::testing::TestWithParam<std::string> { };

TEST_P(BuiltClap, KeepsTheCrestTheRiseOverTheRainAndTheCrack)
{
    auto const body
        = static_cast<std::size_t>(std::find(clapNames().begin(), clapNames().end(), GetParam()) - clapNames().begin());
    auto random = platform::makeSeededRandom(body);
    auto const clap = renderClap(drawBankClap(*random, body), 6.0);
    expectTheCrestOfAClap(clap);
    expectSixToEightLuAboveTheRain(clap, bankFile(GetParam()).gain);
    if (recordings::isNearCrack(GetParam())) {
        EXPECT_LE(clapRiseSeconds(clap), 0.020);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bank, BuiltClap, ::testing::Values("thunder1.m4a", "thunder2.m4a", "thunder3.m4a", "thunder4.m4a"), fileTestName);

}
}
