// <utility> before any Asio header (Boost 1.74 with g++ 12 in C++20 mode).
#include <utility>

#include "platform/runloop/MainLoopDriver.h"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <thread>

namespace nimbrel::platform {

// The app's driver on a real steady clock. Nothing here waits for time to pass: only posted
// work and timers that are already due are exercised.
class MainLoopDriverTest : public ::testing::Test {
protected:
    boost::asio::io_context io;
    SteadyClock clock;
    RunLoop loop { clock };
};

TEST_F(MainLoopDriverTest, WorkPostedFromAnotherThreadRunsOnTheContextsThread)
{
    MainLoopDriver driver(io, loop);
    std::thread::id ranOn;
    std::thread poster([&] { loop.post([&] { ranOn = std::this_thread::get_id(); }); });
    poster.join();

    io.poll();

    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(MainLoopDriverTest, ADueTimerFiresAndTheEndOfTurnHookFollows)
{
    std::vector<std::string> events;
    auto hook = loop.addEndOfTurnHook([&] { events.push_back("hook"); });
    loop.performAfter(0, [&] { events.push_back("timer"); });
    MainLoopDriver driver(io, loop);

    io.run_one(); // the driver's timer, armed for a date already reached

    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "timer");
    EXPECT_EQ(events[1], "hook");
}

TEST_F(MainLoopDriverTest, LeavingTrackingModeFiresWhatWaited)
{
    MainLoopDriver driver(io, loop);
    loop.setMode(RunLoopMode::Tracking);
    bool fired = false;
    loop.performAfter(0, [&] { fired = true; });
    io.poll();
    EXPECT_FALSE(fired);

    loop.setMode(RunLoopMode::Default);
    io.restart(); // the context stopped when it ran out of work
    io.poll();

    EXPECT_TRUE(fired);
}

TEST_F(MainLoopDriverTest, ATimerScheduledOutsideATurnWakesTheDriver)
{
    MainLoopDriver driver(io, loop); // armed for nothing
    bool fired = false;
    loop.performAfter(0, [&] { fired = true; });

    io.poll();

    EXPECT_TRUE(fired);
}

TEST_F(MainLoopDriverTest, NothingRunsAfterTheDriverIsGone)
{
    bool ran = false;
    {
        MainLoopDriver driver(io, loop);
        loop.post([&] { ran = true; });
    }
    io.poll();
    EXPECT_FALSE(ran);
}

}
