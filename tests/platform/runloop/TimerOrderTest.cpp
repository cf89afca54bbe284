/*
 * Drives a run loop through a manual clock and checks which timers fire, in what order and at what
 * clock reading. A test schedules timers, advances the clock in one or several steps, then
 * compares the recorded "name@seconds" strings or the times captured inside the actions. No real
 * time passes, so dates are compared with exact equality. Because one advance may cross several
 * fire dates, the clock reading inside an action matters as much as the order of the actions.
 */
#include <cmath>
#include <gmock/gmock.h>

#include "RunLoopFixture.h"

namespace nimbrel::platform::testing {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(RunLoopTest, TimersFireInDateOrderAndTiesInTheOrderScheduled)
{
    loop.scheduleTimer(2.0, false, recorder("c"));
    loop.scheduleTimer(1.0, false, recorder("a"));
    loop.scheduleTimer(1.0, false, recorder("b"));
    // After firing at 0.5 this timer is given its next date, 1.0, and so queues behind everything
    // already waiting for that date. That is why "r@1" follows "p@1" although r was scheduled
    // before p.
    loop.scheduleTimer(0.5, true, recorder("r"));
    loop.performAfter(1.0, [this] { record("p"); });

    clock.advance(2.0);

    EXPECT_THAT(events, ElementsAre("r@0.5", "a@1", "b@1", "p@1", "r@1", "r@1.5", "c@2", "r@2"));
}

TEST_F(RunLoopTest, DatesReachedByDifferentSumsAreTies)
{
    // 0.7 + 0.3 and 0.1 * 10 are not exactly 1.0 in binary floating point; the loop still
    // treats all three as due at the same moment and keeps the order they were scheduled in.
    std::vector<double> times;
    auto note = [&](std::string name) {
        return [&, name](Timer&) {
            record(name);
            times.push_back(clock.now());
        };
    };
    loop.scheduleTimer(1.0, false, note("first"));
    for (int step = 0; step < 7; ++step)
        clock.advance(0.1);
    // Seven steps of 0.1 have brought the clock to 0.7, so these two are due at 0.7 + 0.3 and must
    // tie with the timer scheduled for 1.0 at the start.
    loop.scheduleTimer(0.3, false, note("second"));
    loop.scheduleTimer(0.3, false, note("third"));

    clock.advance(0.3);

    EXPECT_THAT(events, ElementsAre("first@1", "second@1", "third@1"));
    EXPECT_THAT(times, ElementsAre(1.0, 1.0, 1.0));
}

// The edge of a 1.0 s timer: the steps taken to get there, and whether it has fired.
struct EdgeCase {
    char const* name;
    std::vector<double> steps;
    bool fired;
};

class TimerEdgeTest : public RunLoopTest, public ::testing::WithParamInterface<EdgeCase> { };

TEST_P(TimerEdgeTest, FiresExactlyAtItsDate)
{
    // No clock reading is negative here, so -1 can only mean that the timer did not fire.
    double firedAt = -1;
    loop.scheduleTimer(1.0, false, [&](Timer&) { firedAt = clock.now(); });

    for (double step : GetParam().steps)
        clock.advance(step);

    if (GetParam().fired)
        EXPECT_EQ(firedAt, 1.0); // exactly, not within a tolerance
    else
        EXPECT_EQ(firedAt, -1);
}

// The cases limit how dates may be rounded from both sides: ten steps of 0.1 must count as 1.0,
// yet 0.999999999 must not, so dates one nanosecond apart have to stay distinct.
INSTANTIATE_TEST_SUITE_P(RunLoop, TimerEdgeTest,
    ::testing::Values(EdgeCase { "JustBefore", { 0.999 }, false },
        EdgeCase { "OneNanosecondBefore", { 0.999999999 }, false }, EdgeCase { "ExactlyAt", { 1.0 }, true },
        EdgeCase { "JustBeforeThenTheRest", { 0.999, 0.001 }, true },
        EdgeCase { "TenTenths", { 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1 }, true },
        EdgeCase { "NineTenths", { 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1 }, false },
        EdgeCase { "Past", { 2.5 }, true }),
    [](auto const& param) { return std::string(param.param.name); });

TEST_F(RunLoopTest, ManySmallStepsAddUpExactly)
{
    // The offline renderer's 10 ms steps over a quarter of an hour: the timer fires on the dot.
    double firedAt = -1;
    loop.scheduleTimer(1000.0, false, [&](Timer&) { firedAt = clock.now(); });

    for (int step = 0; step < 100'000; ++step)
        clock.advance(0.01);

    EXPECT_EQ(firedAt, 1000.0);
    EXPECT_EQ(clock.now(), 1000.0);
}

TEST_F(RunLoopTest, OneAdvanceFiresEachTimerAtItsOwnTime)
{
    std::vector<double> times;
    loop.scheduleTimer(1.0, true, [&](Timer&) { times.push_back(clock.now()); });
    loop.scheduleTimer(2.5, false, recorder("once"));

    // The clock halts at 1, 2, 2.5 and 3 on the way, showing each of these dates to the action due
    // then, and ends at 3.2 where nothing is due.
    clock.advance(3.2);

    EXPECT_THAT(times, ElementsAre(1.0, 2.0, 3.0));
    EXPECT_THAT(events, ElementsAre("once@2.5"));
    EXPECT_EQ(clock.now(), 3.2);
}

TEST_F(RunLoopTest, ATimerScheduledByAFiringTimerFiresInTheSameAdvanceIfDue)
{
    // Delays given inside an action count from the firing date, 1.0, not from the end of the
    // advance. "now" is due at 1, "inner" at 1.5 and "later" at 6, so only the first two fall
    // within the advance to 2.
    loop.scheduleTimer(1.0, false, [this](Timer&) {
        record("outer");
        loop.scheduleTimer(0.5, false, recorder("inner"));
        loop.performAfter(0, [this] { record("now"); });
        loop.performAfter(5.0, [this] { record("later"); });
    });

    clock.advance(2.0);

    EXPECT_THAT(events, ElementsAre("outer@1", "now@1", "inner@1.5"));
    clock.advance(4.0);
    EXPECT_EQ(events.back(), "later@6");
}

TEST_F(RunLoopTest, ATimerFiresOnlyOnceAddedToALoop)
{
    auto timer = Timer::create(1.0, false, recorder("t"));
    clock.advance(5.0);
    EXPECT_THAT(events, IsEmpty());

    // The interval starts counting when the timer is added, not when it is created: added at 5, it
    // is due at 6.
    loop.add(timer);
    clock.advance(0.999);
    EXPECT_THAT(events, IsEmpty());
    clock.advance(0.001);
    EXPECT_THAT(events, ElementsAre("t@6"));
}

TEST_F(RunLoopTest, AddingAScheduledTimerAgainReschedulesIt)
{
    auto timer = loop.scheduleTimer(1.0, false, recorder("t"));
    clock.advance(0.6);
    // Adding at 0.6 moves the date from 1.0 to 1.6 and leaves a single entry, so the timer fires
    // once and the old date passes in silence.
    loop.add(timer);

    clock.advance(2.0);

    EXPECT_THAT(events, ElementsAre("t@1.6"));
    EXPECT_EQ(loop.scheduledCount(), 0u);
}

TEST_F(RunLoopTest, NextFireDateIsTheEarliestRunnableTimer)
{
    EXPECT_EQ(loop.nextFireDate(), std::nullopt);
    auto late = loop.scheduleTimer(3.0, false, recorder("late"));
    auto early = loop.scheduleTimer(2.0, false, recorder("early"));
    EXPECT_EQ(loop.nextFireDate(), 2.0);

    early->invalidate();
    EXPECT_EQ(loop.nextFireDate(), 3.0);

    // Only timers that may run in the current mode count. "late" still waits for 3.0 but is held
    // back while tracking, so the loop reports no date until a common-mode timer exists, and then
    // reports 4.0.
    loop.setMode(RunLoopMode::Tracking);
    EXPECT_EQ(loop.nextFireDate(), std::nullopt);
    loop.scheduleTimer(4.0, false, recorder("common"), RunLoopMode::Common);
    EXPECT_EQ(loop.nextFireDate(), 4.0);
}

TEST_F(RunLoopTest, NonPositiveAndNonsenseIntervalsAreSafe)
{
    // A repeating timer with no interval must not spin inside one advance.
    int repeats = 0;
    loop.scheduleTimer(0, true, [&](Timer&) { ++repeats; });
    // One-shot timers with a NaN or negative interval are due at once, so both fire at 0 in the
    // order scheduled.
    loop.scheduleTimer(std::nan(""), false, recorder("nan"));
    loop.scheduleTimer(-1, false, recorder("negative"));

    clock.advance(0.001);

    EXPECT_EQ(repeats, 10); // every 0.1 ms
    EXPECT_THAT(events, ElementsAre("nan@0", "negative@0"));
}

}
