#include "platform/audio/Decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "AudioFixtures.h"

using namespace nimbrel::platform;
using nimbrel::test::aacArguments;
using nimbrel::test::alacArguments;
using nimbrel::test::wavArguments;

namespace {

std::unique_ptr<Decoder> openOrFail(std::filesystem::path const& path)
{
    auto result = Decoder::open(path);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? std::move(result.value()) : nullptr;
}

std::vector<float> readAll(Decoder& decoder, std::size_t chunk = 1000)
{
    std::vector<float> samples;
    std::vector<float> buffer(chunk * 2);
    while (std::size_t got = decoder.read(buffer.data(), chunk))
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got * 2));
    return samples;
}

float maxDifference(float const* a, float const* b, std::size_t count)
{
    float worst = 0;
    for (std::size_t i = 0; i < count; ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

struct LengthCase {
    char const* name;
    std::string const* codec;
    std::int64_t frames;
    bool noise;
};

class DecodedLength : public testing::TestWithParam<LengthCase> { };

// The decoded stream has exactly the frames that were encoded, although AAC rounds the stream
// up to whole 1024-frame packets (FFmpeg returns that padding unless it is cut), and it equals
// the tool's decoding of the same frames.
TEST_P(DecodedLength, IsExactAndMatchesTheToolsDecoding)
{
    auto const& param = GetParam();
    auto path = param.noise ? nimbrel::test::noiseFixture(param.name, *param.codec, param.frames)
                            : nimbrel::test::toneFixture(param.name, *param.codec, param.frames, 441);
    auto decoder = openOrFail(path);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->length(), param.frames);
    auto samples = readAll(*decoder, 777);
    ASSERT_EQ(static_cast<std::int64_t>(samples.size()), param.frames * 2);
    EXPECT_EQ(decoder->read(samples.data(), 10), 0u);

    auto reference = nimbrel::test::decodeWithTool(path);
    ASSERT_GE(reference.size(), samples.size());
    EXPECT_LE(maxDifference(samples.data(), reference.data(), samples.size()), 1e-6f);
}

std::string const flacArguments = "-c:a flac";

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodedLength,
    testing::Values(LengthCase { "aac_1440000.m4a", &aacArguments, 1440000, true },
        LengthCase { "aac_odd_100001.m4a", &aacArguments, 100001, false },
        LengthCase { "aac_one_packet_less_1023.m4a", &aacArguments, 1023, true },
        LengthCase { "aac_tiny_100.m4a", &aacArguments, 100, false },
        LengthCase { "aac_packet_and_one_1025.m4a", &aacArguments, 1025, true },
        LengthCase { "alac_odd_12347.m4a", &alacArguments, 12347, true },
        LengthCase { "wav_odd_777.wav", &wavArguments, 777, false },
        LengthCase { "flac_odd_9999.flac", &flacArguments, 9999, true }),
    [](testing::TestParamInfo<LengthCase> const& testInfo) {
        std::string name = testInfo.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// MP3's encoder delay (1105 frames from LAME) is not a whole packet: the first packet is trimmed
// in part, not dropped, and what follows keeps its place. (An MP3's stated length is the
// container's estimate, delay and padding included, so only the frames are compared.)
TEST(Decoder, TrimsAPartlySkippedFirstPacket)
{
    auto path = nimbrel::test::toneFixture("mp3_odd_48001.mp3", "-c:a libmp3lame -b:a 192k", 48001, 441);
    auto decoder = openOrFail(path);
    ASSERT_TRUE(decoder);
    auto samples = readAll(*decoder, 777);
    auto reference = nimbrel::test::decodeWithTool(path);
    ASSERT_EQ(samples.size(), reference.size());
    EXPECT_LE(maxDifference(samples.data(), reference.data(), samples.size()), 1e-6f);
}

// After a seek the decoder gives exactly the frames of a decoding from the start (AAC noise
// bands included, whose random generator a plain seek in the stream would not restore),
// so every pass of a loop is identical.
TEST(Decoder, SeekGivesTheFramesOfAContinuousDecoding)
{
    for (auto const* codec : { &aacArguments, &alacArguments, &wavArguments }) {
        std::string const name
            = "seek_noise" + std::to_string(codec->size()) + (codec == &wavArguments ? ".wav" : ".m4a");
        auto decoder = openOrFail(nimbrel::test::noiseFixture(name, *codec, 60000));
        ASSERT_TRUE(decoder);
        auto whole = readAll(*decoder);
        ASSERT_EQ(whole.size(), 120000u);
        for (std::int64_t target : { 0, 1, 1024, 4096, 10001, 59990, 59999 }) {
            ASSERT_TRUE(decoder->seek(target));
            EXPECT_EQ(decoder->position(), target);
            std::vector<float> part(2000 * 2);
            std::size_t got = decoder->read(part.data(), 2000);
            ASSERT_EQ(got, static_cast<std::size_t>(std::min<std::int64_t>(2000, 60000 - target))) << name;
            EXPECT_EQ(maxDifference(part.data(), whole.data() + target * 2, got * 2), 0.0f) << name << " at " << target;
        }
    }
}

// Seeking near a frame skips decoding what precedes it but still lands on that frame: a tone read
// from there is on its phase (AAC's coding error aside), at the start of the file, deep into it
// and at its last frames; in a codec without decoder state it is the exact frames.
TEST(Decoder, SeekNearLandsOnTheFrame)
{
    std::string const tone = "aevalsrc=0.5*sin(2*PI*375*t)|0.5*sin(2*PI*375*t):s=48000:c=stereo:d=3";
    for (auto const* codec : { &aacArguments, &alacArguments }) {
        std::string const name = "seek_near" + std::to_string(codec->size()) + ".m4a";
        auto decoder = openOrFail(nimbrel::test::makeFixture(name, "-f lavfi -i '" + tone + "' " + *codec));
        ASSERT_TRUE(decoder);
        auto whole = readAll(*decoder);
        auto const frames = static_cast<std::int64_t>(whole.size() / 2);
        for (std::int64_t target :
            { std::int64_t { 0 }, std::int64_t { 3000 }, std::int64_t { 100001 }, frames - 500 }) {
            ASSERT_TRUE(decoder->seekNear(target));
            EXPECT_EQ(decoder->position(), target);
            std::vector<float> part(1000 * 2);
            std::size_t got = decoder->read(part.data(), 1000);
            ASSERT_EQ(got, static_cast<std::size_t>(std::min<std::int64_t>(1000, frames - target))) << name;
            float const tolerance = codec == &alacArguments ? 0.0f : 0.02f;
            EXPECT_LE(maxDifference(part.data(), whole.data() + target * 2, got * 2), tolerance)
                << name << " at " << target;
        }
    }
}

TEST(Decoder, ReadsLoopTagsAndIgnoresInvalidOnes)
{
    std::string const source = "aevalsrc=0.5*sin(2*PI*375*t):s=48000:c=stereo";
    auto tagged = openOrFail(nimbrel::test::loopFixture("tags_valid.m4a", alacArguments, source, 4096, 16384, 2048));
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->length(), 4096 * 2 + 16384);
    EXPECT_TRUE(tagged->loopPoints().fromTags);
    EXPECT_EQ(tagged->loopPoints().start, 4096);
    EXPECT_EQ(tagged->loopPoints().length, 16384);
    EXPECT_EQ(tagged->loopPoints().crossfade, 2048);

    // A loop that would run past the end of the file.
    auto broken = openOrFail(nimbrel::test::makeFixture("tags_invalid.m4a",
        "-f lavfi -i \"" + source + "\" -af atrim=end_sample=8000 " + alacArguments
            + " -movflags use_metadata_tags -metadata nimbrel_loop_start=4096 -metadata nimbrel_loop_length=8192"));
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->loopPoints().fromTags);
    EXPECT_EQ(broken->loopPoints().start, 0);
    EXPECT_EQ(broken->loopPoints().length, 8000);
    EXPECT_EQ(broken->loopPoints().crossfade, 0);
}

// The gain tag gives a linear playback gain; a malformed or absurd tag is ignored (gain 1).
TEST(Decoder, ReadsTheGainTagAndIgnoresInvalidOnes)
{
    struct Case {
        char const* name;
        char const* tag;
        float gain;
    };
    for (Case const c : { Case { "gain_plus6", "6.02", 2.0f }, Case { "gain_minus12", "-12.04", 0.25f },
             Case { "gain_text", "loud", 1.0f }, Case { "gain_huge", "60", 1.0f },
             Case { "gain_none", nullptr, 1.0f } }) {
        std::string tag = c.tag ? std::string(" -movflags use_metadata_tags -metadata nimbrel_gain_db=") + c.tag : "";
        auto decoder = openOrFail(nimbrel::test::makeFixture(std::string(c.name) + ".m4a",
            "-f lavfi -i \"aevalsrc=0.1|0.1:s=48000:c=stereo\" -af atrim=end_sample=4800 " + alacArguments + tag));
        ASSERT_TRUE(decoder) << c.name;
        EXPECT_NEAR(decoder->playbackGain(), c.gain, 1e-3) << c.name;
        EXPECT_FALSE(decoder->monoSource()) << c.name;
    }
    auto mono = openOrFail(nimbrel::test::makeFixture(
        "gain_mono.wav", "-f lavfi -i \"aevalsrc=0.1:s=48000:c=mono\" -af atrim=end_sample=4800 " + wavArguments));
    ASSERT_TRUE(mono);
    EXPECT_TRUE(mono->monoSource());
}

// Other sample rates are converted: the length follows the duration.
TEST(Decoder, ConvertsOtherSampleRates)
{
    auto path = nimbrel::test::makeFixture("rate_44100.wav",
        "-f lavfi -i \"aevalsrc=0.5*sin(2*PI*441*t):s=44100:c=stereo\" -af atrim=end_sample=44100 -c:a pcm_s16le");
    auto decoder = openOrFail(path);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->sourceSampleRate(), 44100);
    EXPECT_EQ(decoder->length(), 48000);
    EXPECT_EQ(readAll(*decoder).size(), 96000u);
}

TEST(Decoder, RefusesWhatIsNotPlayableAudio)
{
    auto directory = nimbrel::test::fixtureDirectory();
    std::ofstream(directory / "text.m4a") << "this is not audio at all, just some words\n";
    std::ofstream(directory / "empty.wav");
    auto zeroLength = nimbrel::test::makeFixture(
        "zero.wav", "-f lavfi -i \"anullsrc=r=48000:cl=stereo\" -af atrim=end_sample=0 -c:a pcm_s16le");
    for (auto const& path :
        { directory / "missing.m4a", directory, directory / "text.m4a", directory / "empty.wav", zeroLength }) {
        auto result = Decoder::open(path);
        EXPECT_FALSE(result.ok()) << path;
        EXPECT_FALSE(result.error().empty());
    }
}

}

namespace {

// A scratch in the middle of a recording: the packets it hits are skipped and their stretch is
// silent, and what follows keeps its place, so the end of the pass is the recording's own end.
TEST(DecoderDamage, AScratchCostsMillisecondsNotTheRestOfThePass)
{
    std::int64_t const frames = 5 * 48000;
    auto const intact = nimbrel::test::toneFixture("scratch-source.m4a", aacArguments, frames, 441);
    auto const scratched = std::filesystem::path(testing::TempDir()) / "scratched.m4a";
    nimbrel::test::scratchedCopy(intact, scratched, 8 * 1024);

    auto reference = openOrFail(intact);
    auto decoder = openOrFail(scratched);
    ASSERT_TRUE(reference && decoder);
    EXPECT_EQ(decoder->length(), frames);
    auto const expected = readAll(*reference);
    auto const got = readAll(*decoder);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_GT(decoder->skippedPackets(), 0);

    // Every frame that differs lies within 0.6 s around the scratch (8 KiB is ~0.35 s of
    // 192 kbit/s, and the codec's overlapping windows spread it by a packet on each side).
    std::int64_t firstBad = -1, lastBad = -1;
    for (std::int64_t i = 0; i < frames; ++i) {
        if (maxDifference(&got[static_cast<std::size_t>(i) * 2], &expected[static_cast<std::size_t>(i) * 2], 2)
            > 0.02f) {
            if (firstBad < 0)
                firstBad = i;
            lastBad = i;
        }
    }
    ASSERT_GE(firstBad, 0) << "the scratch changed nothing";
    EXPECT_LT(lastBad - firstBad, 48000 * 6 / 10) << "damaged from " << firstBad << " to " << lastBad;
    EXPECT_LT(lastBad, frames * 3 / 4);
    std::remove(scratched.c_str());
}

}
