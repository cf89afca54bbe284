#include "platform/audio/TextureStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "AudioFixtures.h"
#include "ManualAudio.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/BirdEvents.h"

using namespace nimbrel::platform;

namespace {

constexpr std::int64_t k = 4096;
constexpr std::int64_t fade = 2048;
constexpr std::int64_t loopFrames = 48 * 1024;

// Noise in ALAC (bit-exact) laid out as the bank lays loops out: one second of loop.
std::filesystem::path noiseLoop()
{
    return nimbrel::test::loopFixture("texture_noise.m4a", nimbrel::test::alacArguments,
        "anoisesrc=sample_rate=48000:amplitude=0.3:seed=7,pan=stereo|c0=c0|c1=-0.5*c0", k, loopFrames, fade);
}

double frequencyOfTone()
{
    return 48000.0 * 450 / static_cast<double>(loopFrames); // whole periods per loop
}

std::filesystem::path toneLoop()
{
    std::string const f = std::to_string(frequencyOfTone());
    return nimbrel::test::loopFixture("texture_tone.m4a", nimbrel::test::alacArguments,
        "aevalsrc=0.5*sin(2*PI*" + f + "*t)|0.5*sin(2*PI*" + f + "*t):s=48000:c=stereo", k, loopFrames, fade);
}

std::unique_ptr<TextureStream> openTexture(
    std::filesystem::path const& path, TextureRecipe const& recipe, std::uint64_t seed)
{
    auto decoder = Decoder::open(path);
    EXPECT_TRUE(decoder) << decoder.error();
    return std::make_unique<TextureStream>(std::move(decoder.value()), path, recipe, seed);
}

// Reads `frames` frames in reads of `chunk` frames, passing from pass to pass as a looping voice does.
std::vector<float> readFrames(TextureStream& stream, std::size_t frames, std::size_t chunk)
{
    std::vector<float> out(frames * 2);
    std::size_t done = 0;
    while (done < frames) {
        if (stream.remainingInPass() == 0)
            stream.beginNextPass(true);
        std::size_t const got = stream.read(out.data() + done * 2, std::min(chunk, frames - done));
        EXPECT_GT(got, 0u);
        if (got == 0)
            break;
        done += got;
    }
    return out;
}

TextureRecipe rainRecipe()
{
    return { .floor = {}, .drops = { 40, 30.0, 0.1, 0.6, 0.1, -14.0, 0.9 }, .birds = {} };
}

// Everything random comes from the seed and is counted in frames: the same seed gives the same
// frames whether the worker reads 4096 frames at a time or 77, and another seed another texture.
TEST(TextureStream, SameSeedSameFramesWhateverTheReadsAnotherSeedDiffers)
{
    auto path = noiseLoop();
    TextureRecipe recipe = rainRecipe();
    recipe.birds = { 3, 30.0, -14.0, 0.8 };
    std::size_t const frames = 2 * static_cast<std::size_t>(loopFrames);
    auto large = openTexture(path, recipe, 11);
    auto small = openTexture(path, recipe, 11);
    auto other = openTexture(path, recipe, 12);
    auto a = readFrames(*large, frames, 4096);
    auto b = readFrames(*small, frames, 77);
    auto c = readFrames(*other, frames, 4096);
    EXPECT_EQ(a, b);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        differing += a[i] != c[i];
    EXPECT_GT(differing, a.size() * 9 / 10);
}

// Passes keep the recording's loop length (a player's duration and number of loops mean what they
// meant), and no pass is a copy of another: the floor has no cycle.
TEST(TextureStream, PassesKeepTheLoopLengthButNeverRepeat)
{
    auto path = noiseLoop();
    TextureRecipe recipe;
    // Segments as short against this one-second loop as the beds' are against theirs, and even at
    // the recorded rate.
    recipe.floor = { 0.1, 0.3, 0.01, 0.03, 0.0, false };
    auto stream = openTexture(path, recipe, 3);
    ASSERT_FALSE(stream->failed());
    EXPECT_EQ(stream->remainingInPass(), loopFrames);
    auto pass1 = readFrames(*stream, static_cast<std::size_t>(loopFrames), 5000);
    EXPECT_EQ(stream->remainingInPass(), 0);
    EXPECT_EQ(stream->read(pass1.data(), 10), 0u); // never across the pass's end
    stream->beginNextPass(true);
    auto pass2 = readFrames(*stream, static_cast<std::size_t>(loopFrames), 5000);
    double dot = 0, energy1 = 0, energy2 = 0;
    for (std::size_t i = 0; i < pass1.size(); ++i) {
        dot += pass1[i] * pass2[i];
        energy1 += pass1[i] * pass1[i];
        energy2 += pass2[i] * pass2[i];
    }
    EXPECT_GT(energy1, 0.0);
    EXPECT_LT(std::fabs(dot) / std::sqrt(energy1 * energy2), 0.2);
}

// At the recorded rate, between cross-fades the floor is the decoded loop itself, frame for frame:
// every stretch of the output is found in the loop (where it wraps, across its seam's blend).
TEST(TextureStream, SegmentsAtTheRecordedRateAreTheLoopItself)
{
    auto path = noiseLoop();
    auto x = nimbrel::test::decodeWithTool(path);
    TextureRecipe recipe;
    recipe.floor = { 0.2, 0.3, 0.01, 0.02, 0.0, false };
    auto stream = openTexture(path, recipe, 5);
    auto out = readFrames(*stream, 24000, 1000);
    // The first segment lasts at least 0.2 s: its first 100 frames are somewhere in the loop.
    auto const loopBegin = x.begin() + k * 2;
    auto const loopEnd = loopBegin + loopFrames * 2;
    auto found = std::search(loopBegin, loopEnd, out.begin(), out.begin() + 200);
    ASSERT_NE(found, loopEnd);
    std::size_t const at = static_cast<std::size_t>(found - loopBegin);
    for (std::size_t i = 0; i < 2 * 9000; ++i)
        ASSERT_EQ(out[i], loopBegin[static_cast<std::ptrdiff_t>((at + i) % static_cast<std::size_t>(loopFrames * 2))])
            << i;
}

// Largest change between neighbouring samples of either channel.
float largestStep(std::vector<float> const& samples)
{
    float largest = 0;
    for (std::size_t f = 1; f < samples.size() / 2; ++f)
        for (int c = 0; c < 2; ++c)
            largest = std::max(largest, std::fabs(samples[f * 2 + c] - samples[(f - 1) * 2 + c]));
    return largest;
}

// The cross-fades join stretches from two places at two rates without a click: through many
// joins of a tone the signal never changes faster than the tone itself (played up to 3 % fast)
// allows, where a cut would jump by up to the tone's whole swing.
TEST(TextureStream, CrossFadesJoinWithoutClicks)
{
    auto path = toneLoop();
    TextureRecipe recipe;
    recipe.floor = { 0.05, 0.1, 0.01, 0.03, 0.03, false };
    auto stream = openTexture(path, recipe, 9);
    auto out = readFrames(*stream, 96000, 4096); // about 30 joins
    float const toneStep = static_cast<float>(0.5 * 2 * std::numbers::pi * frequencyOfTone() * 1.03 / 48000);
    EXPECT_LE(largestStep(out), toneStep * 1.5f);
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 0.5f * std::sqrt(2.0f) + 0.01f); // equal power: at most the two halves' sum
}

// A recording that cannot be opened a second time leaves the stream failed, not reading garbage.
TEST(TextureStream, FloorThatCannotBeReopenedFails)
{
    auto source = noiseLoop();
    auto copy = nimbrel::test::fixtureDirectory() / "texture_vanishing.m4a";
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    auto decoder = Decoder::open(copy);
    ASSERT_TRUE(decoder);
    std::filesystem::remove(copy);
    TextureStream stream(std::move(decoder.value()), copy, TextureRecipe {}, 1);
    EXPECT_TRUE(stream.failed());
    float frame[2];
    EXPECT_EQ(stream.read(frame, 1), 0u);
}

// Through the player: a texture voice keeps the player's meaning. It loops for ever at -1; with no
// loops it plays one pass of the recording's length and ends; its volume scales it.
TEST(TextureStream, PlayerWithATextureKeepsItsContract)
{
    auto path = noiseLoop();
    nimbrel::test::ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, path, rainRecipe());
    ASSERT_TRUE(player);
    EXPECT_DOUBLE_EQ(player.duration(), static_cast<double>(loopFrames) / 48000);
    player.play();
    auto once = audio.advance(1.5 * static_cast<double>(loopFrames) / 48000);
    EXPECT_FALSE(player.isPlaying());
    auto const playedUntil = static_cast<std::size_t>(loopFrames) * 2;
    EXPECT_TRUE(std::any_of(once.begin() + static_cast<std::ptrdiff_t>(playedUntil) - 2000,
        once.begin() + static_cast<std::ptrdiff_t>(playedUntil), [](float v) { return v != 0.0f; }));
    EXPECT_TRUE(std::all_of(
        once.begin() + static_cast<std::ptrdiff_t>(playedUntil), once.end(), [](float v) { return v == 0.0f; }));

    player.setNumberOfLoops(-1);
    player.setVolume(0.0f);
    player.play();
    auto silent = audio.advance(0.5);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));
    player.setVolume(1.0f);
    auto endless = audio.advance(3.0 * static_cast<double>(loopFrames) / 48000);
    EXPECT_TRUE(player.isPlaying());
    std::size_t const quiet = static_cast<std::size_t>(std::count(endless.begin(), endless.end(), 0.0f));
    EXPECT_LT(quiet, endless.size() / 100);
}

// Birds sing phrases with silences of seconds between them, and the same bird's phrases differ.
TEST(BirdEvents, PhrasesComeWithSilencesOfSecondsBetween)
{
    BirdEvents birds({ 2, 6.0, -14.0, 0.8 }, 21);
    std::vector<float> out(48000 * 60 * 2, 0.0f);
    for (std::size_t at = 0; at < out.size(); at += 960 * 2)
        birds.addTo(out.data() + at, 960);
    // Loudness by 50 ms: the silent stretches, the longest one, and the phrases (runs of sound).
    int longestSilence = 0, silence = 0, phrases = 0;
    bool sounding = false;
    float peak = 0;
    for (std::size_t frame = 0; frame + 2400 <= out.size() / 2; frame += 2400) {
        float block = 0;
        for (std::size_t i = frame * 2; i < (frame + 2400) * 2; ++i)
            block = std::max(block, std::fabs(out[i]));
        peak = std::max(peak, block);
        bool const now = block > 1e-4f;
        silence = now ? 0 : silence + 1;
        longestSilence = std::max(longestSilence, silence);
        phrases += now && !sounding;
        sounding = now;
    }
    EXPECT_GE(longestSilence * 0.05, 3.0);
    EXPECT_GE(phrases, 5);
    EXPECT_LE(peak, 0.25f);
}

}
