#include <gmock/gmock.h>

#include "RunLoopFixture.h"

namespace nimbrel::platform::testing {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The parameter is the timer's repeats flag, so each test body runs once for a one-shot and once
// for a repeating timer.
class FireByHandTest : public RunLoopTest, public ::testing::WithParamInterface<bool> { };

TEST_P(FireByHandTest, AnUnscheduledTimerFiredByHandRunsOnceAndNeverAgain)
{
    bool const repeats = GetParam();
    // Created without being added to the loop, so advancing the clock past its interval must not
    // fire it.
    auto timer = Timer::create(1.0, repeats, recorder("t"));

    timer->fire();
    EXPECT_THAT(events, ElementsAre("t@0")); // inside the call

    clock.advance(10.0);
    EXPECT_THAT(events, ElementsAre("t@0"));
    EXPECT_EQ(timer->isValid(), repeats); // a one-shot is spent; a repeating timer is not
}

INSTANTIATE_TEST_SUITE_P(RunLoop, FireByHandTest, ::testing::Bool(),
    [](auto const& param) { return param.param ? "Repeating" : "OneShot"; });

TEST_F(RunLoopTest, FiringAScheduledOneShotByHandSpendsIt)
{
    auto timer = loop.scheduleTimer(1.0, false, recorder("t"));
    clock.advance(0.5);

    timer->fire();
    // Runs to 2.5 s, past the original due time of 1 s, which must add no second event.
    clock.advance(2.0);

    EXPECT_THAT(events, ElementsAre("t@0.5"));
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(loop.scheduledCount(), 0u);
}

TEST_F(RunLoopTest, FiringAScheduledRepeatingTimerByHandKeepsItsSchedule)
{
    auto timer = loop.scheduleTimer(1.0, true, recorder("t"));
    clock.advance(0.5);

    timer->fire();
    clock.advance(1.6);

    // The clock stops at 2.1 s. Had the manual fire restarted the interval, the later events would
    // be a single one at 1.5 s.
    EXPECT_THAT(events, ElementsAre("t@0.5", "t@1", "t@2"));
}

TEST_F(RunLoopTest, AOneShotIsInvalidOnceItHasFired)
{
    // The action looks at its own timer: a one-shot is already invalid while its action runs, not
    // just afterwards.
    auto timer = loop.scheduleTimer(
        1.0, false, [this](Timer& self) { record(self.isValid() ? "valid inside" : "invalid inside"); });
    EXPECT_TRUE(timer->isValid());

    clock.advance(1.0);

    EXPECT_FALSE(timer->isValid());
    EXPECT_THAT(events, ElementsAre("invalid inside@1"));
    timer->fire(); // spent: does nothing
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(RunLoopTest, ARepeatingTimerCanInvalidateItselfInItsOwnAction)
{
    auto sentinel = std::make_shared<int>(0);
    std::weak_ptr<int> closureState = sentinel;
    int fires = 0;
    std::weak_ptr<Timer> weakTimer = loop.scheduleTimer(1.0, true, [this, &fires, sentinel](Timer& self) {
        ++fires;
        record("tick");
        if (fires == 3) {
            self.invalidate();
            record(self.isValid() ? "still valid" : "invalidated");
            // The closure is still running: its captures must be alive here.
            record("sentinel " + std::to_string(*sentinel));
        }
    });
    // Leaves the closure's copy as the sole owner, so closureState expires exactly when the
    // closure is destroyed.
    sentinel.reset();

    clock.advance(10.0);

    EXPECT_THAT(events, ElementsAre("tick@1", "tick@2", "tick@3", "invalidated@3", "sentinel 0@3"));
    // Nothing holds the timer or its closure any more: the loop let both go.
    EXPECT_TRUE(closureState.expired());
    EXPECT_TRUE(weakTimer.expired());
    EXPECT_EQ(loop.scheduledCount(), 0u);
}

TEST_F(RunLoopTest, ATimerCanInvalidateAnotherDueAtTheSameMoment)
{
    // Captured by reference and assigned only after the first timer is scheduled; that works
    // because no action runs until the clock advances.
    std::shared_ptr<Timer> second;
    loop.scheduleTimer(1.0, false, [&](Timer&) {
        record("first");
        second->invalidate();
        second->invalidate(); // harmless twice
    });
    // Due at the same moment but scheduled later, so the first action runs before it and can still
    // cancel it.
    second = loop.scheduleTimer(1.0, false, recorder("second"));

    clock.advance(2.0);

    EXPECT_THAT(events, ElementsAre("first@1"));
    EXPECT_FALSE(second->isValid());
}

TEST_F(RunLoopTest, AnInvalidatedTimerCannotBeAddedAgain)
{
    auto timer = loop.scheduleTimer(1.0, true, recorder("t"));
    timer->invalidate();
    loop.add(timer);

    clock.advance(3.0);

    EXPECT_THAT(events, IsEmpty());
    EXPECT_EQ(loop.nextFireDate(), std::nullopt);
}

TEST_F(RunLoopTest, TheLoopKeepsATimerThatNothingElseHolds)
{
    // Fire-and-forget one-shots (delayed stops, the play lock) live in the loop until they fire.
    std::weak_ptr<Timer> weak = loop.scheduleTimer(1.0, false, recorder("kept"));
    // The returned shared pointer died with the statement above, so only the loop can be keeping
    // the timer alive.
    EXPECT_FALSE(weak.expired());

    clock.advance(1.0);

    EXPECT_THAT(events, ElementsAre("kept@1"));
    EXPECT_TRUE(weak.expired());
}

}
