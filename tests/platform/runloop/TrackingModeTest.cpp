/*
 * Checks how switching the loop between default and tracking mode holds timers back and releases
 * them. Default-mode timers wait while tracking, whereas common-mode timers go on firing. Changing
 * the mode runs no timer by itself: held timers fire in the next turn, which these tests start by
 * advancing the clock.
 */
#include <gmock/gmock.h>

#include "RunLoopFixture.h"

namespace nimbrel::platform::testing {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(RunLoopTest, ARepeatingTimerFiresOnceForAllTheIntervalsItMissedThenKeepsItsCadence)
{
    loop.scheduleTimer(1.0, true, recorder("tick"));
    clock.advance(1.5);
    EXPECT_THAT(events, ElementsAre("tick@1"));

    // A drag from 1.5 s to 4.2 s: the ticks due at 2, 3 and 4 wait.
    loop.setMode(RunLoopMode::Tracking);
    clock.advance(2.7);
    EXPECT_THAT(events, ElementsAre("tick@1"));

    loop.setMode(RunLoopMode::Default);
    // An advance of zero still runs a turn, which is enough to release the held tick at 4.2.
    clock.advance(0);
    EXPECT_THAT(events, ElementsAre("tick@1", "tick@4.2"));

    // The cadence stays tied to the original dates: the next ticks come at 5 and 6, not at 5.2 and
    // 6.2.
    clock.advance(2.0);
    EXPECT_THAT(events, ElementsAre("tick@1", "tick@4.2", "tick@5", "tick@6"));
}

TEST_F(RunLoopTest, ACatchUpEndingExactlyOnATickFiresOnceAndKeepsTheCadence)
{
    loop.scheduleTimer(1.0, true, recorder("tick"));
    loop.setMode(RunLoopMode::Tracking);
    clock.advance(4.0);
    loop.setMode(RunLoopMode::Default);

    // The turn at the start of this advance makes up for the ticks at 1, 2, 3 and 4 with one
    // firing. The present time is itself a tick, so the next date has to be 5; keeping 4 would
    // fire twice.
    clock.advance(1.0);

    EXPECT_THAT(events, ElementsAre("tick@4", "tick@5"));
}

TEST_F(RunLoopTest, AOneShotTimerFiresLateAfterTracking)
{
    loop.scheduleTimer(2.0, false, recorder("once"));
    loop.performAfter(2.5, [this] { record("delayed"); });
    clock.advance(1.0);
    loop.setMode(RunLoopMode::Tracking);
    clock.advance(2.0);
    EXPECT_THAT(events, IsEmpty());

    loop.setMode(RunLoopMode::Default);
    clock.advance(0.5);

    // Both fire as soon as the loop is back, in their date order, at the present time.
    EXPECT_THAT(events, ElementsAre("once@3", "delayed@3"));
}

TEST_F(RunLoopTest, CommonModeTimersFireWhileTracking)
{
    loop.scheduleTimer(1.0, true, recorder("common"), RunLoopMode::Common);
    loop.scheduleTimer(1.0, true, recorder("default"));
    loop.setMode(RunLoopMode::Tracking);

    clock.advance(2.0);

    EXPECT_THAT(events, ElementsAre("common@1", "common@2"));
}

TEST_F(RunLoopTest, ATimerCanSwitchTheModeForTheRestOfItsTurn)
{
    loop.scheduleTimer(1.0, false, [this](Timer&) {
        record("drag begins");
        // The new mode applies to the timers still to run in this turn, so "waits" is held
        // although it is due at the same date.
        loop.setMode(RunLoopMode::Tracking);
    });
    loop.scheduleTimer(1.0, false, recorder("waits"));

    clock.advance(1.0);
    EXPECT_THAT(events, ElementsAre("drag begins@1"));

    loop.setMode(RunLoopMode::Default);
    clock.advance(0.25);
    EXPECT_THAT(events, ElementsAre("drag begins@1", "waits@1"));
}

TEST_F(RunLoopTest, LeavingTrackingWakesTheDriver)
{
    int wakeups = 0;
    loop.setWakeup([&] { ++wakeups; });

    loop.setMode(RunLoopMode::Tracking);
    loop.setMode(RunLoopMode::Tracking);
    loop.setMode(RunLoopMode::Default);

    EXPECT_EQ(wakeups, 2); // once per change of mode, not for a repeated one
    // The callback refers to a local variable while the loop belongs to the fixture and outlives
    // it, so the callback is taken off first.
    loop.setWakeup(nullptr);
}

}
