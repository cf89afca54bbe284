// The rain beds played as texture voices, measured by the recurrence measure: what a listener
// would learn of a loop (which drop follows which) never comes back.

#include "BankFiles.h"
#include "engine/Recordings.h"
#include "platform/audio/LoopingStream.h"
#include "platform/audio/TextureRandom.h"
#include "platform/audio/TextureStream.h"
#include "tools/soundbank/analysis/Recurrence.h"
#include "tools/soundbank/io/M4aWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace nimbrel::soundbank::test {
namespace {

// The bed's first 16 s made into a loop of its own (its end blended into its head with equal
// power) and encoded as the bank encodes loops: a 48 s render hears the loop player go round three
// times, as twelve minutes of a bank's 240 s bed would, and stays cheap enough for every test run.
constexpr std::size_t loopFrames = 750 * 1024;
constexpr std::size_t blendFrames = 48000;
constexpr double renderSeconds = 48.0;

std::filesystem::path shortLoopOf(std::string const& name)
{
    StereoBuffer const pass = onePass(bankFile(name));
    StereoBuffer loop(loopFrames);
    for (std::size_t i = 0; i < loopFrames; ++i) {
        double const w
            = i < blendFrames ? std::sin(std::numbers::pi / 2.0 * static_cast<double>(i) / blendFrames) : 1.0;
        double const tail
            = i < blendFrames ? std::cos(std::numbers::pi / 2.0 * static_cast<double>(i) / blendFrames) : 0.0;
        loop.left[i] = static_cast<float>(w * pass.left[i] + tail * pass.left[loopFrames + i]);
        loop.right[i] = static_cast<float>(w * pass.right[i] + tail * pass.right[loopFrames + i]);
    }
    LoopLayout const layout { .start = 4096, .length = loopFrames, .crossfade = 2048 };
    auto const path = std::filesystem::path(::testing::TempDir()) / ("short-" + name);
    auto const written = writeM4a(path, layOutLoop(loop, layout), layout, 192000);
    EXPECT_TRUE(written) << written.error();
    return path;
}

StereoBuffer render(platform::RecordingStream& stream)
{
    auto const frames = static_cast<std::size_t>(renderSeconds * kSampleRate);
    StereoBuffer out(frames);
    std::vector<float> block(4096 * 2);
    for (std::size_t done = 0; done < frames;) {
        if (stream.remainingInPass() == 0)
            stream.beginNextPass(true);
        std::size_t const got = stream.read(block.data(), std::min<std::size_t>(4096, frames - done));
        EXPECT_GT(got, 0u);
        if (got == 0)
            break;
        for (std::size_t i = 0; i < got; ++i) {
            out.left[done + i] = block[i * 2];
            out.right[done + i] = block[i * 2 + 1];
        }
        done += got;
    }
    return out;
}

class TextureRecurrence : public ::testing::TestWithParam<std::string> { };

TEST_P(TextureRecurrence, RainBedAsATextureNeverComesBack)
{
    auto const path = shortLoopOf(GetParam());
    auto recipe = textures::forFile(GetParam());
    ASSERT_TRUE(recipe);

    // The loop as recorded: every stretch has twins (the fault a texture mends).
    auto decoder = platform::Decoder::open(path);
    ASSERT_TRUE(decoder) << decoder.error();
    platform::LoopingStream loop(std::move(decoder.value()));
    auto const looped = measureRecurrence(render(loop));
    EXPECT_GT(looped.largest, 0.95);
    EXPECT_GT(looped.median, 0.9);

    decoder = platform::Decoder::open(path);
    ASSERT_TRUE(decoder) << decoder.error();
    platform::TextureStream texture(std::move(decoder.value()), path, *recipe, platform::textureSeedFor(1, GetParam()));
    auto const figures = measureRecurrence(render(texture));
    EXPECT_GT(figures.stretches, 15u);
    EXPECT_LE(figures.largest, 0.9);
    EXPECT_LE(figures.median, 0.5);
    RecordProperty("loop", std::to_string(looped.largest) + " / " + std::to_string(looped.median));
    RecordProperty("texture", std::to_string(figures.largest) + " / " + std::to_string(figures.median));
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Beds, TextureRecurrence, ::testing::Values("heavy.m4a", "summer.m4a"), fileTestName);

}
}
