/*
 * Checks the timer that stops a storm after a chosen span, including how it is replaced, cancelled
 * and restored at launch. Its state lives in the settings store as a flag, a span in seconds and
 * an absolute due time, so the tests drive it by writing keys and judge it by reading them back.
 * Starting the timer turns the flag and span into a due time and a pending stop; the stop ends the
 * sound first and clears the keys afterwards. At launch the stored due time decides whether the
 * countdown resumes or the timer is turned off.
 */
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

#include "engine/StormFixtures.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;
namespace fs = std::filesystem;

// Writes both settings before the start, which reads them from the store. The stop then falls due
// the given number of seconds after the clock's present time, not after launch.
void arm(Engine& e, std::int64_t seconds)
{
    e.store.setBool(true, keys::timerInOperation);
    e.store.setInteger(seconds, keys::sleepTiming);
    e->startThisTimer();
}

TEST(SleepTimerTest, TheStopFallsDueSecondsAfterStartingStopsSoundThenClearsTheFlag)
{
    Engine e;
    e.launch();
    e.pick(1);
    // The screen observes the flag: by the time it hears of it, the sound has been told to stop.
    bool rainWasFadingWhenNotified = false;
    // Each notification overwrites the result. While the timer is being armed the thunder still
    // runs, which gives false, so the true checked below has to come from the flag being cleared.
    // The thunder timer is used without a null test, so the pick has to come first.
    auto observation = e.store.observe(std::string(keys::timerInOperation.name), [&](std::string_view) {
        // The target is checked, not the volume, because the fade has only just begun and the rain
        // is still audible at that moment.
        rainWasFadingWhenNotified = !e.storm().thunder().thunderTimer()->isValid()
            && e->player(PlayerSlot::rainPlayer1).targetVolume() == 0.0f;
    });
    e.advance(5); // the picker moved earlier; the countdown starts with startThisTimer
    arm(e, 60);
    // The due time is kept as wall-clock time: 5 seconds already passed plus a span of 60 gives
    // the origin plus 65. Being absolute, it still means the same moment after a relaunch.
    EXPECT_DOUBLE_EQ(e.store.floatForKey(keys::sleepTimerDueAt), e.wallOrigin + 65);
    e.advanceTo(64.999);
    EXPECT_TRUE(e.store.boolForKey(keys::timerInOperation));
    EXPECT_TRUE(e.storm().thunder().thunderTimer()->isValid());
    e.advanceTo(65);
    EXPECT_FALSE(e.store.boolForKey(keys::timerInOperation));
    EXPECT_TRUE(rainWasFadingWhenNotified);
    EXPECT_FALSE(e.store.hasKey(keys::sleepTiming));
    EXPECT_FALSE(e.store.hasKey(keys::sleepTimerDueAt));
    EXPECT_FALSE(e.storm().sleepTimer().stopAudioTimer()->isValid());
    // The stop only begins the ordinary fade, so the player itself halts 3.5 seconds later.
    e.advance(3.5);
    EXPECT_FALSE(e->player(PlayerSlot::rainPlayer1).isPlaying());
}

TEST(SleepTimerTest, StartingAgainReplacesThePendingStop)
{
    Engine e;
    e.launch();
    e.pick(3);
    arm(e, 60);
    e.advanceTo(10);
    e.store.setInteger(100, keys::sleepTiming); // the value at the second call counts
    e->startThisTimer();
    // The first stop was due at 60 and the replacement, 100 seconds from the restart at 10, is due
    // at 110. Still playing at 100 shows the first one was dropped.
    e.advanceTo(100);
    EXPECT_TRUE(e.store.boolForKey(keys::timerInOperation));
    EXPECT_TRUE(e->player(PlayerSlot::rainPlayer3).isPlaying());
    e.advanceTo(110);
    EXPECT_FALSE(e.store.boolForKey(keys::timerInOperation));
}

TEST(SleepTimerTest, FlagOffOrSpanBelowOneArmsNothing)
{
    struct Case {
        bool flag;
        std::int64_t seconds;
    };
    for (auto const& c : { Case { false, 60 }, Case { true, 0 }, Case { true, -5 } }) {
        Engine e;
        e.launch();
        e.pick(1);
        arm(e, 30); // an earlier stop is pending
        e.store.setBool(c.flag, keys::timerInOperation);
        e.store.setInteger(c.seconds, keys::sleepTiming);
        // A start that arms nothing still cancels the earlier stop and removes its stored due
        // time.
        e->startThisTimer();
        EXPECT_FALSE(e.storm().sleepTimer().stopAudioTimer()->isValid());
        EXPECT_FALSE(e.store.hasKey(keys::sleepTimerDueAt));
        // Well past the 30 seconds of the earlier stop, which would have ended the rain had it
        // survived.
        e.advanceTo(200);
        EXPECT_EQ(e.store.boolForKey(keys::timerInOperation), c.flag); // a YES stays YES
        EXPECT_TRUE(e->player(PlayerSlot::rainPlayer1).isPlaying());
    }
}

TEST(SleepTimerTest, KillTimerCancelsClearsAndWritesThrough)
{
    // The process id in the name keeps test runs at the same time out of each other's files.
    fs::path const dir = fs::temp_directory_path() / ("nimbrel-sleep-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto const file = dir / "settings.json";
    // Killing the timer has to clear the settings whether a stop is pending or the keys were
    // merely stored.
    for (bool pending : { true, false }) {
        {
            // Declared before the engine, which is given a pointer to it, so the store is
            // destroyed after its user.
            platform::SettingsStore store(file);
            Engine e(FixtureBank::directory(), 1, &store);
            e.launch();
            e.pick(2);
            store.setBool(true, keys::timerInOperation);
            store.setInteger(30, keys::sleepTiming);
            if (pending)
                e->startThisTimer();
            e->killTimer();
            // A second store on the same file sees only what has been written to disk, while the
            // first is still open.
            platform::SettingsStore reopened(file); // synchronised: on disk already
            EXPECT_FALSE(reopened.boolForKey(keys::timerInOperation));
            EXPECT_FALSE(reopened.hasKey(keys::sleepTiming));
            EXPECT_FALSE(reopened.hasKey(keys::sleepTimerDueAt));
            // Past the 30-second span, so a stop that had escaped the cancel would have ended the
            // rain.
            e.advanceTo(100);
            EXPECT_TRUE(e->player(PlayerSlot::rainPlayer2).isPlaying());
        }
        // Done after the inner block has closed the store, so the second round begins without
        // settings from the first.
        fs::remove(file);
    }
    fs::remove_all(dir);
}

TEST(SleepTimerTest, ARestartWhileArmedCountsDownTheTimeLeft)
{
    struct Case {
        char const* name;
        bool flag;
        std::optional<double> dueIn; // seconds after the relaunch; none: no due time stored
        std::optional<double> firesAt;
    };
    for (auto const& c :
        { Case { "due ahead", true, 100, 100 }, Case { "due passed", true, -5, std::nullopt },
            Case { "no due time", true, std::nullopt, std::nullopt }, Case { "flag off", false, 100, std::nullopt } }) {
        platform::SettingsStore store;
        Engine e(FixtureBank::directory(), 1, &store);
        // The settings are written before launch, because launch is what reads them and decides
        // whether to resume.
        store.setBool(c.flag, keys::timerInOperation);
        // The span of 600 differs from the due time on purpose: a resumed timer fires at 100, so
        // it counts down to the stored due time and does not begin the span again.
        store.setInteger(600, keys::sleepTiming);
        if (c.dueIn)
            store.setFloat(e.wallOrigin + *c.dueIn, keys::sleepTimerDueAt);
        e.launch();
        if (c.firesAt) {
            e.pick(1);
            e.advanceTo(*c.firesAt - 0.001);
            EXPECT_TRUE(store.boolForKey(keys::timerInOperation)) << c.name;
            e.advanceTo(*c.firesAt);
            EXPECT_FALSE(store.boolForKey(keys::timerInOperation)) << c.name;
            EXPECT_FALSE(store.hasKey(keys::sleepTiming)) << c.name;
            e.advance(3.5);
            EXPECT_FALSE(e->player(PlayerSlot::rainPlayer1).isPlaying()) << c.name;
        } else {
            EXPECT_FALSE(store.boolForKey(keys::timerInOperation)) << c.name;
            // With the flag on, a timer that cannot resume is cleared along with its span. With
            // the flag off the span stays, and only the due time is removed.
            EXPECT_EQ(store.hasKey(keys::sleepTiming), !c.flag) << c.name;
            EXPECT_FALSE(store.hasKey(keys::sleepTimerDueAt)) << c.name;
            // The timer may never have been created in this engine, so null counts as not running.
            EXPECT_FALSE(e.storm().sleepTimer().stopAudioTimer() && e.storm().sleepTimer().stopAudioTimer()->isValid())
                << c.name;
        }
    }
}

TEST(SleepTimerTest, AStoredStopBeyondADayOrNoNumberTurnsTheTimerOffWithOneLine)
{
    // A hand-edited settings file: the picker never sets a stop more than a day ahead.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        char const* name;
        double due; // after the relaunch (seconds), or since 1970 when `absolute`
        bool absolute;
        bool logged;
        std::optional<double> firesAt;
    };
    // The limit includes a full day: 86400 seconds ahead resumes and 86401 is refused with a log
    // line. Times already past, down to minus infinity, turn the timer off without one, while
    // infinity and not-a-number are logged.
    for (auto const& c : { Case { "a day ahead", 86400, false, false, 86400 },
             Case { "a day and a second", 86401, false, true, std::nullopt },
             Case { "in the year 2200", 7'258'118'400, true, true, std::nullopt },
             Case { "1e15", 1e15, true, true, std::nullopt }, Case { "1e300", 1e300, true, true, std::nullopt },
             Case { "infinity", inf, true, true, std::nullopt }, Case { "not a number", nan, true, true, std::nullopt },
             Case { "long passed", -1e300, true, false, std::nullopt },
             Case { "minus infinity", -inf, true, false, std::nullopt } }) {
        platform::SettingsStore store;
        Engine e(FixtureBank::directory(), 1, &store);
        store.setBool(true, keys::timerInOperation);
        store.setInteger(600, keys::sleepTiming);
        // Relative cases are added to the engine's wall-clock origin; absolute ones are stored
        // exactly as given.
        store.setFloat(c.absolute ? c.due : e.wallOrigin + c.due, keys::sleepTimerDueAt);
        LogCapture log;
        e.launch();
        auto const lines = log.lines();
        // Matches only the start of the line, since the rest carries the stored value and differs
        // from case to case.
        auto const said = std::count_if(lines.begin(), lines.end(),
            [](std::string const& line) { return line.starts_with("Sleep timer off: its stored stop time"); });
        EXPECT_EQ(said, c.logged ? 1 : 0) << c.name;
        if (c.firesAt) {
            e.advanceTo(*c.firesAt - 0.001);
            EXPECT_TRUE(store.boolForKey(keys::timerInOperation)) << c.name;
            e.advanceTo(*c.firesAt);
            EXPECT_FALSE(store.boolForKey(keys::timerInOperation)) << c.name;
            continue;
        }
        // Off at once: the flag cleared and nothing left to count down or to show.
        EXPECT_FALSE(store.boolForKey(keys::timerInOperation)) << c.name;
        EXPECT_FALSE(store.hasKey(keys::sleepTimerDueAt)) << c.name;
        auto const& countdown = e.storm().sleepTimer().stopAudioTimer();
        EXPECT_FALSE(countdown && countdown->isValid()) << c.name;
    }

    // A due time that is no number at all is the same.
    platform::SettingsStore store;
    Engine e(FixtureBank::directory(), 1, &store);
    store.setBool(true, keys::timerInOperation);
    // Text under a key that is read as a number: the log line reports it as not a number, and the
    // flag is cleared as for the other refused values.
    store.setString("tomorrow", keys::sleepTimerDueAt);
    LogCapture log;
    e.launch();
    EXPECT_THAT(log.lines(),
        ::testing::Contains(
            "Sleep timer off: its stored stop time (sleepTimerDueAt = not a number) is not within a day from now"));
    EXPECT_FALSE(store.boolForKey(keys::timerInOperation));
}

TEST(SleepTimerTest, TheStopWaitsWhileTheLoopTracks)
{
    Engine e;
    e.launch();
    e.pick(1);
    arm(e, 30);
    e.advanceTo(29);
    // The stop is due at 30 but the loop is tracking by then, so it is held back even with the
    // clock at 40.
    e.loop.setMode(platform::RunLoopMode::Tracking);
    e.advanceTo(40);
    EXPECT_TRUE(e.store.boolForKey(keys::timerInOperation));
    e.loop.setMode(platform::RunLoopMode::Default);
    // Moves no time, but lets the loop run the overdue stop now that it is back in its default
    // mode.
    e.advance(0);
    EXPECT_FALSE(e.store.boolForKey(keys::timerInOperation));
}

}
}
