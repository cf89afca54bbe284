/*
 * Builds an audio system for device, file and manual output and checks which output ends up
 * active, how clock time maps to frames, and what is reported about recordings that fail. The
 * output is opened in the constructor, so the driver override and the log capture have to exist
 * before the system. Time comes from manual clocks, so nothing waits for real playback.
 */
#include "platform/audio/AudioSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "AudioFixtures.h"
#include "support/LogCapture.h"
#include "ManualAudio.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/log/Log.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

using namespace nimbrel::platform;

namespace {

// Sets SDL's driver variable for one scope and puts the old state back afterwards. It is declared
// before the system, so it is destroyed after it.
struct DriverOverride {
    std::string saved;
    bool had;
    explicit DriverOverride(char const* driver)
    {
        char const* current = std::getenv("SDL_AUDIODRIVER");
        // Kept apart from the text, because an unset variable must be unset again, not restored as
        // empty.
        had = current != nullptr;
        // Copied now, since setenv may invalidate the pointer getenv returned.
        if (had)
            saved = current;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~DriverOverride()
    {
        if (had)
            setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
};

// Build and CI machines have no sound device: one clear line, and the null output plays on.
TEST(AudioSystem, WithoutADeviceItLogsOneLineAndUsesTheNullOutput)
{
    // A driver name SDL does not know makes opening fail even on a machine with sound.
    DriverOverride driver("no-such-driver");
    nimbrel::support::LogCapture captured;
    ManualClock clock;
    RunLoop loop(clock);
    AudioSystem system(loop, AudioOutputChoice::device());
    EXPECT_EQ(system.activeOutput(), AudioOutputChoice::Kind::Null);
    EXPECT_FALSE(system.outputError().empty());
    ASSERT_EQ(captured.lines().size(), 1u);
    EXPECT_NE(captured.lines()[0].find("No audio device could be opened"), std::string::npos) << captured.lines()[0];
    EXPECT_EQ(system.outputDescription(), "no audio output");
}

TEST(AudioSystem, OpensTheDefaultDevice)
{
    // SDL's dummy driver opens without hardware.
    DriverOverride driver("dummy");
    ManualClock clock;
    RunLoop loop(clock);
    AudioSystem system(loop, AudioOutputChoice::device());
    EXPECT_EQ(system.activeOutput(), AudioOutputChoice::Kind::Device);
    EXPECT_TRUE(system.outputError().empty());
    EXPECT_NE(system.outputDescription().find("dummy"), std::string::npos);
}

TEST(AudioSystem, AFileThatCannotBeWrittenFallsBackToTheNullOutput)
{
    nimbrel::support::LogCapture captured;
    ManualClock clock;
    RunLoop loop(clock);
    AudioSystem system(loop, AudioOutputChoice::file(nimbrel::test::fixtureDirectory() / "missing-dir" / "out.wav"));
    EXPECT_EQ(system.activeOutput(), AudioOutputChoice::Kind::Null);
    EXPECT_EQ(captured.lines().size(), 1u);
}

TEST(AudioSystem, ManualFramesMapToClockTimeFromItsStart)
{
    // Starting at 5 rather than 0 shows that frames count from the system's creation, not from
    // time zero.
    ManualClock clock(5.0);
    RunLoop loop(clock);
    AudioSystem system(loop, AudioOutputChoice::manual());
    EXPECT_EQ(system.frameForTime(5.0), 0);
    EXPECT_EQ(system.frameForTime(6.0), 48000);
    // 1/96000 s is half a frame, so a time just under it is still frame 0.
    EXPECT_EQ(system.frameForTime(5.0 + 1.0 / 96000 - 1e-9), 0);
    EXPECT_DOUBLE_EQ(system.timeForFrame(480), 5.01);
    // Filled with ones so that a zero proves silence was written. There is room for 1000 frames,
    // but 5.01 is reached after 480.
    std::vector<float> buffer(1000 * 2, 1.0f);
    EXPECT_EQ(system.renderUntil(5.01, buffer.data(), 1000), 480u);
    EXPECT_EQ(system.framesRendered(), 480);
    EXPECT_EQ(buffer[0], 0.0f);
}

// Every recording that cannot play, or plays damaged, is named once in one line with its
// reason, however many players open it and however often it wraps; the system lists them all.
TEST(AudioSystem, DamagedRecordingsAreToldOnceEachAndListed)
{
    namespace fs = std::filesystem;
    auto const good = nimbrel::test::toneFixture("damage-source.m4a", nimbrel::test::aacArguments, 2 * 48000, 441);
    fs::path const folder = fs::path(testing::TempDir()) / "damaged-recordings";
    fs::create_directories(folder);
    std::ofstream(folder / "empty.m4a").close();
    std::string noise(4096, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    std::ofstream(folder / "random.m4a", std::ios::binary) << noise;
    // ffmpeg puts the MP4 index after the audio by default, so the first half lacks it and cannot
    // be opened.
    nimbrel::test::truncatedCopy(good, folder / "truncated.m4a", static_cast<std::size_t>(fs::file_size(good) / 2));
    // This overwrites audio data and leaves the index whole, so the file opens and fails during
    // decoding, which makes it Damaged rather than Unplayable.
    nimbrel::test::scratchedCopy(good, folder / "scratched.m4a", 4 * 1024);

    nimbrel::support::LogCapture captured;
    nimbrel::test::ManualAudio audio;
    std::vector<AudioPlayer> players;
    // Two players per file in list order: 0 and 1 are empty.m4a, 6 and 7 scratched.m4a.
    for (char const* name : { "empty.m4a", "random.m4a", "truncated.m4a", "scratched.m4a", "absent.m4a" })
        for (int copy = 0; copy < 2; ++copy)
            players.push_back(AudioPlayer::create(audio.system, folder / name));
    for (auto& player : players) {
        player.setNumberOfLoops(-1);
        player.play();
    }
    audio.advance(7.0); // three wraps of the scratched one, in two players

    EXPECT_TRUE(players[6]) << "a damaged recording still plays";
    auto const problems = audio.system.recordingProblems();
    // Checked before the map is filled, as equal names would merge there: ten players, five files.
    ASSERT_EQ(problems.size(), 5u);
    std::map<std::string, RecordingProblems::Kind> kinds;
    for (auto const& problem : problems)
        kinds[problem.file.filename().string()] = problem.kind;
    EXPECT_EQ(kinds["empty.m4a"], RecordingProblems::Kind::Unplayable);
    EXPECT_EQ(kinds["random.m4a"], RecordingProblems::Kind::Unplayable);
    EXPECT_EQ(kinds["truncated.m4a"], RecordingProblems::Kind::Unplayable);
    EXPECT_EQ(kinds["scratched.m4a"], RecordingProblems::Kind::Damaged);
    EXPECT_EQ(kinds["absent.m4a"], RecordingProblems::Kind::Missing);

    // One line per file present (the missing one is listed by whoever looks for it).
    auto const lines = captured.lines();
    ASSERT_EQ(lines.size(), 4u);
    for (char const* name : { "empty.m4a", "random.m4a", "truncated.m4a", "scratched.m4a" }) {
        auto const told = std::count_if(lines.begin(), lines.end(),
            [&](std::string const& line) { return line.find((folder / name).string()) != std::string::npos; });
        EXPECT_EQ(told, 1) << name;
    }
    // Position 0 means the note begins with this text.
    EXPECT_EQ(summaryNote(problems).find("; damaged or missing recordings: "), 0u);
    fs::remove_all(folder);
}

}
