// The rain beds, decoded as the app decodes them: level, peaks, steadiness, width, and that
// heavier rain sounds heavier.

#include "BankFiles.h"
#include "tools/soundbank/analysis/ListenerMeasures.h"
#include "tools/soundbank/analysis/Loudness.h"
#include "tools/soundbank/analysis/SignalStats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nimbrel::soundbank::test {
namespace {

class RainBed : public ::testing::TestWithParam<std::string> { };

TEST_P(RainBed, IsSteadyRainAtTheBedLevelWithHeadroomAndWidth)
{
    auto const& file = bankFile(GetParam());
    ASSERT_TRUE(file.loop.fromTags);
    EXPECT_GE(file.loop.length, 90 * 48000) << "a shorter loop may be heard repeating";
    StereoBuffer const pass = onePass(file);
    Loudness const loudness(pass);
    EXPECT_NEAR(loudness.integrated(), -20.0, 1.0);
    EXPECT_LE(truePeakDb(file.frames), -1.0);
    EXPECT_LE(loudness.range(), 2.0);
    double const correlation = phaseCorrelation(pass);
    EXPECT_GE(correlation, 0.0);
    EXPECT_LE(correlation, 0.5);
}

// Rain is a patter of separate drops, not hiss: between 2 and 8 kHz its samples are far from
// Gaussian (kurtosis 3). Light rain is sparser, so spikier, than the heavy beds.
TEST_P(RainBed, PattersInsteadOfHissing)
{
    bool const light = GetParam() == "summer.m4a" || GetParam() == "spring.m4a" || GetParam() == "forrest_master.m4a";
    EXPECT_GE(bandKurtosis(onePass(bankFile(GetParam()))), light ? 15.0 : 8.0);
}

INSTANTIATE_TEST_SUITE_P(Bank, RainBed, ::testing::ValuesIn(rainBedNames()), fileTestName);

TEST(RainBeds, HeavyRainIsDarkerAndLessSpikyThanLightRain)
{
    StereoBuffer const light = onePass(bankFile("summer.m4a"));
    StereoBuffer const heavy = onePass(bankFile("heavy.m4a"));
    // Bigger drops ring and tick lower (Minnaert frequency and v/D fall as drops grow) ...
    EXPECT_LT(spectralCentroid(heavy), spectralCentroid(light));
    // ... and dense rain is a steadier roar than a sparse patter.
    EXPECT_GT(crestFactorDb(light), crestFactorDb(heavy));
}

// Six beds that a listener can tell apart: every pair differs by a clear margin in spectral
// balance (octave-band profile), brightness or spikiness.
TEST(RainBeds, AreMeasurablyDistinct)
{
    struct Traits {
        std::string name;
        std::vector<double> bands;
        double centroid;
        double crest;
    };
    std::vector<Traits> beds;
    for (auto const& name : rainBedNames()) {
        StereoBuffer const pass = onePass(bankFile(name));
        beds.push_back({ name, octaveBandProfile(pass), spectralCentroid(pass), crestFactorDb(pass) });
    }
    for (std::size_t a = 0; a < beds.size(); ++a)
        for (std::size_t b = a + 1; b < beds.size(); ++b) {
            double squares = 0.0;
            for (std::size_t k = 0; k < beds[a].bands.size(); ++k)
                squares += std::pow(beds[a].bands[k] - beds[b].bands[k], 2.0);
            double const profileDistance = std::sqrt(squares / static_cast<double>(beds[a].bands.size()));
            double const centroidRatio = std::abs(std::log2(beds[a].centroid / beds[b].centroid));
            double const crestDifference = std::abs(beds[a].crest - beds[b].crest);
            bool const distinct = profileDistance >= 1.5 || centroidRatio >= 0.1 || crestDifference >= 1.5;
            EXPECT_TRUE(distinct) << beds[a].name << " and " << beds[b].name << ": octave profiles differ by "
                                  << profileDistance << " dB RMS, centroids by " << centroidRatio
                                  << " octaves, crest factors by " << crestDifference << " dB";
        }
}

}
}
