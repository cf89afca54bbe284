#include <atomic>
#include <memory>
#include <gmock/gmock.h>
#include <thread>

#include "RunLoopFixture.h"

namespace nimbrel::platform::testing {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(RunLoopTest, WorkPostedFromOtherThreadsRunsOnTheLoopThreadInOrder)
{
    constexpr int threadCount = 4;
    constexpr int postsPerThread = 500;
    std::atomic<int> wakeups { 0 };
    loop.setWakeup([&] { ++wakeups; });

    std::vector<std::vector<int>> seen(threadCount);
    bool allOnLoopThread = true;
    auto const loopThread = std::this_thread::get_id();
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < postsPerThread; ++i) {
                loop.post([&, t, i] {
                    allOnLoopThread = allOnLoopThread && std::this_thread::get_id() == loopThread;
                    seen[t].push_back(i);
                });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wakeups, threadCount * postsPerThread);
    EXPECT_THAT(seen[0], IsEmpty()); // nothing runs until the loop turns

    clock.advance(0);

    EXPECT_TRUE(allOnLoopThread);
    for (auto const& fromOneThread : seen) {
        ASSERT_EQ(fromOneThread.size(), static_cast<std::size_t>(postsPerThread));
        EXPECT_TRUE(std::is_sorted(fromOneThread.begin(), fromOneThread.end()));
    }
    loop.setWakeup(nullptr);
}

TEST_F(RunLoopTest, WakingAsksTheDriverForATurnWithoutQueueingWork)
{
    int wakeups = 0;
    loop.setWakeup([&] { ++wakeups; });
    int hookRuns = 0;
    auto hook = loop.addEndOfTurnHook([&] { ++hookRuns; });
    std::thread([&] { loop.wake(); }).join();
    EXPECT_EQ(wakeups, 1);
    clock.advance(0);
    EXPECT_EQ(hookRuns, 1); // the turn it asked for still ends with the hooks
    loop.setWakeup(nullptr);
    loop.wake(); // no driver: nothing to ask
    EXPECT_EQ(wakeups, 1);
}

TEST_F(RunLoopTest, PostedWorkRunsBeforeTheTimersOfItsTurn)
{
    loop.scheduleTimer(1.0, false, recorder("timer"));
    clock.advance(0.5);
    loop.post([this] {
        record("posted");
        loop.post([this] { record("posted by posted work"); });
    });

    clock.advance(0.5);

    // The turn at 0.5 runs the posted work; what it posts waits for the next turn (the one at 1).
    EXPECT_THAT(events, ElementsAre("posted@0.5", "posted by posted work@1", "timer@1"));
}

TEST_F(RunLoopTest, EndOfTurnHooksRunAfterTheTurnsWorkInTheOrderAdded)
{
    auto first = loop.addEndOfTurnHook([this] { record("hook 1"); });
    auto second = loop.addEndOfTurnHook([this] { record("hook 2"); });
    loop.scheduleTimer(1.0, false, recorder("a"));
    loop.scheduleTimer(1.0, false, recorder("b"));

    clock.advance(1.0);

    // A turn at the start of the advance, then one at 1.0: both timers, then the hooks. The
    // advance ends at 1.0, so it needs no closing turn.
    EXPECT_THAT(events, ElementsAre("hook 1@0", "hook 2@0", "a@1", "b@1", "hook 1@1", "hook 2@1"));
}

TEST_F(RunLoopTest, AHookStopsWhenItsHandleGoesEvenFromInsideAHook)
{
    std::optional<Subscription> dropped;
    Subscription later;
    bool added = false;
    auto dropper = loop.addEndOfTurnHook([&] {
        record("dropper");
        dropped.reset();
        if (!added) {
            added = true;
            later = loop.addEndOfTurnHook([this] { record("added"); });
        }
    });
    dropped = loop.addEndOfTurnHook([this] { record("dropped"); });

    loop.runTurn();
    EXPECT_THAT(events, ElementsAre("dropper@0"));

    events.clear();
    loop.runTurn();
    EXPECT_THAT(events, ElementsAre("dropper@0", "added@0"));
}

TEST(RunLoopHooks, AHandleMayOutliveItsLoop)
{
    ManualClock clock;
    Subscription handle;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> const hookAlive = token;
    {
        RunLoop loop(clock);
        handle = loop.addEndOfTurnHook([token = std::move(token)] {});
    }
    // The loop took its hooks with it: the handle owns nothing, so dropping it has nothing to
    // reach.
    EXPECT_TRUE(hookAlive.expired());
    handle = {};
    clock.advance(1.0);
}

}
