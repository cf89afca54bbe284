// Thunder claps: length, colour, and how loud they stand out of the rain in the mix.

#include "BankFiles.h"
#include "tools/soundbank/analysis/Loudness.h"
#include "tools/soundbank/analysis/SignalStats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace nimbrel::soundbank::test {
namespace {

class Clap : public ::testing::TestWithParam<std::string> { };

TEST_P(Clap, IsAThunderClapOfAFewSeconds)
{
    auto const& file = bankFile(GetParam());
    EXPECT_FALSE(file.loop.fromTags) << "claps play once";
    Loudness const loudness(file.frames);
    double const seconds = loudness.durationWithin(20.0);
    EXPECT_GE(seconds, 4.0);
    EXPECT_LE(seconds, 10.0);
    // Averaged over the clap itself, not its fading tail.
    double const centroid = spectralCentroid(file.frames, 30.0);
    EXPECT_GE(centroid, 100.0);
    EXPECT_LE(centroid, 700.0);
    EXPECT_LE(truePeakDb(file.frames), -1.0);
}

// At the engine's mean clap volume (0.35, pan centre) over a bed at 0.9, the loudest moment of
// the mix rises 6-8 LU above the bed's momentary loudness, taken as its median over the clap's
// span so that one passing drip under the loudest window does not decide: thunder, not a jolt.
// The beds are those thunder plays over (the rolling storm has none).
TEST_P(Clap, StandsSixToEightLuAboveTheRainInTheMix)
{
    auto const& clap = bankFile(GetParam()).frames;
    for (char const* bedName : { "summer.m4a", "spring.m4a", "heavy.m4a", "forrest_master.m4a", "super_1.m4a" }) {
        StereoBuffer const pass = onePass(bankFile(bedName));
        std::size_t const at = 20 * 48000;
        StereoBuffer bed(clap.frames());
        StereoBuffer mix(clap.frames());
        for (std::size_t i = 0; i < clap.frames(); ++i) {
            bed.left[i] = 0.9f * pass.left[at + i];
            bed.right[i] = 0.9f * pass.right[at + i];
            mix.left[i] = bed.left[i] + 0.35f * clap.left[i];
            mix.right[i] = bed.right[i] + 0.35f * clap.right[i];
        }
        std::vector<double> bedMomentary = Loudness(bed).momentary();
        std::nth_element(bedMomentary.begin(), bedMomentary.begin() + bedMomentary.size() / 2, bedMomentary.end());
        double const bedLevel = bedMomentary[bedMomentary.size() / 2];
        double const rise = Loudness(mix).maxMomentary() - bedLevel;
        EXPECT_GE(rise, 6.0) << "over " << bedName;
        EXPECT_LE(rise, 8.0) << "over " << bedName;
    }
}

INSTANTIATE_TEST_SUITE_P(Bank, Clap, ::testing::ValuesIn(clapNames()), fileTestName);

}
}
