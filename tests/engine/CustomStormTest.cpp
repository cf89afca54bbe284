#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/StormFixtures.h"
#include "settings/CustomStormSelectors.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;
using platform::AudioPlayer;
using Slot = std::optional<PlayerSlot>;

struct Settings {
    int approach { 0 };
    int cycle { 0 };
    int thunder { 0 };
    int mood { 0 };
};

// Plays `before` (a preset kind, or 0 for nothing), then the custom storm as the selector does.
void startCustom(Engine& e, Settings const& s, int before = 0)
{
    e.store.setInteger(s.approach, keys::stormApproach);
    e.store.setInteger(s.cycle, keys::stormDuration);
    e.store.setInteger(s.thunder, keys::thunderInensity);
    e.store.setInteger(s.mood, keys::presetMoodslider);
    if (before) {
        e.pick(before);
        e.advance(20);
    }
    e.pick(5);
}

TEST(CustomStormTest, EachApproachHandsTheRainOverWithItsRiseTime)
{
    struct Case {
        int approach;
        Slot outgoing;
        Slot incoming;
        double rise;
    };
    std::vector<Case> const cases {
        { 0, PlayerSlot::rainPlayer4, PlayerSlot::rainPlayer1, 45 },
        { 1, PlayerSlot::rainPlayer1, PlayerSlot::rainPlayer5, 20 },
        { 2, PlayerSlot::rainPlayer1, PlayerSlot::rainPlayer1, 5 },
        { 4, PlayerSlot::rainPlayer1, PlayerSlot::rainPlayer2, 0 },
    };
    for (auto const& c : cases) {
        Engine e;
        e.launch();
        AudioPlayer outgoing = e->player(*c.outgoing);
        AudioPlayer incoming = e->player(*c.incoming);
        // The outgoing bed is playing when the custom storm starts.
        outgoing.setVolume(0.9f);
        outgoing.play();
        e.store.setInteger(c.approach, keys::stormApproach);
        e->playCustomAudio();

        EXPECT_TRUE(incoming.isPlaying()) << c.approach;
        if (c.rise == 0) {
            EXPECT_NEAR(incoming.volume(), 0.9f, 1e-6) << c.approach;
        } else {
            EXPECT_NEAR(incoming.volume(), 0.0f, 1e-6) << c.approach;
            e.advance(c.rise / 2);
            EXPECT_NEAR(incoming.volume(), 0.45f, 1e-4) << c.approach;
            e.advance(c.rise / 2);
        }
        EXPECT_NEAR(incoming.volume(), 0.9f, 1e-5) << c.approach;
        if (outgoing != incoming) {
            e.advanceTo(4);
            EXPECT_TRUE(outgoing.isPlaying()) << c.approach; // silent, not stopped
            EXPECT_NEAR(outgoing.volume(), 0.0f, 1e-6) << c.approach;
        }
        ASSERT_TRUE(e.storm().thunder().thunderTimer()) << c.approach;
        EXPECT_EQ(e.storm().thunder().clapTicks().size(), 5u) << c.approach; // level 0 counts as 1
    }
}

TEST(CustomStormTest, RandomApproachRisesWithin5To59Seconds)
{
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        Engine e(FixtureBank::directory(), seed);
        e.launch();
        startCustom(e, { .approach = 3 });
        auto incoming = e->player(PlayerSlot::rainPlayer2);
        EXPECT_TRUE(incoming.isPlaying());
        e.advance(4.9);
        EXPECT_LT(incoming.volume(), 0.9f * 4.9f / 5 + 1e-4) << seed;
        e.advanceTo(59);
        EXPECT_NEAR(incoming.volume(), 0.9f, 1e-5) << seed;
    }
}

TEST(CustomStormTest, WithNothingStoredRainPlayer1RisesOver45SecondsWithLightThunder)
{
    LogCapture log;
    Engine e;
    e.launch();
    e->playCustomAudio();
    auto bed = e->player(PlayerSlot::rainPlayer1);
    EXPECT_FALSE(e->player(PlayerSlot::rainPlayer4).isPlaying());
    e.advance(45);
    EXPECT_NEAR(bed.volume(), 0.9f, 1e-5);
    EXPECT_EQ(e.storm().thunder().clapTicks().size(), 5u);
    EXPECT_FALSE(e->player(PlayerSlot::sleepPlayer).isPlaying() || e->player(PlayerSlot::relaxPlayer).isPlaying()
        || e->player(PlayerSlot::studyPlayer).isPlaying());
    EXPECT_EQ(log.count("in this loop"), 0); // the custom storm starts its beds directly
}

TEST(CustomStormTest, AnApproachOutsideTheTableOnlyPlaysTheMood)
{
    for (int approach : { 5, -1, 42 }) {
        Engine e;
        e.launch();
        startCustom(e, { .approach = approach, .mood = 4 });
        EXPECT_FALSE(e.storm().thunder().thunderTimer()) << approach;
        EXPECT_FALSE(e->isStuffPlaying()) << approach;
        EXPECT_FALSE(e->player(PlayerSlot::rainPlayer4).isPlaying()) << approach;
        EXPECT_TRUE(e->player(PlayerSlot::studyPlayer).isPlaying()) << approach;
        e.advance(4);
        EXPECT_NEAR(e->player(PlayerSlot::studyPlayer).volume(), 0.8f, 1e-5);
    }
}

TEST(CustomStormTest, MoodsLayTheirPadUnderTheRain)
{
    struct Case {
        int mood;
        Slot pad; // null: none
        float target;
    };
    for (auto const& c :
        { Case { 0, std::nullopt, 0 }, Case { 1, std::nullopt, 0 }, Case { 2, PlayerSlot::sleepPlayer, 0.6f },
            Case { 3, PlayerSlot::relaxPlayer, 0.6f }, Case { 4, PlayerSlot::studyPlayer, 0.8f } }) {
        Engine e;
        e.launch();
        startCustom(e, { .mood = c.mood });
        e.advance(4);
        for (Slot pad : { PlayerSlot::sleepPlayer, PlayerSlot::relaxPlayer, PlayerSlot::studyPlayer }) {
            bool const expected = pad == c.pad;
            EXPECT_EQ(e->player(*pad).isPlaying(), expected) << c.mood;
            if (expected) {
                EXPECT_NEAR(e->player(*pad).volume(), c.target, 1e-5) << c.mood;
            }
        }
    }
}

TEST(CustomStormTest, ThunderLevelsChooseTheWindowSize)
{
    struct Case {
        int level;
        std::size_t claps;
    };
    for (auto const& c : { Case { 0, 5 }, Case { 1, 5 }, Case { 2, 20 }, Case { 4, 50 } }) {
        Engine e;
        e.launch();
        startCustom(e, { .thunder = c.level });
        EXPECT_EQ(e.storm().thunder().clapTicks().size(), c.claps) << c.level;
    }
}

TEST(CustomStormTest, TheThunderWindowEndsAfter300TicksWhileTheRainPlaysOn)
{
    Engine e;
    e.launch();
    startCustom(e, { .approach = 4 });
    e.advanceTo(300);
    EXPECT_FALSE(e.storm().thunder().thunderTimer()->isValid());
    e.advanceTo(3000);
    EXPECT_FALSE(e.storm().thunder().thunderTimer()->isValid());
    // The follow-up step (at 10 s) handed the rain back to rainPlayer1.
    EXPECT_NEAR(e->player(PlayerSlot::rainPlayer1).volume(), 0.9f, 1e-5);
    EXPECT_TRUE(e->player(PlayerSlot::rainPlayer2).isPlaying());
}

TEST(CustomStormTest, ACycleRepeatsThePhaseAndAnInfiniteOneRunsItOnce)
{
    // "5 mins" through the selector mapping: the phase comes again every 300 s with a new thunder
    // window; the previous one is cancelled first.
    Engine e;
    e.launch();
    settings::storeCustomSelectorItem(e.store, settings::CustomSelector::StormType, 4); // approach 3
    settings::storeCustomSelectorItem(e.store, settings::CustomSelector::Cycle, 2); // 300 s
    settings::storeCustomSelectorItem(e.store, settings::CustomSelector::Thunder, 2); // level 2
    e.pick(5);
    auto const firstWindow = e.storm().thunder().thunderTimer();
    e.advanceTo(299.5);
    EXPECT_EQ(e.storm().thunder().tick(), 299);
    e.advanceTo(300);
    EXPECT_FALSE(firstWindow->isValid());
    EXPECT_TRUE(e.storm().thunder().thunderTimer()->isValid());
    EXPECT_EQ(e.storm().thunder().tick(), 0);
    EXPECT_EQ(e.storm().thunder().clapTicks().size(), 20u);
    EXPECT_NEAR(e->player(PlayerSlot::rainPlayer2).volume(), 0.9f, 1e-5); // the incoming bed is already here: no dip
    e.advanceTo(900.5);
    EXPECT_EQ(e.storm().thunder().tick(), 0);

    e->stopAll();
    EXPECT_FALSE(e.storm().custom().customStormTimer()->isValid());
    e.advanceTo(2000);
    EXPECT_FALSE(e.storm().thunder().thunderTimer()->isValid());
    EXPECT_FALSE(e->player(PlayerSlot::rainPlayer2).isPlaying());

    // "Infinte": once.
    Engine once;
    once.launch();
    startCustom(once, { .approach = 4, .cycle = 0 });
    once.advanceTo(4000);
    EXPECT_FALSE(once.storm().thunder().thunderTimer()->isValid());
    EXPECT_NEAR(once->player(PlayerSlot::rainPlayer1).volume(), 0.9f, 1e-5);
}

// The summed power of the rain beds (each bed mastered to the same loudness, unrelated to the
// others), in dB re one bed at 0.9.
double rainPowerDb(Engine& e)
{
    double power = 0.0;
    for (PlayerSlot bed : { PlayerSlot::rainPlayer1, PlayerSlot::rainPlayer2, PlayerSlot::rainPlayer3,
             PlayerSlot::rainPlayer4, PlayerSlot::rainPlayer5, PlayerSlot::rainPlayer6 }) {
        AudioPlayer const player = e->player(bed);
        if (player.isPlaying())
            power += double(player.volume()) * player.volume();
    }
    return 10.0 * std::log10(std::max(power, 1e-12) / 0.81);
}

// With the cycle repeating, every repetition hands the rain over from the beds sounding to the
// incoming one without a hole: the rain's power stays within 3 dB of its median over the
// surrounding minute (the first start may rise from silence: the storm approaches). The random
// approach is left out: its own follow-up step, ten seconds into each repetition, still lets
// the receding bed fall faster than the heavy-rain swell rises.
TEST(CustomStormTest, ARepeatedCycleHandsTheRainOverWithoutADip)
{
    for (int approach : { 0, 1, 2 }) {
        Engine e;
        e.launch();
        startCustom(e, { .approach = approach, .cycle = 300 });
        std::vector<double> levels; // every half second from 240 s, through two repetitions
        e.advanceTo(240);
        for (double t = 240; t <= 960; t += 0.5) {
            e.advanceTo(t);
            levels.push_back(rainPowerDb(e));
        }
        for (std::size_t i = 60; i + 60 < levels.size(); ++i) {
            std::vector<double> minute(levels.begin() + static_cast<std::ptrdiff_t>(i - 60),
                levels.begin() + static_cast<std::ptrdiff_t>(i + 60));
            std::nth_element(minute.begin(), minute.begin() + 60, minute.end());
            ASSERT_NEAR(levels[i], minute[60], 3.0) << "approach " << approach << " at " << 240 + 0.5 * i << " s";
        }
    }
}

TEST(CustomStormTest, TheFollowUpStepRunsOnceAfterItsDelay)
{
    // Approach 0: 45 s rise, follow-up at 55 s: rainPlayer1 recedes over 5 s, rainPlayer4 rises
    // from silence over 2 s.
    Engine e;
    e.launch();
    startCustom(e, { .approach = 0 });
    auto summer = e->player(PlayerSlot::rainPlayer1);
    auto forest = e->player(PlayerSlot::rainPlayer4);
    e.advanceTo(54.99);
    EXPECT_NEAR(summer.volume(), 0.9f, 1e-5);
    EXPECT_FALSE(forest.isPlaying());
    e.advanceTo(56);
    EXPECT_TRUE(forest.isPlaying());
    EXPECT_NEAR(forest.volume(), 0.45f, 1e-4);
    EXPECT_NEAR(summer.volume(), 0.72f, 1e-4);
    e.advanceTo(60);
    EXPECT_NEAR(summer.volume(), 0.0f, 1e-6);
    EXPECT_NEAR(forest.volume(), 0.9f, 1e-5);
    e.advanceTo(1000); // once
    EXPECT_NEAR(forest.volume(), 0.9f, 1e-5);
    EXPECT_TRUE(summer.isPlaying());

    // stopAll before it runs calls it off.
    Engine stopped;
    stopped.launch();
    startCustom(stopped, { .approach = 0 });
    stopped.advanceTo(30);
    stopped->stopAll();
    stopped.advanceTo(100);
    EXPECT_FALSE(stopped->player(PlayerSlot::rainPlayer4).isPlaying());
}

TEST(CustomStormTest, RandomApproachFollowUpBringsHeavyRainBackWithTheAddin)
{
    // Approach 3, "Infinte" (1800 s): the follow-up comes at 1810 s: spring recedes, heavy rises
    // and the add-in swells it to 0.6 over 10 s; it recedes to 0.2 from 250 s later.
    Engine e;
    e.launch();
    startCustom(e, { .approach = 3 });
    auto heavy = e->player(PlayerSlot::rainPlayer3);
    auto spring = e->player(PlayerSlot::rainPlayer2);
    e.advanceTo(1809.9);
    EXPECT_FALSE(heavy.isPlaying());
    e.advanceTo(1815);
    EXPECT_TRUE(heavy.isPlaying());
    EXPECT_NEAR(heavy.volume(), 0.3f, 1e-4);
    EXPECT_NEAR(spring.volume(), 0.0f, 1e-6);
    e.advanceTo(1820);
    EXPECT_NEAR(heavy.volume(), 0.6f, 1e-5);
    e.advanceTo(1810 + 250 + 30);
    EXPECT_NEAR(heavy.volume(), 0.2f, 1e-5);
}

TEST(CustomStormTest, TheSelectorMappingWritesBothKeys)
{
    using settings::CustomSelector;
    struct Case {
        CustomSelector selector;
        std::string_view selectorKey;
        std::string_view engineKey;
        std::array<int, 4> values;
    };
    for (auto const& c : {
             Case { CustomSelector::StormType, keys::stormDistanceSlider, keys::stormApproach, { 0, 1, 2, 3 } },
             Case { CustomSelector::Cycle, keys::stormDurationSlider, keys::stormDuration, { 0, 300, 600, 900 } },
             Case { CustomSelector::Thunder, keys::thunderIntensitySlider, keys::thunderInensity, { 1, 2, 4, 3 } },
             Case { CustomSelector::Mood, keys::presetMoodslider, keys::presetMoodslider, { 1, 2, 3, 4 } },
         }) {
        for (int item = 1; item <= 4; ++item) {
            platform::SettingsStore store;
            EXPECT_TRUE(settings::storeCustomSelectorItem(store, c.selector, item));
            EXPECT_EQ(store.integerForKey(c.engineKey), c.values[item - 1]) << c.engineKey << " " << item;
            EXPECT_EQ(store.integerForKey(c.selectorKey), item);
        }
        platform::SettingsStore store;
        EXPECT_FALSE(settings::storeCustomSelectorItem(store, c.selector, 0));
        EXPECT_FALSE(settings::storeCustomSelectorItem(store, c.selector, 5));
        EXPECT_FALSE(store.hasKey(c.selectorKey));
    }
}

}
}
