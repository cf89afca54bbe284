/*
 * Drives the engine's players on a manual clock and checks what starting, stopping and stopping
 * everything do to their volume and playing state. Tests start players directly through the
 * storm's fades or indirectly by picking a storm, advance the clock, then read the same players
 * back. Starting ramps the volume up over 3 seconds; stopping ramps it down over 3 seconds and
 * halts the player half a second later. Most checks therefore sit at 1.5, 3 or 3.5 seconds after a
 * call. The engine has to be launched before a player is used.
 */
#include <gtest/gtest.h>

#include "engine/StormFixtures.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;

// The capture is declared before the engine, so it is constructed first and destroyed last and
// spans the engine's whole life.
class PlayerControlTest : public ::testing::Test {
protected:
    void SetUp() override { engine.launch(); }
    LogCapture log;
    Engine engine;
};

TEST_F(PlayerControlTest, StartFadesInToTheRainVolumeOver3Seconds)
{
    // The stored volume runs from 0 to 100 and the target is a hundredth of it, so 45 gives 0.45.
    // A stored 0 is the exception: it starts at 0.9, as 90 does.
    struct Case {
        double rainVolume;
        float target;
    };
    // Launch turns a stored 0 into 90, so 0 is written after launch (the slider can do that).
    for (auto const& c : { Case { 0, 0.9f }, Case { 45, 0.45f }, Case { 90, 0.9f }, Case { 100, 1.0f } }) {
        Engine fresh;
        fresh.launch();
        fresh.store.setFloat(c.rainVolume, keys::rainVolume);
        auto player = fresh->player(PlayerSlot::rainPlayer4);
        fresh.storm().fades().startPlayer(player);
        EXPECT_TRUE(player.isPlaying());
        EXPECT_FLOAT_EQ(player.volume(), 0.0f);
        fresh.advance(1.5);
        // The ramp is linear, so half of the 3 seconds gives half the target: 0.225 for a stored
        // 45.
        EXPECT_NEAR(player.volume(), c.target / 2, 1e-4) << c.rainVolume;
        fresh.advance(1.5);
        EXPECT_NEAR(player.volume(), c.target, 1e-5) << c.rainVolume;
    }
}

TEST_F(PlayerControlTest, StartLogsOnceAndLeavesAPlayingPlayerAlone)
{
    auto player = engine->player(PlayerSlot::rainPlayer1);
    engine.storm().fades().startPlayer(player);
    EXPECT_EQ(log.count("in this loop"), 1);
    engine.advance(1.0);
    // One second into the 3-second ramp this is about 0.3. A second start that began the ramp anew
    // would drop it to 0 and reach only 0.6 two seconds later, so the 0.9 at the end shows the
    // first ramp ran on.
    float const midway = player.volume();
    engine.storm().fades().startPlayer(player); // playing, not fading out: nothing changes, the ramp goes on
    EXPECT_EQ(log.count("in this loop"), 1);
    EXPECT_FLOAT_EQ(player.volume(), midway);
    engine.advance(2.0);
    EXPECT_NEAR(player.volume(), 0.9f, 1e-5);
}

TEST_F(PlayerControlTest, StopFadesOutThenStopsAt3_5SecondsLeavingVolume0_8)
{
    auto player = engine->player(PlayerSlot::rainPlayer2);
    engine.storm().fades().startPlayer(player);
    // Ten seconds lie well past the fade-in, so the fade-out begins at the full 0.9 and is at 0.45
    // halfway through.
    engine.advance(10.0);
    double const position = player.currentTime();
    engine.storm().fades().stopPlaying(player);
    engine.advance(1.5);
    EXPECT_NEAR(player.volume(), 0.45f, 1e-4);
    // This brings the clock to 3.499 seconds after the stop. The ramp ended at 3.0, so the player
    // is silent yet still playing until the last millisecond.
    engine.advance(1.999);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_NEAR(player.volume(), 0.0f, 1e-6);
    engine.advance(0.001);
    EXPECT_FALSE(player.isPlaying());
    // The halted player is left at 0.8, not at the 0 the ramp ended on.
    EXPECT_FLOAT_EQ(player.volume(), 0.8f);
    // The position runs on through the fade and the silent half second, and wraps at the end of
    // the looping recording, hence the remainder.
    EXPECT_NEAR(player.currentTime(), std::fmod(position + 3.5, player.duration()), 1e-3);
}

TEST_F(PlayerControlTest, StopAllFadesAPresetStormAndCutsTheCustomStorm)
{
    // A preset storm: the eight storm players fade, the mood pads and elementPlayer3 are left.
    auto pad = engine->player(PlayerSlot::sleepPlayer);
    engine.storm().presets().addElementsToStorm(6);
    // Played directly, with no fade, so this player is sounding although the picked storm does not
    // use it.
    engine->player(PlayerSlot::elementPlayer3).play();
    engine.pick(2);
    // Longer than the fade-in, so both storm players stand at 0.9 when the stop comes.
    engine.advance(5);
    engine->stopAll();
    engine.advance(1.5);
    EXPECT_NEAR(engine->player(PlayerSlot::rainPlayer2).volume(), 0.45f, 1e-4);
    EXPECT_NEAR(engine->player(PlayerSlot::elementPlayer1).volume(), 0.45f, 1e-4);
    engine.advance(2.0);
    EXPECT_FALSE(engine->player(PlayerSlot::rainPlayer2).isPlaying());
    EXPECT_FALSE(engine->player(PlayerSlot::elementPlayer1).isPlaying());
    EXPECT_TRUE(pad.isPlaying());
    EXPECT_TRUE(engine->player(PlayerSlot::elementPlayer3).isPlaying());

    // The custom storm: everything stops at once, volumes untouched, pads included.
    engine.store.setInteger(3, keys::presetMoodslider);
    // The mood slider is stored before the pick, because the custom storm is expected to bring in
    // relaxPlayer with it.
    engine.pick(5);
    engine.advance(10);
    auto bed = engine->player(PlayerSlot::rainPlayer1);
    auto relax = engine->player(PlayerSlot::relaxPlayer);
    float const bedVolume = bed.volume();
    // These two are assertions because the checks after the stop would pass for players that had
    // never started.
    ASSERT_TRUE(bed.isPlaying());
    ASSERT_TRUE(relax.isPlaying());
    engine->stopAll();
    EXPECT_FALSE(bed.isPlaying());
    EXPECT_FALSE(relax.isPlaying());
    EXPECT_FALSE(pad.isPlaying());
    // An unchanged volume tells a cut from a fade, which would have moved it and ended on 0.8.
    EXPECT_FLOAT_EQ(bed.volume(), bedVolume);
    EXPECT_FALSE(engine.storm().thunder().thunderTimer()->isValid());
    EXPECT_FALSE(engine.storm().custom().customStormTimer()->isValid());
    EXPECT_TRUE(engine->player(PlayerSlot::elementPlayer3).isPlaying());
}

TEST_F(PlayerControlTest, IsStuffPlayingAsksFiveWatchedPlayers)
{
    EXPECT_FALSE(engine->isStuffPlaying());
    engine.pick(4); // Rolling: rainPlayer6 is not watched
    EXPECT_FALSE(engine->isStuffPlaying());
    engine.storm().fades().startPlayer(engine->player(PlayerSlot::rainPlayer5));
    EXPECT_TRUE(engine->isStuffPlaying());
    engine->stopAll();
    // At 3.4 seconds the ramp is already at zero, so the answer rests on whether a player is
    // running and not on how loud it is.
    engine.advance(3.4); // fading out still counts
    EXPECT_TRUE(engine->isStuffPlaying());
    engine.advance(0.1);
    EXPECT_FALSE(engine->isStuffPlaying());
    engine->player(PlayerSlot::elementPlayer2).play();
    EXPECT_TRUE(engine->isStuffPlaying());
}

// A storm started again while its bed fades out keeps sounding: the bed fades back in from
// where it is and the pending delayed stop no longer stops it.
TEST_F(PlayerControlTest, RestartingAFadingBedFadesItBackIn)
{
    struct Case {
        char const* name;
        std::function<void(Engine&)> restart;
    };
    std::vector<Case> const cases {
        { "re-pick the playing storm", [](Engine& e) { e.pick(1); } },
        { "stop, then start again",
            [](Engine& e) {
                e->stopAll();
                // Two seconds is inside the 3.5 seconds before the delayed stop, so the bed is at
                // about 0.3 and still running when the storm is picked again.
                e.advance(2.0);
                e.pick(1);
            } },
    };
    for (auto const& c : cases) {
        Engine e;
        e.launch();
        e.pick(1);
        e.advance(20);
        auto bed = e->player(PlayerSlot::rainPlayer1);
        c.restart(e);
        // Read after the restart, since the second case moves the clock by 2 seconds on its own.
        double const restartedAt = e.clock.now();
        float const from = bed.volume();
        e.advance(1.5);
        EXPECT_GE(bed.volume(), from - 1e-6f) << c.name; // never further down
        e.advanceTo(restartedAt + 3.0);
        EXPECT_NEAR(bed.volume(), 0.9f, 1e-5) << c.name;
        // Long enough for a stop left over from the fade-out to have fallen due, had it not been
        // called off.
        e.advance(30);
        EXPECT_TRUE(bed.isPlaying()) << c.name;
        EXPECT_NEAR(bed.volume(), 0.9f, 1e-5) << c.name;
        EXPECT_TRUE(e.storm().thunder().thunderTimer()->isValid()) << c.name;
    }
}

TEST_F(PlayerControlTest, SummerThenCustomApproach0KeepsTheIncomingBed)
{
    engine.pick(1);
    engine.advance(20);
    engine.pick(5); // stopAll fades Summer's bed, then the custom storm brings rainPlayer1 in
    auto bed = engine->player(PlayerSlot::rainPlayer1);
    // Runs far past the 3.5 seconds at which the stop scheduled for the outgoing bed would land on
    // the same player.
    engine.advance(45);
    EXPECT_TRUE(bed.isPlaying());
    EXPECT_NEAR(bed.volume(), 0.9f, 1e-5);
}

TEST_F(PlayerControlTest, StopAllLeavesASoundingClapAndTheSleepTimer)
{
    engine.pick(3);
    // Sounds a clap at once instead of waiting for the schedule to reach one.
    engine.storm().thunder().thunderPlayerMethod();
    auto clap = engine->player(PlayerSlot::thunderPlayer);
    // The flag and the span are read by startThisTimer, so both are written before it.
    engine.store.setBool(true, keys::timerInOperation);
    engine.store.setInteger(600, keys::sleepTiming);
    engine->startThisTimer();
    engine->stopAll();
    EXPECT_TRUE(clap.isPlaying());
    EXPECT_FALSE(engine.storm().thunder().thunderTimer()->isValid());
    EXPECT_TRUE(engine.storm().sleepTimer().stopAudioTimer()->isValid());
    // Each clap is drawn to its own length around its recording's.
    EXPECT_NEAR(clap.duration(), FixtureBank::clapSeconds, 0.7);
    // The clock has not moved since the clap began, so these two steps bracket its end by 10
    // milliseconds on either side.
    engine.advance(clap.duration() - 0.01);
    EXPECT_TRUE(clap.isPlaying());
    engine.advance(0.02);
    EXPECT_FALSE(clap.isPlaying());
}

}
}
