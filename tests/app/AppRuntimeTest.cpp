#include <gtest/gtest.h>

#include "app/Analytics.h"
#include "app/AppDelegate.h"
#include "app/AppRuntime.h"
#include "engine/StormFixtures.h"
#include "platform/audio/AudioSystem.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;

TEST(AppRuntimeTest, AHeadlessSleepMachinePicksTheStormAndArmsTheTimer)
{
    platform::SteadyClock clock;
    platform::RunLoop loop(clock);
    platform::SettingsStore store;
    std::string error;
    auto runtime = AppRuntime::launch(loop, store, {},
        { .resources = FixtureBank::directory(), .audioOut = "null", .storm = "heavy", .sleep = "45m" }, error);
    ASSERT_TRUE(runtime) << error;
    EXPECT_EQ(runtime->audio().activeOutput(), platform::AudioOutputChoice::Kind::Null);
    auto& delegate = runtime->delegate();
    EXPECT_TRUE(delegate.rainPlayer3().isPlaying());
    EXPECT_TRUE(delegate.thunderTimer()->isValid());
    EXPECT_EQ(store.integerForKey(keys::currentStorm), 3);
    EXPECT_FLOAT_EQ(settings::read(store, keys::rainVolume), 90.0f);
    EXPECT_TRUE(store.boolForKey(keys::timerInOperation));
    EXPECT_EQ(store.integerForKey(keys::sleepTiming), 2700);
    EXPECT_TRUE(delegate.stopAudioTimer()->isValid());
    EXPECT_NEAR(delegate.stopAudioTimer()->fireDate() - clock.now(), 2700, 1.0);
    EXPECT_TRUE(store.hasKey(keys::sleepTimerDueAt));
    EXPECT_TRUE(runtime->analytics().isStarted());
    EXPECT_FALSE(runtime->analytics().isSending());
}

TEST(AppRuntimeTest, AMissingResourceDirectoryIsOneClearLine)
{
    platform::SteadyClock clock;
    platform::RunLoop loop(clock);
    platform::SettingsStore store;
    std::string error;
    auto runtime = AppRuntime::launch(loop, store, {}, { .resources = "/nonexistent/res", .audioOut = "null" }, error);
    EXPECT_FALSE(runtime);
    EXPECT_EQ(error, "resource directory not found: /nonexistent/res");
}

}
}
