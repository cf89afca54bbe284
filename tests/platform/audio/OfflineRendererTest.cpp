/*
 * Renders short scenes through the offline renderer and checks the samples, output files, progress
 * reports and refusals that result. Each test drives its own ManualAudio, whose clock moves only
 * when something is advanced or rendered, so timers, fades and playback land on the same frames in
 * every run. One staged scene is rendered to memory for reference, then twice to each file format.
 * Buffers are interleaved stereo at 48000 frames per second, so frame n starts at index 2n.
 */
#include "platform/audio/OfflineRenderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "AudioFixtures.h"
#include "ManualAudio.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/Decoder.h"

using namespace nimbrel::platform;
using nimbrel::test::ManualAudio;

namespace {

std::string bytesOf(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A little scene: a looping noise bed fading in, and a tone started by a timer, panned left.
void stageScene(ManualAudio& audio, std::vector<AudioPlayer>& players)
{
    players.push_back(AudioPlayer::create(
        audio.system, nimbrel::test::noiseFixture("render_noise.m4a", nimbrel::test::aacArguments, 20000, 0.3, 3)));
    players.push_back(AudioPlayer::create(
        audio.system, nimbrel::test::toneFixture("render_tone.wav", nimbrel::test::wavArguments, 9000, 700)));
    // The callback below keeps its own copy of tone, since these locals are gone when it runs. Its
    // 0.2345 s is frame 11256, which falls inside a 480-frame step (23.45 steps), not on a
    // boundary.
    AudioPlayer bed = players[0], tone = players[1];
    bed.setNumberOfLoops(-1);
    bed.setVolume(0.0f);
    bed.play();
    bed.setVolume(0.8f, 0.3);
    audio.loop.performAfter(0.2345, [tone]() mutable {
        tone.setPan(-0.6f);
        tone.play();
    });
}

TEST(OfflineRenderer, FilesHoldExactlyTheRenderedFramesAndRepeatByteForByte)
{
    auto directory = nimbrel::test::fixtureDirectory();
    std::vector<float> reference;
    {
        ManualAudio audio;
        // Declared after audio, so the players are destroyed before the system they were created
        // from.
        std::vector<AudioPlayer> players;
        stageScene(audio, players);
        reference = audio.advance(1.01);
    }
    for (std::string const extension : { ".wav", ".flac", ".m4a" }) {
        std::string bytes[2];
        for (int run = 0; run < 2; ++run) {
            ManualAudio audio;
            std::vector<AudioPlayer> players;
            stageScene(audio, players);
            auto path = directory / ("render" + std::to_string(run) + extension);
            auto status = audio.renderer.renderToFile(1.01, path);
            ASSERT_TRUE(status) << status.error();
            bytes[run] = bytesOf(path);
            auto decoder = Decoder::open(path);
            ASSERT_TRUE(decoder) << decoder.error();
            // 1.01 s at 48000 frames per second is 48480 frames, with no padding counted in any
            // format.
            EXPECT_EQ(decoder.value()->length(), 48480) << extension;
            // Only WAV is compared sample for sample with the in-memory render; the other formats
            // are held to length and repeatability.
            if (extension == ".wav") {
                std::vector<float> decoded(48480 * 2);
                ASSERT_EQ(decoder.value()->read(decoded.data(), 48480), 48480u);
                EXPECT_EQ(decoded, reference);
            }
            EXPECT_FALSE(std::filesystem::exists(path.string() + ".partial"));
        }
        EXPECT_EQ(bytes[0], bytes[1]) << extension;
    }
}

TEST(OfflineRenderer, ReportsProgressAfterEveryStep)
{
    ManualAudio audio;
    std::vector<double> fractions;
    auto samples = audio.renderer.renderToBuffer(0.035, [&](double fraction) { fractions.push_back(fraction); });
    EXPECT_EQ(samples.size(), 1680u * 2);
    // 0.035 s is 1680 frames: three steps of 480 and a last one of 240, which must still end on
    // exactly 1.0.
    EXPECT_EQ(fractions, (std::vector<double> { 480.0 / 1680, 960.0 / 1680, 1440.0 / 1680, 1.0 }));
    EXPECT_DOUBLE_EQ(audio.clock.now(), 0.035);
}

// Rendering starts at the clock's present time: what happened before is mixed and dropped.
TEST(OfflineRenderer, StartsAtThePresentTime)
{
    ManualAudio audio;
    auto player = AudioPlayer::create(audio.system,
        nimbrel::test::makeFixture("render_constant.wav",
            "-f lavfi -i \"aevalsrc=0.25|0.25:s=48000:c=stereo\" -af atrim=end_sample=48000 -c:a pcm_f32le"));
    player.play();
    audio.clock.advance(0.9);
    auto samples = audio.advance(0.2);
    ASSERT_EQ(samples.size(), 9600u * 2);
    // Rendering starts at frame 43200 (0.9 s), so frame 4799 here is the recording's last, 47999.
    EXPECT_EQ(samples[4799 * 2], 0.25f);
    EXPECT_EQ(samples[4800 * 2], 0.0f); // the recording ended at 1.0 s
}

TEST(OfflineRenderer, RefusesABadOutputBeforeRunning)
{
    ManualAudio audio;
    auto directory = nimbrel::test::fixtureDirectory();
    // An extension that is refused, a missing parent directory, and a path that is itself a
    // directory.
    for (auto const& path : { directory / "render.ogg", directory / "no-such-dir" / "out.wav", directory }) {
        auto status = audio.renderer.renderToFile(1.0, path);
        EXPECT_FALSE(status) << path;
        EXPECT_FALSE(status.error().empty());
    }
    EXPECT_EQ(audio.clock.now(), 0.0);
}

}
