/*
 * Checks when thunder claps sound and how each is drawn. A window counts one tick a second up to
 * 300; a tick in its set starts a clap unless one is still sounding, and at 300 a new window
 * begins for the storm kinds that have thunder. Tests start a window, move the clock and read the
 * tick, the clap set and the player in the thunder slot. Each clap puts a new player there, so
 * comparing the slot with a handle taken earlier shows whether a clap has begun. Tests of volume,
 * pan and build skip the window and call thunderPlayerMethod() directly.
 */
#include <cmath>
#include <string>
#include <tuple>
#include <vector>
#include <gtest/gtest.h>

#include "engine/StormFixtures.h"
#include "platform/audio/ClapBuild.h"
#include "settings/EngineSettings.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;

// GoogleTest makes a new fixture object for each test, so every test starts with a freshly
// launched engine that has its own clock and store.
class ThunderSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { engine.launch(); }
    Engine engine;
};

TEST_F(ThunderSchedulerTest, RandomSetsHoldDistinctValuesInRange)
{
    // Size 300 from 0 to 300 is the hard case: the upper bound is excluded, so the set is full
    // only once every value from 0 to 299 has been drawn, however many duplicates come up on the
    // way.
    for (int size : { 0, 1, 5, 20, 50, 300 }) {
        auto const set = engine.storm().thunder().randomSetOfSize(size, 0, 300);
        EXPECT_EQ(static_cast<int>(set.size()), size);
        if (!set.empty()) {
            EXPECT_GE(*set.begin(), 0);
            EXPECT_LT(*set.rbegin(), 300);
        }
    }
    // Ten values from a range of ten leave nothing to chance, so the exact set can be compared; it
    // also shows that the lower bound is honoured when it is not 0.
    auto const shifted = engine.storm().thunder().randomSetOfSize(10, 100, 110);
    EXPECT_EQ(shifted, (std::set<int> { 100, 101, 102, 103, 104, 105, 106, 107, 108, 109 }));
}

TEST_F(ThunderSchedulerTest, AClapTickPlaysAtItsSecondAndTickZeroNeverSounds)
{
    engine.storm().thunder().thunderTimerAction({ 0, 5, 200 });
    auto const launchPlayer = engine->player(PlayerSlot::thunderPlayer);
    EXPECT_FALSE(launchPlayer.isPlaying()); // the launch recording only says "no clap sounds"
    // The two steps bracket the fifth tick: 1 ms before it the slot is unchanged, at exactly 5 s
    // the clap is there.
    engine.advance(4.999);
    EXPECT_EQ(engine->player(PlayerSlot::thunderPlayer), launchPlayer);
    engine.advance(0.001);
    EXPECT_EQ(engine.storm().thunder().tick(), 5);
    auto const clap = engine->player(PlayerSlot::thunderPlayer);
    EXPECT_NE(clap, launchPlayer);
    EXPECT_TRUE(clap.isPlaying());
    EXPECT_EQ(clap.numberOfLoops(), 0);
    EXPECT_EQ(clap.path().parent_path(), FixtureBank::directory());
    EXPECT_TRUE(clap.path().filename().string().starts_with("thunder"));
    // The clap of tick 5 has long ended by now, yet its player stays in the slot until the clap of
    // tick 200 replaces it.
    engine.advanceTo(199);
    EXPECT_EQ(engine->player(PlayerSlot::thunderPlayer), clap);
    engine.advanceTo(200);
    EXPECT_NE(engine->player(PlayerSlot::thunderPlayer), clap);
}

TEST_F(ThunderSchedulerTest, AClapTickIsSkippedWhileAClapSounds)
{
    // Claps last 6 s: ticks 3 and 9 fall inside a sounding clap and are dropped, not postponed.
    engine.storm().thunder().thunderTimerAction({ 1, 3, 8, 9 });
    engine.advanceTo(1);
    auto const first = engine->player(PlayerSlot::thunderPlayer);
    // The clap of tick 1 sounds until about second 7. The same player at 6.5 shows that tick 3
    // started nothing; by tick 8 the slot is free for a new clap.
    engine.advanceTo(6.5);
    EXPECT_EQ(engine->player(PlayerSlot::thunderPlayer), first);
    engine.advanceTo(8);
    auto const second = engine->player(PlayerSlot::thunderPlayer);
    EXPECT_NE(second, first);
    engine.advanceTo(9);
    EXPECT_EQ(engine->player(PlayerSlot::thunderPlayer), second);
}

TEST_F(ThunderSchedulerTest, WindowsRenewAtTick300ForKinds1To3Only)
{
    // A new engine for each kind starts the clock at 0 again, so ticks and absolute clock times
    // agree.
    for (int kind : { 1, 2, 3, 4, 5 }) {
        Engine e;
        e.launch();
        e.store.setInteger(kind, keys::currentStorm);
        // Kinds 4 and 5 borrow the elements of kind 1, so they too have a window running. Their
        // stored kind differs from the one the window was begun for, and it is the stored kind
        // that decides about renewal at tick 300.
        e.storm().presets().addElementsToStorm(kind <= 3 ? kind : 1);
        auto const firstTimer = e.storm().thunder().thunderTimer();
        e.advanceTo(299);
        EXPECT_EQ(e.storm().thunder().tick(), 299);
        e.advanceTo(300);
        EXPECT_FALSE(firstTimer->isValid());
        // Both halves are needed: a different timer shows that a new window was made, and a valid
        // one that it is running.
        bool const renewed
            = e.storm().thunder().thunderTimer() != firstTimer && e.storm().thunder().thunderTimer()->isValid();
        EXPECT_EQ(renewed, kind <= 3) << kind;
        if (renewed) {
            EXPECT_EQ(e.storm().thunder().tick(), 0);
            e.advanceTo(301);
            EXPECT_EQ(e.storm().thunder().tick(), 1);
            // Renewals fall at 300, 600 and 900, so the clock stops here just as a window begins
            // and the tick reads 0.
            e.advanceTo(900);
            EXPECT_EQ(e.storm().thunder().tick(), 0); // two more windows, 300 s apart
        }
    }
}

TEST(ThunderSchedulerRenewalTest, WithNoStoredKindTheWindowRenewsForTheKindLastStarted)
{
    // A fresh install: the play button starts the selector's Summer without storing a kind. The
    // thunder must not end after five minutes; the store stays untouched.
    for (int kind : { 1, 3, 4 }) {
        Engine e;
        e.launch();
        e->playPresetStorm(kind);
        e.advanceTo(300);
        auto const& thunder = e.storm().thunder();
        // Kind 4 may leave no timer at all, so the pointer is tested before it is asked anything.
        bool const renewed = thunder.thunderTimer() && thunder.thunderTimer()->isValid();
        EXPECT_EQ(renewed, kind != 4) << kind; // Rolling has no thunder
        if (renewed) {
            // The count is optional and is dereferenced only in this branch, which kinds 1 and 3
            // reach. Its match with the new set shows that the window was drawn for the kind
            // started, not for a default.
            EXPECT_EQ(thunder.clapTicks().size(), static_cast<std::size_t>(*ThunderScheduler::clapsPerWindow(kind)));
        }
        EXPECT_FALSE(e.store.hasKey(keys::currentStorm));
    }
}

TEST_F(ThunderSchedulerTest, AnEmptyWindowTicksThroughAndRenews)
{
    engine.store.setInteger(1, keys::currentStorm);
    auto const launchPlayer = engine->player(PlayerSlot::thunderPlayer);
    // A window with no clap ticks still counts to 300. The next one is drawn for the stored kind
    // 1, which gives it 20 claps.
    engine.storm().thunder().thunderTimerAction({});
    engine.advanceTo(299.5);
    EXPECT_EQ(engine->player(PlayerSlot::thunderPlayer), launchPlayer);
    engine.advanceTo(300);
    EXPECT_EQ(engine.storm().thunder().clapTicks().size(), 20u);
}

TEST_F(ThunderSchedulerTest, TicksWaitWhileTheLoopTracksAndCountFiredTicks)
{
    engine.storm().thunder().thunderTimerAction({});
    engine.advance(10);
    // The tick timer does not fire in this mode. The 20 seconds spent in it are made up by a
    // single fire afterwards, so the count goes from 10 to 11 and not to 30: ticks count fires,
    // not seconds, and the window lasts that much longer.
    engine.loop.setMode(platform::RunLoopMode::Tracking);
    engine.advance(20);
    EXPECT_EQ(engine.storm().thunder().tick(), 10);
    engine.loop.setMode(platform::RunLoopMode::Default);
    engine.advance(0); // one fire for all the missed ticks
    EXPECT_EQ(engine.storm().thunder().tick(), 11);
}

TEST_F(ThunderSchedulerTest, ClapVolumePanAndRecordingStayInTheirRanges)
{
    std::set<std::string> recordings;
    std::set<int> panSteps;
    // Reaching all four recordings and both ends of the pan range takes many draws. The fixture's
    // fixed seed makes these 400 the same on each run, so the checks on the extremes do not depend
    // on luck.
    for (int n = 0; n < 400; ++n) {
        engine.storm().thunder().thunderPlayerMethod();
        auto clap = engine->player(PlayerSlot::thunderPlayer);
        ASSERT_TRUE(clap);
        recordings.insert(clap.path().filename().string());
        EXPECT_GE(clap.volume(), 0.2f);
        EXPECT_LE(clap.volume(), 0.5f);
        // Turns the pan back into a whole step number, for example -0.48 / 0.04 = -12. The
        // tolerance absorbs float rounding.
        float const steps = clap.pan() / 0.04f;
        EXPECT_NEAR(steps, std::round(steps), 1e-3);
        panSteps.insert(static_cast<int>(std::lround(steps)));
        // The clock stands still in this loop, so a clap would not end by itself; stopping it
        // means the next draw does not find one sounding.
        clap.stop();
    }
    EXPECT_EQ(recordings, (std::set<std::string> { "thunder1.m4a", "thunder2.m4a", "thunder3.m4a", "thunder4.m4a" }));
    EXPECT_EQ(*panSteps.begin(), -25); // -1.0, full left
    EXPECT_EQ(*panSteps.rbegin(), 24); // 0.96: full right never occurs
}

TEST_F(ThunderSchedulerTest, TheThunderLevelScalesEveryClapAndIsKeptInItsRange)
{
    struct Case {
        double stored;
        char const* text; // stored instead of the number: a hand-edited file's text is not a level
        float low;
        float high;
    };
    // The unscaled range is 0.2 to 0.5, so level 0.5 gives 0.1 to 0.25. A level of 7 counts as 1
    // and -1 as 0, while NaN and text give the full range, as level 1 does.
    for (auto const& c :
        { Case { 0.5, nullptr, 0.1f, 0.25f }, Case { 0.0, nullptr, 0.0f, 0.0f }, Case { 7.0, nullptr, 0.2f, 0.5f },
            Case { -1.0, nullptr, 0.0f, 0.0f }, Case { NAN, nullptr, 0.2f, 0.5f }, Case { 0, "0.5", 0.2f, 0.5f } }) {
        SCOPED_TRACE(c.text ? c.text : std::to_string(c.stored));
        // Each case overwrites the value of the one before under the same key, with no relaunch in
        // between, so a changed level has to reach the next clap.
        if (c.text)
            engine.store.setString(c.text, settings::keys::thunderLevel);
        else
            engine.store.setFloat(c.stored, settings::keys::thunderLevel);
        for (int n = 0; n < 50; ++n) {
            engine.storm().thunder().thunderPlayerMethod();
            auto clap = engine->player(PlayerSlot::thunderPlayer);
            EXPECT_GE(clap.volume(), c.low);
            EXPECT_LE(clap.volume(), c.high);
            clap.stop();
        }
    }
}

// Every clap is assembled anew on its recording, so a night of thunder never repeats one; the
// draws come from the engine's random source, so one seed builds the same claps again.
TEST_F(ThunderSchedulerTest, EveryClapIsBuiltAnewAndOneSeedBuildsTheSameClaps)
{
    // Draws eight claps on an engine of its own and returns what identifies each, so that two runs
    // can be compared as a whole.
    auto claps = [](std::uint64_t seed) {
        Engine e(FixtureBank::directory(), seed);
        e.launch();
        std::vector<std::tuple<std::string, std::uint64_t, float, std::int64_t>> drawn;
        for (int n = 0; n < 8; ++n) {
            e.storm().thunder().thunderPlayerMethod();
            auto clap = e->player(PlayerSlot::thunderPlayer);
            auto const build = clap.clapBuild();
            // An ASSERT cannot be used in a lambda that returns a value. A clap without a build is
            // therefore reported and skipped, and the size check on the result stops the test
            // before it compares less than eight.
            EXPECT_TRUE(build);
            if (!build)
                continue;
            EXPECT_EQ(build->sources[build->body], clap.path());
            // The length follows from the build's frames at 48 kHz: 288000 frames would be 6 s.
            EXPECT_DOUBLE_EQ(clap.duration(), static_cast<double>(build->frames) / 48000.0);
            drawn.emplace_back(clap.path().filename().string(), build->seed, build->rate, build->frames);
            clap.stop();
        }
        return drawn;
    };
    auto const first = claps(1);
    ASSERT_EQ(first.size(), 8u);
    std::set<std::uint64_t> seeds;
    for (auto const& clap : first)
        seeds.insert(std::get<1>(clap));
    // Eight claps share four recordings, so some recording must come up twice; different build
    // seeds are what set those claps apart.
    EXPECT_EQ(seeds.size(), first.size());
    EXPECT_EQ(claps(1), first);
    EXPECT_NE(claps(2), first);
}

TEST_F(ThunderSchedulerTest, AMissingClapRecordingLeavesNoPlayerAndTheNextTickDrawsAgain)
{
    Engine e(fixtureBankWithout({ "thunder1.m4a", "thunder2.m4a", "thunder3.m4a", "thunder4.m4a" }));
    e.launch();
    e.storm().thunder().thunderTimerAction({ 1, 2 });
    e.advanceTo(1);
    // The failed clap empties the slot rather than leaving the launch player in it, and an empty
    // player can still be asked whether it is playing.
    EXPECT_FALSE(e->player(PlayerSlot::thunderPlayer));
    EXPECT_FALSE(e->player(PlayerSlot::thunderPlayer).isPlaying());
    // An empty slot does not count as a sounding clap, so tick 2 draws again; with all four
    // recordings absent the slot stays empty.
    e.advanceTo(2);
    EXPECT_FALSE(e->player(PlayerSlot::thunderPlayer));
}

}
}
