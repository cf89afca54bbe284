/*
 * Drives a DeviceOutput against a fake device whose presence the test switches by hand. The output
 * owns the fake, but both share one Switches object that stays with the test, so the test can
 * unplug the device and see whether it is open. Time moves only through the manual clock, and
 * advancing it runs the output's periodic watch. One test covers a failed open, the other a full
 * loss and return.
 */
#include "platform/audio/DeviceOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/audio/AudioSession.h"
#include "support/LogCapture.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

using namespace nimbrel::platform;

namespace {

// A device the test unplugs and plugs back by hand. It never calls render itself.
struct FakeDevice final : AudioDeviceBackend {
    // Lives outside the backend because the output takes ownership of the fake; it must outlive
    // that output, since the fake keeps only a reference.
    struct Switches {
        bool present { true };
        bool open { false };
        int opens { 0 };
    };
    explicit FakeDevice(Switches& switches)
        : state(switches)
    {
    }
    Status open(AudioOutput::Render const&) override
    {
        if (!state.present)
            return Status::failure("no device");
        state.open = true;
        ++state.opens;
        return Done {};
    }
    void close() override { state.open = false; }
    // True only while open, so once the output closes a lost device this turns false again and
    // only mayOpen() tells of its return.
    bool isLost() const override { return state.open && !state.present; }
    bool mayOpen() const override { return state.present; }
    std::string name() const override { return "fake device"; }
    Switches& state;
};

TEST(DeviceOutput, OpeningFailsWhenThereIsNoDevice)
{
    ManualClock clock;
    RunLoop loop(clock);
    AudioSession session;
    FakeDevice::Switches switches { .present = false };
    auto output = DeviceOutput::open(loop, session, std::make_unique<FakeDevice>(switches), [](float*, std::size_t) {});
    EXPECT_FALSE(output);
    EXPECT_EQ(output.error(), "no device");
}

// Unplugged while playing: an interruption begins and playing goes on silently; plugged back,
// the device reopens and the interruption ends. The watch runs on the run loop every second.
TEST(DeviceOutput, LostDeviceInterruptsAndReopensWhenBack)
{
    ManualClock clock;
    RunLoop loop(clock);
    AudioSession session;
    std::vector<int> interruptions;
    auto observation = session.addInterruptionObserver([&](int type) { interruptions.push_back(type); });
    nimbrel::support::LogCapture captured;
    std::atomic<int> renders { 0 };
    FakeDevice::Switches switches;
    auto output = DeviceOutput::open(
        loop, session, std::make_unique<FakeDevice>(switches), [&](float*, std::size_t) { ++renders; });
    ASSERT_TRUE(output);
    DeviceOutput& device = *output.value();
    clock.advance(3);
    EXPECT_TRUE(interruptions.empty());

    switches.present = false;
    // The clock stands at 3 s, so this stops at 3.999 s, just short of the check at 4 s.
    clock.advance(0.999);
    EXPECT_TRUE(interruptions.empty());
    clock.advance(0.001);
    EXPECT_EQ(interruptions, (std::vector<int> { AudioSessionInterruptionTypeBegan }));
    EXPECT_TRUE(device.isLost());
    EXPECT_FALSE(switches.open);
    // Further checks during the same outage must not report a second interruption.
    clock.advance(5);
    EXPECT_EQ(interruptions.size(), 1u);

    switches.present = true;
    clock.advance(1);
    EXPECT_EQ(interruptions, (std::vector<int> { 1, AudioSessionInterruptionTypeEnded }));
    EXPECT_FALSE(device.isLost());
    EXPECT_TRUE(switches.open);
    // The first open plus one reopening; refused attempts are not counted.
    EXPECT_EQ(switches.opens, 2);
    EXPECT_EQ(captured.lines(),
        (std::vector<std::string> {
            "The audio device was lost; playing silently until it comes back", "The audio device is back" }));

    // Destroying the output closes the device and takes its watch off the loop; `device` dangles
    // from here.
    output.value().reset();
    EXPECT_FALSE(switches.open);
    EXPECT_EQ(loop.scheduledCount(), 0u);
}

}
