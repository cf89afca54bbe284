#include "platform/audio/AudioPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

#include "AudioFixtures.h"
#include "platform/audio/AudioCore.h"
#include "ManualAudio.h"

using namespace nimbrel::platform;
using nimbrel::test::ManualAudio;

namespace {

// 0.5 s of a tone in a WAV file: 24000 frames.
std::filesystem::path halfSecondTone()
{
    return nimbrel::test::toneFixture("player_tone.wav", nimbrel::test::wavArguments, 24000, 500);
}

TEST(AudioPlayer, NewPlayerHasTheDocumentedDefaults)
{
    ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, halfSecondTone());
    ASSERT_TRUE(player);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.numberOfLoops(), 0);
    EXPECT_EQ(player.volume(), 1.0f);
    EXPECT_EQ(player.pan(), 0.0f);
    EXPECT_EQ(player.currentTime(), 0.0);
    EXPECT_DOUBLE_EQ(player.duration(), 0.5);
    EXPECT_EQ(player.path(), halfSecondTone());
}

TEST(AudioPlayer, CreationFailsWithAnEmptyPlayerForWhatCannotPlay)
{
    ManualAudio audio;
    auto directory = nimbrel::test::fixtureDirectory();
    std::ofstream(directory / "player_words.m4a") << "not audio\n";
    auto zero = nimbrel::test::makeFixture(
        "player_zero.wav", "-f lavfi -i \"anullsrc=r=48000:cl=stereo\" -af atrim=end_sample=0 -c:a pcm_s16le");
    for (auto const& path : { directory / "player_missing.m4a", directory / "player_words.m4a", zero, directory }) {
        auto player = AudioPlayer::create(audio.system, path);
        EXPECT_FALSE(player) << path;
        EXPECT_TRUE(player.isEmpty());
    }
}

// Every operation on an empty player does nothing, and it reads as a silent player that is not
// playing.
TEST(AudioPlayer, EveryOperationOnAnEmptyPlayerIsHarmless)
{
    AudioPlayer player;
    std::vector<std::function<void()>> const operations {
        [&] { player.play(); },
        [&] { player.stop(); },
        [&] { player.setNumberOfLoops(-1); },
        [&] { player.setVolume(0.7f); },
        [&] { player.setVolume(0.2f, 3.0); },
        [&] { player.setPan(-1.0f); },
    };
    for (auto const& operation : operations) {
        operation();
        EXPECT_FALSE(player.isPlaying());
        EXPECT_EQ(player.volume(), 0.0f);
        EXPECT_EQ(player.targetVolume(), 0.0f);
        EXPECT_EQ(player.pan(), 0.0f);
        EXPECT_EQ(player.numberOfLoops(), 0);
        EXPECT_EQ(player.duration(), 0.0);
        EXPECT_EQ(player.currentTime(), 0.0);
        EXPECT_TRUE(player.path().empty());
    }
    EXPECT_EQ(player, AudioPlayer());
}

TEST(AudioPlayer, CopiesShareOnePlayer)
{
    ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, halfSecondTone());
    AudioPlayer copy = player;
    copy.play();
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(copy, player);
    EXPECT_NE(AudioPlayer::create(audio.system, halfSecondTone()), player);
}

// The volume read during a ramp is its present value, exact at every clock time.
TEST(AudioPlayer, RampValuesAtChosenTimes)
{
    ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, halfSecondTone());
    player.setNumberOfLoops(-1);
    player.setVolume(0.0f);
    player.play();
    player.setVolume(1.0f, 2.0);
    EXPECT_EQ(player.volume(), 0.0f);
    EXPECT_EQ(player.targetVolume(), 1.0f);

    struct Step {
        double advance;
        float expected;
    };
    for (auto [advance, expected] : { Step { 0.5, 0.25f }, Step { 0.5, 0.5f } }) {
        audio.clock.advance(advance);
        EXPECT_FLOAT_EQ(player.volume(), expected);
    }
    // A new ramp replaces the running one from its present value (0.5 at t = 1).
    player.setVolume(0.2f, 1.0);
    EXPECT_FLOAT_EQ(player.volume(), 0.5f);
    audio.clock.advance(0.5);
    EXPECT_FLOAT_EQ(player.volume(), 0.35f);
    audio.clock.advance(0.49);
    EXPECT_NEAR(player.volume(), 0.203f, 1e-6);
    audio.clock.advance(0.01);
    EXPECT_EQ(player.volume(), 0.2f);
    audio.clock.advance(5);
    EXPECT_EQ(player.volume(), 0.2f);

    // A ramp of 0 s sets at once; a plain setting cancels a ramp.
    player.setVolume(0.9f, 0.0);
    EXPECT_EQ(player.volume(), 0.9f);
    player.setVolume(0.0f, 4.0);
    audio.clock.advance(1);
    player.setVolume(0.6f);
    audio.clock.advance(1);
    EXPECT_EQ(player.volume(), 0.6f);
    EXPECT_EQ(player.targetVolume(), 0.6f);
}

TEST(AudioPlayer, VolumeAndPanAreClamped)
{
    ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, halfSecondTone());
    player.setVolume(1.5f);
    EXPECT_EQ(player.volume(), 1.0f);
    player.setVolume(-2.0f, 1.0);
    EXPECT_EQ(player.targetVolume(), 0.0f);
    player.setVolume(std::nanf(""));
    EXPECT_EQ(player.targetVolume(), 0.0f);
    player.setPan(-3.0f);
    EXPECT_EQ(player.pan(), -1.0f);
    player.setPan(2.0f);
    EXPECT_EQ(player.pan(), 1.0f);
}

TEST(AudioPlayer, SettingsPilingUpForTheMixerKeepOnlyTheNewestOfEachVoice)
{
    ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, halfSecondTone());
    auto other = AudioPlayer::create(audio.system, halfSecondTone());
    player.play();
    other.play();
    // The manual mixer takes nothing until the next render, as a real-time one falls behind a
    // page dragging a slider: its queue fills and the rest waits on the main thread.
    for (int i = 0; i < 20'000; ++i) {
        player.setVolume(static_cast<float>(i % 100) / 100.0f);
        player.setPan(static_cast<float>(i % 7) / 7.0f - 0.5f);
        other.setVolume(static_cast<float>(i % 3) / 3.0f);
    }
    EXPECT_LE(audio.system.core()->backlogSize(), 3u);
    // The newest setting is what sounds: silence once the mixer has taken what waited (a block
    // or two), then the tone again.
    player.setVolume(0.0f);
    other.setVolume(0.0f);
    auto const silent = audio.advance(0.05);
    EXPECT_TRUE(std::all_of(silent.begin() + 2 * 1440, silent.end(), [](float s) { return s == 0.0f; }));
    player.setVolume(1.0f);
    auto const sounding = audio.advance(0.05);
    EXPECT_TRUE(std::any_of(sounding.begin(), sounding.end(), [](float s) { return std::fabs(s) > 0.01f; }));
}

TEST(AudioPlayer, StopKeepsThePositionAndPlayContinuesFromIt)
{
    ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, halfSecondTone());
    player.play();
    player.play(); // no change on a playing player
    audio.clock.advance(0.2);
    player.stop();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.2);
    audio.clock.advance(10);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.2);
    player.play();
    audio.clock.advance(0.1);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.3);
    EXPECT_TRUE(player.isPlaying());
}

// A player that plays once stops by itself at the end of its recording; played again, it starts
// from the beginning.
TEST(AudioPlayer, OncePlayerEndsAfterItsDurationAndStartsOverWhenPlayedAgain)
{
    ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, halfSecondTone());
    player.play();
    audio.clock.advance(0.4999);
    EXPECT_TRUE(player.isPlaying());
    audio.clock.advance(0.0001);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.currentTime(), 0.0);
    player.play();
    audio.clock.advance(0.1);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.1);
}

TEST(AudioPlayer, NumberOfLoopsCountsExtraPasses)
{
    struct Case {
        int loops;
        double lastPlaying;
    };
    for (auto [loops, lastPlaying] : { Case { 0, 0.49 }, Case { 1, 0.99 }, Case { 3, 1.99 } }) {
        ManualAudio audio;
        auto player = AudioPlayer::create(audio.system, halfSecondTone());
        player.setNumberOfLoops(loops);
        player.play();
        audio.clock.advance(lastPlaying);
        EXPECT_TRUE(player.isPlaying()) << loops;
        EXPECT_NEAR(player.currentTime(), 0.49, 1e-9) << loops;
        audio.clock.advance(0.01);
        EXPECT_FALSE(player.isPlaying()) << loops;
    }
    ManualAudio audio;
    auto endless = AudioPlayer::create(audio.system, halfSecondTone());
    endless.setNumberOfLoops(-1);
    endless.play();
    audio.clock.advance(3600.25);
    EXPECT_TRUE(endless.isPlaying());
    EXPECT_NEAR(endless.currentTime(), 0.25, 1e-9);
}

// Lowering the count during a run still plays the present pass to its end.
TEST(AudioPlayer, FewerLoopsSetDuringARunFinishTheCurrentPass)
{
    ManualAudio audio;
    auto player = AudioPlayer::create(audio.system, halfSecondTone());
    player.setNumberOfLoops(-1);
    player.play();
    audio.clock.advance(1.2); // third pass
    player.setNumberOfLoops(0);
    audio.clock.advance(0.29);
    EXPECT_TRUE(player.isPlaying());
    audio.clock.advance(0.01);
    EXPECT_FALSE(player.isPlaying());
}

}
