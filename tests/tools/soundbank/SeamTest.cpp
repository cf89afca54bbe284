// Every looping recording wraps without a click: played across its loop point, the wrap scores
// no worse on the linear-prediction click test than most random points of the same file.

#include "BankFiles.h"
#include "tools/soundbank/analysis/ListenerMeasures.h"
#include "tools/soundbank/analysis/SeamScore.h"
#include "tools/soundbank/io/M4aReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace nimbrel::soundbank::test {
namespace {

class Seam : public ::testing::TestWithParam<std::string> { };

TEST_P(Seam, FileHoldsTheLoopLayout)
{
    auto const& file = bankFile(GetParam());
    ASSERT_TRUE(file.loop.fromTags);
    EXPECT_EQ(file.loop.start, 4096);
    EXPECT_EQ(file.loop.crossfade, 2048);
    EXPECT_EQ(file.loop.length % 1024, 0);
    // The decoder's length is exact: tail + loop + head, no priming, no padding.
    EXPECT_EQ(static_cast<std::int64_t>(file.frames.frames()), file.loop.length + 2 * file.loop.start);
    // Both copies of the head hold the same sound (up to coding noise).
    double difference = 0.0, power = 0.0;
    auto const start = static_cast<std::size_t>(file.loop.start);
    auto const length = static_cast<std::size_t>(file.loop.length);
    for (std::size_t i = 0; i < 2048; ++i) {
        double const a = file.frames.left[start + i];
        double const b = file.frames.left[start + length + i];
        difference += (a - b) * (a - b);
        power += a * a;
    }
    EXPECT_LT(10.0 * std::log10(difference / power), -6.0);
}

TEST_P(Seam, WrapsWithoutAClick)
{
    auto const& file = bankFile(GetParam());
    ASSERT_TRUE(file.loop.fromTags);
    // Every wrap blends the same end into the same start, so the sound around each is the same:
    // one wrap between two passes stands for them all.
    StereoBuffer const played = playedLoop(file, 2);
    auto const n = static_cast<std::size_t>(file.loop.length);
    SeamRanking const ranking = rankSeam(played, n, { n });
    EXPECT_LT(ranking.rank, 0.95) << "the wrap scores " << ranking.seamScore << ", 95th percentile of random points "
                                  << ranking.percentile95;
}

INSTANTIATE_TEST_SUITE_P(Bank, Seam, ::testing::ValuesIn(loopingNames()), fileTestName);

// Beds and elements vary at random, with no rhythm a listener could learn: their level in each
// band is nowhere alike at two moments 5 s to half a loop apart (normalised autocorrelation at
// most 0.3). Pads are left out: their slow chord swell is meant to be regular.
class NoRhythm : public ::testing::TestWithParam<std::string> { };

TEST_P(NoRhythm, LevelDoesNotRepeatWithinTheLoop)
{
    EXPECT_LE(largestSelfSimilarity(onePass(bankFile(GetParam()))), 0.3);
}

INSTANTIATE_TEST_SUITE_P(Bank, NoRhythm,
    ::testing::Values("summer.m4a", "spring.m4a", "heavy.m4a", "forrest_master.m4a", "super_1.m4a", "rolling.m4a",
        "birds.m4a", "custom1.m4a", "elements_3.m4a"),
    fileTestName);

// Against a bed, an element's pass starts a whole 16 s later each time round, so a bird's call
// heard at some moment of the rain does not come back at that moment on the next pass.
TEST(NoRhythm, ElementsDriftAgainstTheBeds)
{
    for (auto const& bed : rainBedNames())
        for (char const* element : { "birds.m4a", "custom1.m4a", "elements_3.m4a" }) {
            std::int64_t const drift = std::abs(bankFile(element).loop.length - bankFile(bed).loop.length);
            EXPECT_GE(drift, 10 * 48000) << element << " against " << bed;
        }
}

// The generator checks its seams through the app's decoder built in the generator's own flavour
// (optimised, no sanitizers); it must read the files exactly as the app's build does, or that
// check would be about a different sound.
TEST(SeamCheck, GeneratorReaderMatchesTheAppDecoder)
{
    auto const& file = bankFile("pad1.m4a");
    auto decoded = readRecording(std::filesystem::path(NIMBREL_RESOURCE_DIR) / "pad1.m4a");
    ASSERT_TRUE(decoded) << decoded.error();
    auto const& mine = *decoded;
    ASSERT_EQ(mine.frames.frames(), file.frames.frames());
    ASSERT_TRUE(mine.loop);
    EXPECT_EQ(static_cast<std::int64_t>(mine.loop->length), file.loop.length);
    float largest = 0.0f;
    for (std::size_t i = 0; i < file.frames.frames(); ++i)
        largest = std::max(largest, std::abs(mine.frames.left[i] - file.frames.left[i]));
    EXPECT_LT(largest, 1e-5f);
}

}
}
