/*
 * Checks what each preset storm starts, how its thunder is scheduled, and how the pads and the
 * heavy-rain add-in change volume over time. A pick goes through the engine to the presets, which
 * start looping players and, for some kinds, a thunder schedule; the tests then advance the manual
 * clock and read players, timer and clap ticks. Tests with a table mostly build a new engine for
 * each case, since players and timers keep their state between calls. Timers are null until
 * something has created them, so they are tested for null wherever none may exist.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/StormOptions.h"
#include "engine/StormFixtures.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;
using platform::AudioPlayer;

class PresetStormsTest : public ::testing::Test {
protected:
    void SetUp() override { engine.launch(); }
    LogCapture log;
    Engine engine;
};

TEST_F(PresetStormsTest, EachKindStartsItsBedElementAndThunder)
{
    struct Case {
        int kind;
        std::vector<PlayerSlot> playing;
        // The number of entries expected in the clap schedule right after the pick, not the number
        // of claps heard.
        std::size_t claps; // 0: no thunder schedule
    };
    std::vector<Case> const cases {
        { 1, { PlayerSlot::rainPlayer1 }, 20 },
        { 2, { PlayerSlot::rainPlayer2, PlayerSlot::elementPlayer1 }, 5 },
        { 3, { PlayerSlot::rainPlayer3 }, 50 },
        { 4, { PlayerSlot::rainPlayer6 }, 0 },
    };
    // Checking against the full list catches a player that starts when it should not, as well as
    // one that fails to start.
    std::vector<PlayerSlot> const all { PlayerSlot::rainPlayer1, PlayerSlot::rainPlayer2, PlayerSlot::rainPlayer3,
        PlayerSlot::rainPlayer4, PlayerSlot::rainPlayer5, PlayerSlot::rainPlayer6, PlayerSlot::elementPlayer1,
        PlayerSlot::elementPlayer2, PlayerSlot::elementPlayer3, PlayerSlot::sleepPlayer, PlayerSlot::relaxPlayer,
        PlayerSlot::studyPlayer };
    for (auto const& c : cases) {
        // A new capture for each kind, made before its engine, so the counts below belong to this
        // launch and pick alone.
        LogCapture lines;
        Engine e;
        e.launch();
        e.pick(c.kind);
        for (auto slot : all) {
            bool const expected = std::find(c.playing.begin(), c.playing.end(), slot) != c.playing.end();
            EXPECT_EQ(e->player(slot).isPlaying(), expected) << "kind " << c.kind;
        }
        // The fade-in takes 3 seconds, so each started player has just reached its full level.
        e.advance(3);
        for (auto slot : c.playing)
            EXPECT_NEAR(e->player(slot).volume(), 0.9f, 1e-5) << "kind " << c.kind;
        EXPECT_EQ(lines.count("int vol = 0.900000"), 1);
        // Each started player logs one line, so kind 2, with a bed and an element, logs two.
        EXPECT_EQ(lines.count("in this loop"), static_cast<int>(c.playing.size()));
        EXPECT_EQ(lines.count("rolling storm"), c.kind == 4 ? 1 : 0);
        // Rolling never creates a thunder timer in a new engine, so the pointer may be null and is
        // tested before it is used.
        bool const thunder = e.storm().thunder().thunderTimer() && e.storm().thunder().thunderTimer()->isValid();
        EXPECT_EQ(thunder, c.claps > 0) << "kind " << c.kind;
        if (thunder) {
            EXPECT_EQ(e.storm().thunder().clapTicks().size(), c.claps) << "kind " << c.kind;
        }
        // A loop count of -1 repeats without end. None of these kinds starts this player, so the
        // count is set up without it being played.
        EXPECT_EQ(e->player(PlayerSlot::rainPlayer5).numberOfLoops(), -1);
    }
}

// How often each storm claps is the thunder schedule's, counted on the manual clock: ten minutes
// (two thunder windows) of each kind, each clap as the engine starts it.
TEST_F(PresetStormsTest, TenMinutesOfEachPresetClapAsOftenAsItsThunderSays)
{
    std::map<std::string, std::size_t> claps;
    for (std::string const storm : { "heavy", "summer", "spring", "rolling" }) {
        Engine e(FixtureBank::directory(), 11);
        e.launch();
        std::size_t heard = 0;
        // The callback holds a reference to the counter, which is therefore declared first and
        // outlives the registration.
        auto const registration = e.storm().thunder().clapStarted().add([&](auto const&) { ++heard; });
        e.pick(*parseStormKind(storm));
        e.advance(600);
        claps[storm] = heard;
    }
    // Only the order is compared: it follows the schedule sizes of 50, 20 and 5 entries for heavy,
    // summer and spring.
    EXPECT_GT(claps["heavy"], claps["summer"]);
    EXPECT_GT(claps["summer"], claps["spring"]);
    EXPECT_GT(claps["spring"], 0u);
    EXPECT_EQ(claps["rolling"], 0u);
    // Puts the three counts in the test report, in the order heavy, summer, spring.
    RecordProperty("claps",
        std::to_string(claps["heavy"]) + "/" + std::to_string(claps["summer"]) + "/" + std::to_string(claps["spring"]));
}

TEST_F(PresetStormsTest, SwitchingKindsCrossFadesTheBedsAndRestartsThunder)
{
    engine.pick(1);
    engine.advance(100);
    // A count well above 50 makes the 0 after the next pick meaningful: the schedule was restarted
    // and not carried on.
    ASSERT_GT(engine.storm().thunder().tick(), 50);
    engine.pick(3);
    EXPECT_EQ(engine.storm().thunder().tick(), 0);
    EXPECT_EQ(engine.storm().thunder().clapTicks().size(), 50u);
    engine.advance(1.5);
    // Halfway through both 3-second ramps the beds meet: the old one falling from 0.9 and the new
    // one rising to 0.9 are each at 0.45.
    EXPECT_NEAR(engine->player(PlayerSlot::rainPlayer1).volume(), 0.45f, 1e-4);
    EXPECT_NEAR(engine->player(PlayerSlot::rainPlayer3).volume(), 0.45f, 1e-4);
    EXPECT_EQ(engine.storm().thunder().tick(), 1);
    // This makes 3.5 seconds since the switch, when the outgoing bed's delayed stop falls due.
    engine.advance(2.0);
    EXPECT_FALSE(engine->player(PlayerSlot::rainPlayer1).isPlaying());
    EXPECT_NEAR(engine->player(PlayerSlot::rainPlayer3).volume(), 0.9f, 1e-5);
}

TEST_F(PresetStormsTest, AKindOutsideOneToFiveOnlyEndsTheThunder)
{
    for (int kind : { 0, 6, -1, 99 }) {
        Engine e;
        e.launch();
        e.pick(2);
        e.advance(10);
        // The storm from the first pick keeps its bed and element, because an unknown kind starts
        // nothing and fades nothing; only the running thunder timer is ended.
        e->playPresetStorm(kind);
        EXPECT_FALSE(e.storm().thunder().thunderTimer()->isValid()) << kind;
        EXPECT_TRUE(e->player(PlayerSlot::rainPlayer2).isPlaying()) << kind;
        EXPECT_TRUE(e->player(PlayerSlot::elementPlayer1).isPlaying()) << kind;
        // Ten more seconds would reveal a fade or a delayed stop that had been set going.
        e.advance(10);
        EXPECT_NEAR(e->player(PlayerSlot::rainPlayer2).volume(), 0.9f, 1e-5) << kind;
    }
}

TEST_F(PresetStormsTest, MoodPadsFadeInOver4SecondsFromSilence)
{
    struct Case {
        int code;
        PlayerSlot pad;
        float target;
    };
    for (auto const& c : { Case { 6, PlayerSlot::sleepPlayer, 0.6f }, Case { 7, PlayerSlot::relaxPlayer, 0.6f },
             Case { 8, PlayerSlot::studyPlayer, 0.8f } }) {
        Engine e;
        e.launch();
        // Taken before the pad starts and still reporting its later state, so this is a handle on
        // the engine's player and not a snapshot.
        AudioPlayer pad = e->player(c.pad);
        e.storm().presets().addElementsToStorm(c.code);
        EXPECT_TRUE(pad.isPlaying());
        EXPECT_EQ(pad.numberOfLoops(), -1);
        // Half of the 4-second ramp gives half the target: 0.3 for the first two pads and 0.4 for
        // the third.
        e.advance(2);
        EXPECT_NEAR(pad.volume(), c.target / 2, 1e-4);
        e.advance(2);
        EXPECT_NEAR(pad.volume(), c.target, 1e-5);
        // Again while it plays: it drops to silence and fades in again, keeping its place.
        double const position = pad.currentTime();
        e.storm().presets().addElementsToStorm(c.code);
        EXPECT_FLOAT_EQ(pad.volume(), 0.0f);
        EXPECT_NEAR(pad.currentTime(), position, 1e-6);
        e.advance(4);
        EXPECT_NEAR(pad.volume(), c.target, 1e-5);
    }
    // Codes 4, 5 and others do nothing.
    for (int code : { 4, 5, 9, 0, -3 }) {
        Engine e;
        e.launch();
        e.storm().presets().addElementsToStorm(code);
        // Null and not merely invalid: in a new engine no thunder timer was ever created.
        EXPECT_FALSE(e.storm().thunder().thunderTimer()) << code;
        EXPECT_FALSE(e->player(PlayerSlot::sleepPlayer).isPlaying() || e->player(PlayerSlot::relaxPlayer).isPlaying()
            || e->player(PlayerSlot::studyPlayer).isPlaying());
    }
}

TEST_F(PresetStormsTest, AddThunderSizesByIntensity)
{
    struct Case {
        int code;
        int minClaps;
        int maxClaps; // -1: no schedule
    };
    // Codes 0 and 1 give the same 5 claps, and code 3 draws a size from 1 to 49. The codes on
    // either side of the range, -1 and 5, give no schedule.
    for (auto const& c : { Case { 0, 5, 5 }, Case { 1, 5, 5 }, Case { 2, 20, 20 }, Case { 3, 1, 49 },
             Case { 4, 50, 50 }, Case { 5, 0, -1 }, Case { -1, 0, -1 } }) {
        // Only code 3 is random, so it is drawn 200 times to test its bounds; the others need one
        // call.
        for (int draw = 0; draw < (c.code == 3 ? 200 : 1); ++draw) {
            auto& thunder = engine.storm().thunder();
            // The engine is shared by all cases, so a timer left from the case before would make a
            // code that schedules nothing look as if it had.
            thunder.cancel();
            engine.storm().presets().addThunder(c.code);
            if (c.maxClaps < 0) {
                EXPECT_FALSE(thunder.thunderTimer() && thunder.thunderTimer()->isValid()) << c.code;
                continue;
            }
            ASSERT_TRUE(thunder.thunderTimer()->isValid()) << c.code;
            auto const size = static_cast<int>(thunder.clapTicks().size());
            EXPECT_GE(size, c.minClaps) << c.code;
            EXPECT_LE(size, c.maxClaps) << c.code;
        }
    }
}

TEST_F(PresetStormsTest, HeavyRainAddinSwellsInOnceAndRecedesOnce)
{
    engine.storm().presets().randomStormAddin(0);
    EXPECT_FALSE(engine.storm().presets().randomStormPart().get());
    EXPECT_FALSE(engine->player(PlayerSlot::rainPlayer3).isPlaying());

    auto heavy = engine->player(PlayerSlot::rainPlayer3);
    engine.storm().presets().randomStormAddin(1);
    EXPECT_FALSE(engine.storm().presets().randomStormPart().get()->isValid()); // fired by hand, once
    EXPECT_TRUE(heavy.isPlaying());
    EXPECT_FLOAT_EQ(heavy.volume(), 0.0f);
    // The swell takes 10 seconds to reach 0.6, so it is at 0.3 after 5.
    engine.advance(5);
    EXPECT_NEAR(heavy.volume(), 0.3f, 1e-4);
    engine.advance(5);
    EXPECT_NEAR(heavy.volume(), 0.6f, 1e-5);
    // Just before the recede, which begins at 250 seconds and takes 30 to go from 0.6 to 0.2.
    // Halfway, at 265, the volume is therefore 0.4.
    engine.advanceTo(249.99);
    EXPECT_NEAR(heavy.volume(), 0.6f, 1e-5);
    engine.advanceTo(265);
    EXPECT_NEAR(heavy.volume(), 0.4f, 1e-4);
    engine.advanceTo(280);
    EXPECT_NEAR(heavy.volume(), 0.2f, 1e-5);
    // Far enough on to show that the recede does not repeat and that the rain stays at 0.2.
    engine.advanceTo(2000);
    EXPECT_NEAR(heavy.volume(), 0.2f, 1e-5);

    // While it plays, a new add-in drops it to silence and swells again; stopAll calls off the
    // recede.
    engine.storm().presets().randomStormAddin(1);
    EXPECT_FLOAT_EQ(heavy.volume(), 0.0f);
    engine.advance(10);
    engine->stopAll();
    // Passes the 250-second mark of the second add-in. The volume is still the 0.8 left by an
    // ordinary stop, so no recede has touched it.
    engine.advance(300);
    EXPECT_FALSE(heavy.isPlaying());
    EXPECT_FLOAT_EQ(heavy.volume(), 0.8f);
}

}
}
