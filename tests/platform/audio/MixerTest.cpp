#include "platform/audio/Mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "AudioFixtures.h"
#include "ManualAudio.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/MasterVolume.h"
#include "platform/audio/PanLaw.h"

using namespace nimbrel::platform;
using nimbrel::test::left;
using nimbrel::test::ManualAudio;
using nimbrel::test::right;

namespace {

constexpr float tolerance = 1e-6f;

// A constant 0.5 on both channels (WAV, exact): the output shows the gains directly.
std::filesystem::path constantHalf()
{
    return nimbrel::test::makeFixture("mixer_constant.wav",
        "-f lavfi -i \"aevalsrc=0.5|0.5:s=48000:c=stereo\" -af atrim=end_sample=96000 -c:a pcm_f32le");
}

std::filesystem::path constantMono()
{
    return nimbrel::test::makeFixture("mixer_constant_mono.wav",
        "-f lavfi -i \"aevalsrc=0.5:s=48000:c=mono\" -af atrim=end_sample=96000 -c:a pcm_f32le");
}

// Two different constants, so the output shows where each channel went.
std::filesystem::path constantPair()
{
    return nimbrel::test::makeFixture("mixer_constant_pair.wav",
        "-f lavfi -i \"aevalsrc=0.5|0.25:s=48000:c=stereo\" -af atrim=end_sample=96000 -c:a pcm_f32le");
}

std::filesystem::path noise()
{
    return nimbrel::test::noiseFixture("mixer_noise.m4a", nimbrel::test::alacArguments, 30000, 0.3, 7);
}

std::filesystem::path tone()
{
    return nimbrel::test::toneFixture("mixer_tone.wav", nimbrel::test::wavArguments, 20000, 330, 0.4);
}

// The mixed output of two players, started at different frames with their own volume and pan,
// equals the sum computed from the decoded recordings, sample for sample.
TEST(Mixer, OutputEqualsTheReferenceSum)
{
    ManualAudio audio;
    auto first = AudioPlayer::create(audio.system, noise());
    auto second = AudioPlayer::create(audio.system, tone());
    first.setVolume(0.5f);
    first.setPan(-0.4f);
    second.setVolume(0.3f);
    second.setPan(0.7f);
    first.play();
    audio.loop.performAfter(0.1, [&] { second.play(); }); // frame 4800

    auto output = audio.advance(1.0);
    ASSERT_EQ(output.size(), 96000u);
    auto const x = nimbrel::test::decodeWithTool(noise());
    auto const y = nimbrel::test::decodeWithTool(tone());
    PanGains const p = panGains(-0.4f, false), q = panGains(0.7f, false);
    auto add = [](float* sum, float const* frame, float volume, PanGains const& pan) {
        sum[0] += (frame[0] * pan.leftFromLeft + frame[1] * pan.leftFromRight) * volume;
        sum[1] += (frame[0] * pan.rightFromLeft + frame[1] * pan.rightFromRight) * volume;
    };
    float worst = 0;
    for (std::int64_t f = 0; f < 48000; ++f) {
        float expected[2] = { 0, 0 };
        if (f < 30000)
            add(expected, &x[f * 2], 0.5f, p);
        if (f >= 4800 && f < 4800 + 20000)
            add(expected, &y[(f - 4800) * 2], 0.3f, q);
        float const expectedLeft = expected[0], expectedRight = expected[1];
        worst = std::max(
            { worst, std::fabs(left(output, f) - expectedLeft), std::fabs(right(output, f) - expectedRight) });
    }
    EXPECT_LE(worst, tolerance);
}

// Starts, stops and volume changes given by timers land on the frame their time maps to.
TEST(Mixer, CommandsApplyAtTheirExactFrame)
{
    ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, constantHalf());
    audio.loop.performAfter(0.0123, [&] { player.play(); }); // frame 590.4 -> 590
    audio.loop.performAfter(0.0250, [&] { player.setVolume(0.5f); }); // frame 1200
    audio.loop.performAfter(0.0301, [&] { player.stop(); }); // frame 1444.8 -> 1445
    auto output = audio.advance(0.05);
    EXPECT_EQ(left(output, 589), 0.0f);
    EXPECT_EQ(left(output, 590), 0.5f);
    EXPECT_EQ(left(output, 1199), 0.5f);
    EXPECT_EQ(left(output, 1200), 0.25f);
    EXPECT_EQ(right(output, 1444), 0.25f);
    EXPECT_EQ(right(output, 1445), 0.0f);
}

// The mixer's gain follows the same ramp the player reports, sample by sample.
TEST(Mixer, RampGainsMatchTheVolumeAtEachTime)
{
    ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, constantHalf());
    player.setNumberOfLoops(-1);
    player.setVolume(0.0f);
    player.play();
    player.setVolume(1.0f, 1.0);
    std::vector<float> output = audio.advance(0.6);
    player.setVolume(0.2f, 0.5); // replaces the ramp from 0.6
    auto rest = audio.advance(0.9);
    output.insert(output.end(), rest.begin(), rest.end());

    auto expected = [](double t) {
        if (t <= 0.6)
            return static_cast<float>(t);
        if (t <= 1.1)
            return static_cast<float>(0.6 + (0.2 - 0.6) * (t - 0.6) / 0.5);
        return 0.2f;
    };
    for (double t : { 0.0, 0.1, 0.25, 0.5999, 0.6, 0.85, 1.0999, 1.1, 1.4 }) {
        auto const frame = std::llround(t * 48000);
        EXPECT_NEAR(left(output, frame), 0.5f * expected(static_cast<double>(frame) / 48000), 2 * tolerance) << t;
    }
    // Smooth: no step between neighbouring samples bigger than the steepest ramp's.
    for (std::size_t f = 1; f < output.size() / 2; ++f)
        ASSERT_LE(
            std::fabs(left(output, static_cast<std::int64_t>(f)) - left(output, static_cast<std::int64_t>(f - 1))),
            0.5f * 0.8f / 24000 + tolerance)
            << f;
}

// The master gain scales the whole mix on top of each player's volume, landing on its exact frame
// and ramping per sample, while a player's own volume change under it still counts.
TEST(Mixer, MasterGainScalesTheWholeMixOnTopOfThePlayersVolumes)
{
    ManualAudio audio;
    auto first = AudioPlayer::create(audio.system, constantHalf());
    auto second = AudioPlayer::create(audio.system, constantPair());
    auto master = MasterVolume::of(audio.system);
    first.setVolume(0.5f);
    first.play();
    second.setVolume(0.5f);
    second.play();
    audio.loop.performAfter(0.01, [&] { master.setVolume(0.5f); }); // frame 480
    audio.loop.performAfter(0.02, [&] { master.setVolume(0.0f, 0.01); }); // frames 960..1440
    audio.loop.performAfter(0.015, [&] { first.setVolume(1.0f); }); // frame 720, under the master
    auto output = audio.advance(0.04);
    float const both = 0.25f + 0.25f; // left: half of first's 0.5 and half of second's 0.5 (under the limiter)
    EXPECT_NEAR(left(output, 479), both, tolerance);
    EXPECT_NEAR(left(output, 480), both * 0.5f, tolerance);
    EXPECT_NEAR(left(output, 720), (0.5f + 0.25f) * 0.5f, tolerance);
    EXPECT_NEAR(right(output, 720), (0.5f + 0.125f) * 0.5f, tolerance);
    EXPECT_NEAR(left(output, 1200), (0.5f + 0.25f) * 0.25f, tolerance);
    EXPECT_NEAR(master.volume(), 0.0f, tolerance);
    EXPECT_EQ(left(output, 1440), 0.0f);
    EXPECT_EQ(right(output, 1919), 0.0f);
}

TEST(Mixer, MonoPanFollowsTheConstantPowerLaw)
{
    for (float pan : { -1.0f, -0.5f, 0.0f, 0.25f, 1.0f }) {
        ManualAudio audio;
        auto player = AudioPlayer::create(audio.system, constantMono());
        player.setPan(pan);
        player.play();
        auto output = audio.advance(0.01);
        double const angle = (pan + 1.0) * std::numbers::pi / 4;
        EXPECT_NEAR(left(output, 100), 0.5 * std::numbers::sqrt2 * std::cos(angle), tolerance) << pan;
        EXPECT_NEAR(right(output, 100), 0.5 * std::numbers::sqrt2 * std::sin(angle), tolerance) << pan;
        // Constant power: left^2 + right^2 is the same at every pan.
        EXPECT_NEAR(std::pow(left(output, 100), 2) + std::pow(right(output, 100), 2), 0.5, 1e-6) << pan;
    }
}

// A stereo recording is moved, not cut: the near channel stays, the far one keeps cos b of
// itself and sin b of it joins the near side (b = |pan| * stereoFoldAtFullPan); at full pan both
// sides sound.
TEST(Mixer, StereoPanKeepsBothChannels)
{
    struct Case {
        float pan;
        double left, right;
    };
    double const keep = std::cos(stereoFoldAtFullPan), moved = std::sin(stereoFoldAtFullPan);
    double const halfKeep = std::cos(stereoFoldAtFullPan / 2), halfMoved = std::sin(stereoFoldAtFullPan / 2);
    for (Case const c : { Case { 0.0f, 0.5, 0.25 }, Case { 1.0f, 0.5 * keep, 0.25 + 0.5 * moved },
             Case { -1.0f, 0.5 + 0.25 * moved, 0.25 * keep }, Case { 0.5f, 0.5 * halfKeep, 0.25 + 0.5 * halfMoved } }) {
        ManualAudio audio;
        auto player = AudioPlayer::create(audio.system, constantPair());
        player.setPan(c.pan);
        player.play();
        auto output = audio.advance(0.01);
        EXPECT_NEAR(left(output, 100), c.left, tolerance) << c.pan;
        EXPECT_NEAR(right(output, 100), c.right, tolerance) << c.pan;
    }
}

// A recording's gain tag plays it louder on top of the volume and the pan the engine sets.
TEST(Mixer, GainTagScalesOnTopOfVolumeAndPan)
{
    auto const tagged = nimbrel::test::makeFixture("mixer_gain_tag.m4a",
        "-f lavfi -i \"aevalsrc=0.1|0.05:s=48000:c=stereo\" -af atrim=end_sample=48000 " + nimbrel::test::alacArguments
            + " -movflags use_metadata_tags -metadata nimbrel_gain_db=6.0206");
    ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, tagged);
    player.setVolume(0.5f);
    player.setPan(1.0f);
    player.play();
    auto output = audio.advance(0.01);
    PanGains const pan = panGains(1.0f, false);
    EXPECT_NEAR(left(output, 100), 0.1 * 2 * 0.5 * pan.leftFromLeft, 1e-4);
    EXPECT_NEAR(right(output, 100), (0.1 * pan.rightFromLeft + 0.05) * 2 * 0.5, 1e-4);
}

TEST(Mixer, VolumeZeroIsTrueSilence)
{
    ManualAudio audio;
    auto quiet = AudioPlayer::create(audio.system, noise());
    auto fading = AudioPlayer::create(audio.system, tone());
    quiet.setVolume(0.0f);
    quiet.play();
    fading.play();
    fading.setVolume(0.0f, 0.1);
    auto output = audio.advance(0.3);
    for (std::size_t i = 0.1 * 48000 * 2; i < output.size(); ++i)
        ASSERT_EQ(output[i], 0.0f) << i;
}

// Loud sums go through the output limiter once: nothing passes its ceiling, the gain recovers
// once the overload is gone, and quiet samples then pass unchanged.
TEST(Mixer, OverloadIsLimitedAtTheEnd)
{
    ManualAudio audio;
    std::vector<AudioPlayer> players;
    for (int i = 0; i < 3; ++i) {
        players.push_back(AudioPlayer::create(audio.system, constantHalf()));
        players.back().play();
    }
    auto output = audio.advance(0.01);
    for (float sample : output)
        ASSERT_LE(std::fabs(sample), OutputLimiter::ceiling);
    EXPECT_NEAR(left(output, 10), OutputLimiter::ceiling, 1e-4);
    // Three halves (1.5) held at the ceiling: the depth of that is what a render reports.
    EXPECT_NEAR(audio.system.deepestLimitingDb(), 20 * std::log10(1.5 / OutputLimiter::ceiling), 0.01);

    players[1].stop();
    players[2].setVolume(0.25f);
    output = audio.advance(0.01);
    EXPECT_LT(left(output, 10), 0.625f); // still recovering
    output = audio.advance(2.0);
    EXPECT_EQ(left(output, 95000), 0.625f); // recovered: exact
    EXPECT_NEAR(audio.system.deepestLimitingDb(), 20 * std::log10(1.5 / OutputLimiter::ceiling), 0.01); // kept
}

// After a stop, play continues with the very next frame of the recording.
TEST(Mixer, PlayResumesExactlyWhereStopLeft)
{
    ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, noise());
    player.play();
    auto before = audio.advance(0.1234); // 5923 frames
    player.stop();
    auto gap = audio.advance(0.05);
    player.play();
    auto after = audio.advance(0.1);
    auto const x = nimbrel::test::decodeWithTool(noise());
    std::int64_t const stopped = static_cast<std::int64_t>(before.size() / 2);
    ASSERT_EQ(stopped, 5923);
    EXPECT_EQ(player.currentTime(), (5923.0 + 4800) / 48000);
    for (float sample : gap)
        ASSERT_EQ(sample, 0.0f);
    for (std::int64_t f = 0; f < 4800; ++f) {
        ASSERT_NEAR(left(after, f), x[(stopped + f) * 2], tolerance) << f;
        ASSERT_NEAR(right(after, f), x[(stopped + f) * 2 + 1], tolerance) << f;
    }
}

// A player that plays once is silent after its last frame; with loops n it plays n + 1 passes.
TEST(Mixer, PassesEndOnTheirLastFrame)
{
    for (int loops : { 0, 2 }) {
        ManualAudio audio;
        auto player = AudioPlayer::create(audio.system, constantHalf()); // 96000 frames
        player.setNumberOfLoops(loops);
        player.play();
        auto output = audio.advance(2.0 * (loops + 2));
        std::int64_t const end = 96000LL * (loops + 1);
        EXPECT_EQ(left(output, end - 1), 0.5f) << loops;
        EXPECT_EQ(left(output, end), 0.0f) << loops;
        EXPECT_EQ(left(output, static_cast<std::int64_t>(output.size() / 2) - 1), 0.0f) << loops;
        EXPECT_FALSE(player.isPlaying());
    }
}

// A once-player played again right when it ends (a timer at its end time) goes on without a gap.
TEST(Mixer, PlayAtTheEndOfARunStartsTheNextWithoutAGap)
{
    ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, constantHalf());
    player.play();
    audio.loop.performAfter(2.0, [&] {
        EXPECT_FALSE(player.isPlaying());
        player.play();
    });
    auto output = audio.advance(3.0);
    for (std::int64_t f : { 95999, 96000, 96001, 143999 })
        EXPECT_EQ(left(output, f), 0.5f) << f;
}

TEST(Mixer, DroppingAPlayerRemovesItsVoice)
{
    ManualAudio audio;
    {
        auto player = AudioPlayer::create(audio.system, constantHalf());
        player.play();
        auto output = audio.advance(0.01);
        EXPECT_EQ(left(output, 5), 0.5f);
    }
    auto output = audio.advance(0.01);
    EXPECT_EQ(left(output, 5), 0.0f);
}

}
