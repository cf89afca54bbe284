// <utility> before any Asio header (Boost 1.74 with g++ 12 in C++20 mode).
#include <utility>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/Analytics.h"
#include "app/AppDelegate.h"
#include "app/AppRuntime.h"
#include "app/LoadingViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "engine/StormFixtures.h"
#include "platform/audio/AudioSystem.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;

// Launch options with the settings kept in memory and no data folder, so a test neither reads nor
// leaves settings on disk. Only the storm part varies between tests.
AppRuntime::Options headless(AppLaunchOptions storm)
{
    return { .dataDir = {}, .memoryStore = true, .storm = std::move(storm) };
}

// Checks that the launch options alone do what a user would do by hand: "heavy" selects storm 3
// with its rain player and a rain volume of 90, and "45m" arms the sleep timer for 45 * 60 = 2700
// seconds.
TEST(AppRuntimeTest, AHeadlessSleepMachinePicksTheStormAndArmsTheTimer)
{
    // Declared before the launch result, the io_context and the clock outlive the runtime that is
    // started on them.
    boost::asio::io_context io;
    platform::SteadyClock clock;
    auto launched = AppRuntime::launch(io, clock,
        headless({ .resources = FixtureBank::directory(), .audioOut = "null", .storm = "heavy", .sleep = "45m" }));
    // An ASSERT, because the result is dereferenced next and holds an error text instead of a
    // runtime when launch fails.
    ASSERT_TRUE(launched) << launched.error();
    auto const& runtime = *launched;
    auto& store = runtime->store();
    EXPECT_EQ(runtime->audio().activeOutput(), platform::AudioOutputChoice::Kind::Null);
    auto& delegate = runtime->delegate();
    EXPECT_TRUE(delegate.player(PlayerSlot::rainPlayer3).isPlaying());
    EXPECT_TRUE(delegate.engine().thunder().thunderTimer()->isValid());
    EXPECT_EQ(store.integerForKey(keys::currentStorm), 3);
    EXPECT_FLOAT_EQ(settings::read(store, keys::rainVolume), 90.0f);
    EXPECT_TRUE(store.boolForKey(keys::timerInOperation));
    EXPECT_EQ(store.integerForKey(keys::sleepTiming), 2700);
    EXPECT_TRUE(delegate.engine().sleepTimer().stopAudioTimer()->isValid());
    // This clock runs on between arming and checking, so the remaining time is a little under
    // 2700. The one-second tolerance absorbs that.
    EXPECT_NEAR(delegate.engine().sleepTimer().stopAudioTimer()->fireDate() - clock.now(), 2700, 1.0);
    // The due time is stored as well as the duration, so the settings say when the sound should
    // stop, not just for how long it was set.
    EXPECT_TRUE(store.hasKey(keys::sleepTimerDueAt));
    EXPECT_TRUE(runtime->analytics().isStarted());
    EXPECT_FALSE(runtime->analytics().isSending());
}

TEST(AppRuntimeTest, TheDelegateIsTheApplicationsAndTheLoadingScreenIsShown)
{
    boost::asio::io_context io;
    platform::ManualClock clock;
    auto launched
        = AppRuntime::launch(io, clock, headless({ .resources = FixtureBank::directory(), .audioOut = "null" }));
    ASSERT_TRUE(launched) << launched.error();
    auto const& runtime = *launched;
    auto& application = runtime->application();
    EXPECT_EQ(application.delegate(), &runtime->delegate());
    ASSERT_TRUE(application.rootViewController());
    EXPECT_TRUE(std::dynamic_pointer_cast<LoadingViewController>(application.rootViewController()));
    // The screens are handed the delegate, the store, the loop and the application in their context.
    auto const context = runtime->screenContext();
    // Comparing addresses shows that the context refers to the runtime's own objects and not to
    // copies, whose changes the app would never see.
    EXPECT_EQ(&context.store, &runtime->store());
    EXPECT_EQ(&context.loop, &runtime->loop());
    EXPECT_EQ(&context.application, &application);
    EXPECT_EQ(context.resources, runtime->resources());
    // Started through the context and observed through the delegate, which proves both lead to the
    // same players.
    context.engine.playPresetStorm(1);
    EXPECT_TRUE(runtime->delegate().player(PlayerSlot::rainPlayer1).isPlaying());
}

TEST(AppRuntimeTest, AGivenRootScreenReplacesTheLoadingScreen)
{
    boost::asio::io_context io;
    platform::ManualClock clock;
    auto screen = std::make_shared<ui::ViewController>();
    // The optional last argument builds the first screen from the context. Here it hands back a
    // screen made beforehand, so the check can compare the very same object.
    auto launched
        = AppRuntime::launch(io, clock, headless({ .resources = FixtureBank::directory(), .audioOut = "null" }),
            [&](ScreenContext const&) { return screen; });
    ASSERT_TRUE(launched) << launched.error();
    auto const& runtime = *launched;
    EXPECT_EQ(runtime->application().rootViewController(), screen);
}

TEST(AppRuntimeTest, AScreenThatCannotLoadLeavesThePlaceholderAndTheSoundRunning)
{
    // A resource folder of recordings alone has no layouts: the app plays on, the log says why.
    support::LogCapture log;
    boost::asio::io_context io;
    platform::ManualClock clock;
    // Launch itself must succeed: a screen that fails to load is logged, not returned as an error.
    // "spring" is storm 2, hence rainPlayer2 below.
    auto launched = AppRuntime::launch(io, clock,
        headless({ .resources = FixtureBank::directory(), .audioOut = "null", .storm = "spring" }),
        [](ScreenContext const&) { return std::make_shared<ui::ViewController>("no-such-layout"); });
    ASSERT_TRUE(launched) << launched.error();
    auto const& runtime = *launched;
    EXPECT_TRUE(std::dynamic_pointer_cast<LoadingViewController>(runtime->application().rootViewController()));
    EXPECT_TRUE(runtime->delegate().player(PlayerSlot::rainPlayer2).isPlaying());
    auto const lines = log.lines();
    // Exactly one line: the failure is neither silent nor repeated.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](std::string const& line) { return line.starts_with("The first screen cannot be shown"); }),
        1);
}

// A missing folder comes back as an error value with the path in it, so the caller can print it as
// it stands and no exception has to be caught.
TEST(AppRuntimeTest, AMissingResourceDirectoryIsOneClearLine)
{
    boost::asio::io_context io;
    platform::SteadyClock clock;
    auto launched = AppRuntime::launch(io, clock, headless({ .resources = "/nonexistent/res", .audioOut = "null" }));
    EXPECT_FALSE(launched);
    EXPECT_EQ(launched.error(), "resource directory not found: /nonexistent/res");
}

}
}
