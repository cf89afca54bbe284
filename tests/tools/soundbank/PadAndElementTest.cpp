// Mood pads and ambience elements sit under the rain; pads brighten from Sleep to Study.

#include "BankFiles.h"
#include "tools/soundbank/analysis/Loudness.h"
#include "tools/soundbank/analysis/SignalStats.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Bank, UnderTheRain,
    ::testing::Values("birds.m4a", "custom1.m4a", "elements_3.m4a", "pad5.m4a", "pad4.m4a", "pad1.m4a"), fileTestName);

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
