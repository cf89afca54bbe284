/*
 * Drives the app delegate through launch, storm playback, audio interruptions and the start of
 * analytics. Most cases use the engine fixture, which supplies a bank of recordings and time that
 * moves only when a test advances it. The last one builds a delegate by hand from its parts, with
 * no audio session and a player factory that returns empty players. Launch comes first in each
 * case, since it fills the slots that the later calls play and stop.
 */
#include <gtest/gtest.h>

#include "app/Analytics.h"
#include "engine/StormFixtures.h"
#include "platform/audio/AudioSession.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;

TEST(AppDelegateTest, LaunchConfiguresTheSessionAndLoadsTheBank)
{
    Engine e;
    EXPECT_TRUE(e->application());
    auto& session = e.system.session();
    EXPECT_TRUE(session.isActive());

    int players = 0;
    for (auto const& recording : recordings::all) {
        // Some recordings may have no slot, and so no player to check.
        if (!recording.slot)
            continue;
        ++players;
        auto const player = e->player(*recording.slot);
        ASSERT_TRUE(player) << recording.fileName;
        EXPECT_EQ(player.path(), FixtureBank::directory() / recording.fileName);
        // -1 repeats without end, 0 plays once through.
        EXPECT_EQ(player.numberOfLoops(), recording.loops ? -1 : 0) << recording.fileName;
        EXPECT_FALSE(player.isPlaying()) << recording.fileName;
        EXPECT_FLOAT_EQ(player.volume(), 1.0f);
    }
    // Fixes the number of slotted recordings, so the loop cannot pass by skipping them.
    EXPECT_EQ(players, 13);
    // Each slot holds the recording of its name.
    EXPECT_EQ(e->player(PlayerSlot::rainPlayer4).path().filename(), "forrest_master.m4a");
    EXPECT_EQ(e->player(PlayerSlot::relaxPlayer).path().filename(), "pad4.m4a");
    EXPECT_EQ(e->player(PlayerSlot::thunderPlayer).path().filename(), "thunder.m4a");
}

TEST(AppDelegateTest, AMissingRecordingLeavesItsSlotEmptyAndTheStormPlaysTheRest)
{
    Engine e(fixtureBankWithout({ "birds.m4a" }));
    EXPECT_TRUE(e->application());
    EXPECT_FALSE(e->player(PlayerSlot::elementPlayer1));
    e.pick(2);
    EXPECT_TRUE(e->player(PlayerSlot::rainPlayer2).isPlaying());
    // An empty slot can still be asked whether it plays, and says no.
    EXPECT_FALSE(e->player(PlayerSlot::elementPlayer1).isPlaying());
    EXPECT_TRUE(e.storm().thunder().thunderTimer()->isValid());
    e->stopAll();
    e.advance(5);
    EXPECT_FALSE(e->player(PlayerSlot::rainPlayer2).isPlaying());
}

TEST(AppDelegateTest, InterruptionsLogTwoLinesAndChangeNothing)
{
    // Captures from before the engine exists, so lines of other kinds are collected too and
    // filtered out below by their first word.
    LogCapture log;
    Engine e;
    e.launch();
    e.pick(3);
    e.advance(10);
    auto& session = e.system.session();
    session.postInterruption(platform::AudioSessionInterruptionTypeBegan);
    session.postInterruption(platform::AudioSessionInterruptionTypeEnded);
    session.postInterruption(7);
    // Of the five events only this one logs nothing, because its name is not the interruption's.
    // The other four give a "received" line and a second one: anything but Began, including 7 and
    // a missing type, is reported as ended.
    e->onAudioSessionEvent({ "SomeOtherNotification", 1 });
    e->onAudioSessionEvent({ std::string(AppDelegate::interruptionNotificationName), std::nullopt });
    std::vector<std::string> interruptionLines;
    for (auto const& line : log.lines())
        if (line.starts_with("Interruption"))
            interruptionLines.push_back(line);
    EXPECT_EQ(interruptionLines,
        (std::vector<std::string> { "Interruption notification received!", "Interruption began!",
            "Interruption notification received!", "Interruption ended!", "Interruption notification received!",
            "Interruption ended!", "Interruption notification received!", "Interruption ended!" }));
    EXPECT_TRUE(e->player(PlayerSlot::rainPlayer3).isPlaying());
    e.advance(5);
    // 10 before the interruptions and 5 after them: no tick was lost or repeated.
    EXPECT_EQ(e.storm().thunder().tick(), 15); // the thunder schedule keeps ticking
}

TEST(AppDelegateTest, LaunchStartsAnalyticsWithTheStoredConfiguration)
{
    // No report directory: the test process keeps its own crash handling.
    Analytics analytics({}, "test");
    platform::ManualClock clock;
    platform::RunLoop loop(clock);
    platform::SettingsStore store;
    auto random = platform::makeSeededRandom(3);
    AppDelegate delegate({ .loop = loop,
        .store = store,
        .random = *random,
        .makePlayer = [](std::filesystem::path const&) { return platform::AudioPlayer(); },
        .resourcePath = FixtureBank::directory(),
        .session = nullptr,
        .analytics = &analytics });
    EXPECT_FALSE(analytics.isStarted());
    delegate.application();
    EXPECT_TRUE(analytics.isStarted());
    EXPECT_FALSE(analytics.isSending()); // no key, no address: nothing leaves the machine
    analytics.viewAppeared("main");
    // The store is empty, so this shows the defaults turn view tracking on even though nothing is
    // sent.
    EXPECT_EQ(analytics.recordedViews(), std::vector<std::string> { "main" });
    // With no players at all, every operation is harmless.
    delegate.playPresetStorm(3);
    delegate.stopAll();
    // The preset was started on empty slots and stopped again, with a null session throughout.
    EXPECT_FALSE(delegate.isStuffPlaying());
}

}
}
