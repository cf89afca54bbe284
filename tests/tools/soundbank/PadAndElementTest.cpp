// Mood pads and ambience elements sit under the rain; pads brighten from Sleep to Study.

#include "BankFiles.h"
#include "tools/soundbank/analysis/Loudness.h"
#include "tools/soundbank/analysis/SignalStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace nimbrel::soundbank::test {
namespace {

class UnderTheRain : public ::testing::TestWithParam<std::string> { };

TEST_P(UnderTheRain, SitsBelowTheRainBeds)
{
    auto const& file = bankFile(GetParam());
    Loudness const loudness(onePass(file));
    EXPECT_GE(loudness.integrated(), -26.0);
    EXPECT_LE(loudness.integrated(), -22.0);
    EXPECT_LE(truePeakDb(file.frames), -1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Bank, UnderTheRain, ::testing::Values("birds.m4a", "custom1.m4a", "elements_3.m4a"), fileTestName);

// Power of the mid signal within [low, high) Hz, from the long-term spectrum (4096-point bins).
double bandPower(std::vector<double> const& spectrum, double low, double high)
{
    double sum = 0.0;
    for (std::size_t k = 0; k < spectrum.size(); ++k) {
        double const f = static_cast<double>(k) * 48000.0 / 4096.0;
        if (f >= low && f < high)
            sum += spectrum[k];
    }
    return sum;
}

// A mood pad at the engine's 0.6 sits 3-6 LU under a bed at 0.9, and in some third-octave band
// it is louder than every bed: present, not buried. Each bed is measured once for all the pads.
TEST(MoodPads, SitAFewLuUnderEachBedAndAreHeardInTheirBands)
{
    struct Bed {
        std::string name;
        double level; // at the engine's 0.9
        std::vector<double> spectrum;
    };
    std::vector<Bed> beds;
    for (auto const& bedName : rainBedNames()) {
        StereoBuffer const bed = onePass(bankFile(bedName));
        beds.push_back({ bedName, Loudness(bed).integrated() + 20.0 * std::log10(0.9), powerSpectrum(bed) });
    }
    for (char const* padName : { "pad5.m4a", "pad4.m4a", "pad1.m4a" }) {
        auto const& file = bankFile(padName);
        EXPECT_LE(truePeakDb(file.frames), -1.0) << padName;
        StereoBuffer const pad = onePass(file);
        double const padLevel = Loudness(pad).integrated() + 20.0 * std::log10(0.6);
        auto const padSpectrum = powerSpectrum(pad);
        for (auto const& bed : beds) {
            double const below = bed.level - padLevel;
            EXPECT_GE(below, 3.0) << padName << " under " << bed.name;
            EXPECT_LE(below, 6.0) << padName << " under " << bed.name;
            bool heard = false;
            for (double low = 63.0; low < 2000.0; low *= std::pow(2.0, 1.0 / 3.0)) {
                double const high = low * std::pow(2.0, 1.0 / 3.0);
                heard = heard || 0.36 * bandPower(padSpectrum, low, high) > 0.81 * bandPower(bed.spectrum, low, high);
            }
            EXPECT_TRUE(heard) << padName << " buried under " << bed.name;
        }
    }
}

TEST(MoodPads, BrightenFromSleepToRelaxToStudy)
{
    double const sleep = spectralCentroid(onePass(bankFile("pad5.m4a")));
    double const relax = spectralCentroid(onePass(bankFile("pad4.m4a")));
    double const study = spectralCentroid(onePass(bankFile("pad1.m4a")));
    EXPECT_LT(sleep, relax);
    EXPECT_LT(relax, study);
}

}
}
