// The rain beds against a field recording of rain: how alike the two ears hear each band, and
// no narrow line (a hum or whistle the ear picks out of the noise) in the beds, brook or claps.

#include "BankFiles.h"
#include "tools/soundbank/analysis/TextureStatistics.h"
#include "tools/soundbank/analysis/TonalLines.h"

#include <gtest/gtest.h>

namespace nimbrel::soundbank::test {
namespace {

class RainTexture : public ::testing::TestWithParam<std::string> { };

// The body of real rain (below 2 kHz) is one wide source, about 0.9 correlated between the ears;
// above 4 kHz each drop lands somewhere else, about 0.
TEST_P(RainTexture, HasACoherentBodyAndScatteredDrops)
{
    auto const texture = measureTexture(bankWindow(GetParam(), 40.0, 10.0));
    EXPECT_GE(texture.channelCorrelation(0.0, 2000.0), 0.7);
    EXPECT_LE(texture.channelCorrelation(4000.0, 16001.0), 0.2);
}

INSTANTIATE_TEST_SUITE_P(Bank, RainTexture, ::testing::ValuesIn(rainBedNames()), fileTestName);

class NoiseRecording : public ::testing::TestWithParam<std::string> { };

TEST_P(NoiseRecording, CarriesNoNarrowLine)
{
    auto const line = strongestTonalLine(bankWindow(GetParam(), 20.0 * (GetParam().rfind("thunder", 0) != 0), 20.0));
    EXPECT_LE(line.overNeighbourhoodDb, 6.0) << "at " << line.frequencyHz << " Hz";
}

// The beds, the brook, and the long peals (thunder3 and thunder4): a steady line in them is a hum.
// The near claps are left out: over their second or two of crack the spectrum has too few frames
// to average, and chance alone lifts single bins 6-10 dB over their neighbours.
std::vector<std::string> noiseRecordings()
{
    auto all = rainBedNames();
    for (char const* name : { "elements_3.m4a", "thunder3.m4a", "thunder4.m4a" })
        all.emplace_back(name);
    return all;
}

INSTANTIATE_TEST_SUITE_P(Bank, NoiseRecording, ::testing::ValuesIn(noiseRecordings()), fileTestName);

}
}
