#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "engine/StormFixtures.h"
#include "platform/audio/MasterVolume.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;

// An engine playing storm `kind`, with the gain on its whole mix at hand.
struct Playing {
    explicit Playing(int kind)
    {
        e.launch();
        e.pick(kind);
    }
    Engine e;
    platform::MasterVolume master { platform::MasterVolume::of(e.system) };
};

void arm(Engine& e, std::int64_t seconds, double fadeMinutes)
{
    e->setSleepFadeMinutes(fadeMinutes);
    e.store.setBool(true, keys::timerInOperation);
    e.store.setInteger(seconds, keys::sleepTiming);
    e->startThisTimer();
}

double decibels(float gain)
{
    return 20.0 * std::log10(static_cast<double>(gain));
}

// Over the last five minutes of a ten-minute timer the whole mix falls by the same number of
// decibels every ten seconds, from full to 60 dB down, then the storm's ordinary stop runs and
// the mix stays silent; the players' own volumes are not what fades.
TEST(SleepFadeTest, TheMixFallsEvenlyInDecibelsOverTheLastMinutesThenStops)
{
    Playing playing(3);
    auto& e = playing.e;
    auto const& master = playing.master;
    arm(e, 600, 5);
    e.advanceTo(300);
    EXPECT_EQ(master.volume(), 1.0f);
    std::vector<double> levels;
    for (double t = 300; t <= 599.5; t += 10) {
        e.advanceTo(t);
        levels.push_back(decibels(master.volume()));
    }
    for (std::size_t i = 1; i < levels.size(); ++i)
        EXPECT_NEAR(levels[i] - levels[i - 1], -2.0, 0.05) << "at " << 300 + 10 * i << " s";
    e.advanceTo(599.9);
    EXPECT_LT(decibels(master.volume()), -59.0);
    EXPECT_FLOAT_EQ(e->player(PlayerSlot::rainPlayer3).volume(), 0.9f); // the rain volume's share, untouched
    e.advanceTo(600.1);
    EXPECT_EQ(master.volume(), 0.0f);
    EXPECT_FALSE(e.store.boolForKey(keys::timerInOperation));
    e.advanceTo(604);
    EXPECT_FALSE(e->isStuffPlaying());
    EXPECT_EQ(master.volume(), 0.0f);
    // The next storm is heard again.
    e.pick(1);
    e.advance(1);
    EXPECT_EQ(master.volume(), 1.0f);
}

// A rain volume moved during the fade sets the players as ever: the fade stays on top of it.
TEST(SleepFadeTest, RainVolumeChangedDuringTheFadeIsHeardRelativeToIt)
{
    Playing playing(3);
    auto& e = playing.e;
    auto const& master = playing.master;
    arm(e, 120, 1);
    e.advanceTo(90);
    float const before = master.volume();
    settings::write(e.store, keys::rp3, 1.0f); // the heavy bed's mixer level (absent reads as silent)
    e.store.setFloat(50, keys::rainVolume);
    e.advance(0.001);
    EXPECT_NEAR(master.volume(), before, 1e-3);
    EXPECT_FLOAT_EQ(e->player(PlayerSlot::rainPlayer3).targetVolume(), 0.5f);
}

// The fade's span: a timer shorter than the fade fades over all of it; a fade called off (or the
// timer killed) brings the mix back to full.
TEST(SleepFadeTest, ShortTimersFadeWholeAndCancelledFadesComeBack)
{
    struct Case {
        char const* name;
        std::int64_t seconds;
        double fadeMinutes;
        double at; // when the mix is 30 dB down
    };
    for (auto const& c : { Case { "timer shorter than the fade", 60, 5, 30 }, Case { "fade within", 600, 1, 570 } }) {
        Playing playing(2);
        arm(playing.e, c.seconds, c.fadeMinutes);
        auto& e = playing.e;
        auto const& master = playing.master;
        e.advanceTo(c.at);
        EXPECT_NEAR(decibels(master.volume()), -30.0, 0.1) << c.name;
    }
    // Stopped by hand during the fade, then the timer killed (as the play control does): the mix
    // stays down while the players fade out, and is full again for the next storm.
    {
        Playing playing(3);
        auto& e = playing.e;
        arm(e, 60, 1);
        e.advanceTo(30);
        float const down = playing.master.volume();
        e->stopAll();
        e->killTimer();
        e.advance(2);
        EXPECT_LE(playing.master.volume(), down);
        e.pick(1);
        e.advance(1);
        EXPECT_EQ(playing.master.volume(), 1.0f);
    }
    for (bool kill : { true, false }) {
        Playing playing(2);
        auto& e = playing.e;
        auto const& master = playing.master;
        arm(e, 60, 1);
        e.advanceTo(30);
        ASSERT_LT(master.volume(), 0.1f);
        if (kill)
            e->killTimer();
        else
            e->setSleepFadeMinutes(0);
        e.advance(3);
        EXPECT_EQ(master.volume(), 1.0f) << (kill ? "killed" : "fade off");
        e.advanceTo(200);
        EXPECT_EQ(master.volume(), 1.0f);
    }
}

// With the fade off the mix is never touched: a storm and its sleep stop render to the same
// samples as an engine with no master gain at all.
TEST(SleepFadeTest, FadeOffRendersTheSameSamplesAsWithoutAMasterGain)
{
    auto render = [](bool withMaster) {
        Engine e(FixtureBank::directory(), 1, nullptr, platform::AudioOutputChoice::manual(), withMaster);
        e.launch();
        e.pick(3);
        e.store.setBool(true, keys::timerInOperation);
        e.store.setInteger(4, keys::sleepTiming);
        e->startThisTimer();
        std::vector<float> samples(48000 * 2);
        std::vector<float> all;
        for (int second = 0; second < 9; ++second) {
            e.advance(1);
            e.system.renderUntil(e.clock.now(), samples.data(), 48000);
            all.insert(all.end(), samples.begin(), samples.end());
        }
        return all;
    };
    auto const with = render(true);
    auto const without = render(false);
    ASSERT_EQ(with.size(), without.size());
    EXPECT_TRUE(with == without);
    float peak = 0;
    for (float sample : with)
        peak = std::max(peak, std::fabs(sample));
    EXPECT_GT(peak, 0.01f); // there was a storm to hear
}

}
}
