#include "platform/audio/AudioSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AudioFixtures.h"
#include "support/LogCapture.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

using namespace nimbrel::platform;

namespace {

struct DriverOverride {
    std::string saved;
    bool had;
    explicit DriverOverride(char const* driver)
    {
        char const* current = std::getenv("SDL_AUDIODRIVER");
        had = current != nullptr;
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
    ManualClock clock(5.0);
    RunLoop loop(clock);
    AudioSystem system(loop, AudioOutputChoice::manual());
    EXPECT_EQ(system.frameForTime(5.0), 0);
    EXPECT_EQ(system.frameForTime(6.0), 48000);
    EXPECT_EQ(system.frameForTime(5.0 + 1.0 / 96000 - 1e-9), 0);
    EXPECT_DOUBLE_EQ(system.timeForFrame(480), 5.01);
    std::vector<float> buffer(1000 * 2, 1.0f);
    EXPECT_EQ(system.renderUntil(5.01, buffer.data(), 1000), 480u);
    EXPECT_EQ(system.framesRendered(), 480);
    EXPECT_EQ(buffer[0], 0.0f);
}

}
