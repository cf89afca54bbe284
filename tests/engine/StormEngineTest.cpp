#include <gtest/gtest.h>
#include <vector>

#include "engine/StormFixtures.h"
#include "settings/CustomStormSelectors.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;

TEST(StormEngineTest, AnEngineThatGoesAwayLeavesNoTimerBehind)
{
    // Every kind of timer the engine schedules is pending when it is destroyed: a thunder
    // window, a custom storm's cycle and follow-up step, delayed stops, the heavy-rain swell's
    // recede and the sleep timer. The loop runs on for hours afterwards (the sanitizers would
    // catch any call into the dead engine).
    Engine e;
    e.launch();
    e.store.setInteger(3, keys::stormApproach);
    e.store.setInteger(300, keys::stormDuration);
    e.store.setInteger(2, keys::thunderInensity);
    e.pick(3);
    e.pick(5);
    e.advance(100); // the random approach's follow-up step has added the swell and its recede
    e.store.setBool(true, keys::timerInOperation);
    e.store.setInteger(600, keys::sleepTiming);
    e->startThisTimer();
    e.storm().fades().stopPlaying(e->player(PlayerSlot::rainPlayer2));
    auto const pending = e.storm().thunder().thunderTimer();
    ASSERT_TRUE(pending->isValid());

    e.delegate.reset();
    EXPECT_FALSE(pending->isValid());
    e.advance(4 * 3600);
    EXPECT_TRUE(e.store.boolForKey(keys::timerInOperation)); // no countdown fired
}

TEST(StormEngineTest, StartingAThunderWindowEndsTheOneRunning)
{
    Engine e;
    e.launch();
    auto& thunder = e.storm().thunder();
    thunder.thunderTimerAction({ 3 });
    auto const first = thunder.thunderTimer();
    e.advance(1.5);
    thunder.thunderTimerAction({ 10, 20 });
    EXPECT_FALSE(first->isValid());
    EXPECT_TRUE(thunder.thunderTimer()->isValid());
    EXPECT_EQ(thunder.tick(), 0);
    e.advance(3);
    EXPECT_EQ(thunder.tick(), 3); // one window ticking, not two
}

TEST(StormEngineTest, ClapObserversHearEachClapUntilTheyLetGo)
{
    Engine e;
    e.launch();
    auto& thunder = e.storm().thunder();
    std::vector<ThunderScheduler::Clap> heard;
    auto registration = thunder.clapStarted().add([&](ThunderScheduler::Clap const& clap) { heard.push_back(clap); });
    // An observer that lets go while being told: it hears one clap only.
    int heardOnce = 0;
    platform::Subscription once;
    once = thunder.clapStarted().add([&](ThunderScheduler::Clap const&) {
        ++heardOnce;
        once.reset();
    });

    thunder.thunderTimerAction({ 1, 8 });
    e.advance(1);
    ASSERT_EQ(heard.size(), 1u);
    auto const player = e->player(PlayerSlot::thunderPlayer);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.path().filename().string(), "thunder" + std::to_string(heard[0].recording) + ".m4a");
    EXPECT_FLOAT_EQ(player.volume(), heard[0].volume);
    EXPECT_FLOAT_EQ(player.pan(), heard[0].pan);
    EXPECT_GE(heard[0].volume, 0.2f);
    EXPECT_LE(heard[0].volume, 0.5f);

    e.advance(7);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(heardOnce, 1);
    registration.reset();
    thunder.thunderPlayerMethod();
    EXPECT_EQ(heard.size(), 2u);
}

TEST(StormEngineTest, PlaybackObserversHearStartsAndEndsButNotASwitchOfStorm)
{
    Engine e;
    e.launch();
    std::vector<bool> told;
    auto registration = e.storm().observePlayback([&](bool playing) { told.push_back(playing); });

    e.pick(1);
    e.pick(5); // from one storm to another, the custom one included
    e.pick(2);
    e->playPresetStorm(0); // not a storm kind: only the thunder ends
    e->stopAll();
    EXPECT_EQ(told, (std::vector<bool> { true, true, true, false }));

    // The sleep timer ending the storm is an end too.
    told.clear();
    e.pick(3);
    e.store.setBool(true, keys::timerInOperation);
    e.store.setInteger(60, keys::sleepTiming);
    e->startThisTimer();
    e.advance(60);
    EXPECT_EQ(told, (std::vector<bool> { true, false }));

    registration.reset();
    e.pick(4);
    EXPECT_EQ(told.size(), 2u);
}

TEST(StormEngineTest, TheRecordingsTableGivesEveryPlayerItsFileAndLevel)
{
    // Each looping player has a mixer level key, the clap player none; the missing-recording
    // check covers the players' files and the four claps.
    int levels = 0;
    for (auto const& recording : recordings::all) {
        EXPECT_EQ(recording.levelKey.has_value(), recording.loops) << recording.fileName;
        levels += recording.levelKey ? 1 : 0;
    }
    EXPECT_EQ(levels, 12);
    EXPECT_EQ(recordings::clapFile(1), "thunder1.m4a");
    EXPECT_EQ(recordings::clapFile(4), "thunder4.m4a");
    EXPECT_TRUE(SoundBank::missingRecordings(FixtureBank::directory()).empty());
    EXPECT_EQ(SoundBank::missingRecordings(fixtureBankWithout({ "pad4.m4a", "thunder3.m4a" })),
        (std::vector<std::string> { "pad4.m4a", "thunder3.m4a" }));
}

}
}
