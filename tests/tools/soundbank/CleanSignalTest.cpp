// What a speaker and a mono listener need of every recording: no offset (a step at every start
// and stop, and wasted excursion), and mood pads whose bass is one source in both channels.

#include "BankFiles.h"
#include "tools/soundbank/analysis/TextureStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace nimbrel::soundbank::test {
namespace {

double meanOf(std::vector<float> const& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += v;
    return x.empty() ? 0.0 : sum / static_cast<double>(x.size());
}

class EveryRecording : public ::testing::TestWithParam<std::string> { };

// Twenty seconds of a loop hold thousands of drops, calls or cycles: their mean is the offset
// (a bed at -20 LUFS averages out to well under 0.0001 over them). A clap is taken whole.
TEST_P(EveryRecording, HasNoOffset)
{
    StereoBuffer const window = bankWindow(GetParam(), 30.0 * (GetParam().rfind("thunder", 0) != 0), 20.0);
    ASSERT_GT(window.frames(), 48000u);
    EXPECT_LT(std::abs(meanOf(window.left)), 0.0005);
    EXPECT_LT(std::abs(meanOf(window.right)), 0.0005);
}

std::vector<std::string> everyRecording()
{
    auto all = loopingNames();
    for (auto const& clap : clapNames())
        all.push_back(clap);
    return all;
}

INSTANTIATE_TEST_SUITE_P(Bank, EveryRecording, ::testing::ValuesIn(everyRecording()), fileTestName);

// Below about 200 Hz a pad is one source: its channels correlate in every band there that carries
// the pad (a mono speaker keeps the bass, no phasiness against the rain's coherent body).
class PadStereo : public ::testing::TestWithParam<std::string> { };

TEST_P(PadStereo, HasACorrelatedLowEnd)
{
    auto const texture = measureTexture(bankWindow(GetParam(), 20.0, 10.0));
    double loudest = -300.0;
    for (auto const& band : texture.bands)
        loudest = std::max(loudest, band.powerDb);
    int measured = 0;
    for (auto const& band : texture.bands) {
        if (band.centreHz < 200.0 && band.powerDb > loudest - 30.0) {
            EXPECT_GE(band.channelCorrelation, 0.8) << band.centreHz << " Hz";
            ++measured;
        }
    }
    EXPECT_GE(measured, 2);
}

INSTANTIATE_TEST_SUITE_P(Bank, PadStereo, ::testing::Values("pad5.m4a", "pad4.m4a", "pad1.m4a"), fileTestName);

}
}
