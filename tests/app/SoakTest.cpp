// A night on the manual clock: a Heavy storm, a switch to a custom storm (and back) every 30
// minutes, the sleep timer ending it all. CTest runs one simulated hour; `make soak` runs the
// whole night of eight (NIMBREL_SOAK_HOURS sets the length). Only the delegate's public
// operations and what anyone can observe of it are used. The audio side mixes on the null
// output's own thread, so players are added, retired and freed as in the app.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProcessMemory.h"
#include "app/StormOptions.h"
#include "engine/StormFixtures.h"
#include "settings/CustomStormSelectors.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;

// The looping players that sound (the clap player comes and goes with the dice).
int playingPlayers(AppDelegate const& delegate)
{
    int playing = 0;
    for (std::size_t index = 0; index < playerSlotCount; ++index) {
        auto const slot = static_cast<PlayerSlot>(index);
        playing += slot != PlayerSlot::thunderPlayer && delegate.player(slot).isPlaying() ? 1 : 0;
    }
    return playing;
}

struct HourSample {
    std::size_t scheduledTimers;
    int playingPlayers;
    std::size_t memory;
};

// Hours to simulate: NIMBREL_SOAK_HOURS when set to a whole number of at least one, else one.
int soakHours()
{
    char const* text = std::getenv("NIMBREL_SOAK_HOURS");
    int const hours = text ? std::atoi(text) : 1;
    return hours >= 1 ? hours : 1;
}

TEST(SoakTest, ANightOfStormsKeepsTimeDoesNotGrowAndEndsInSilence)
{
    auto const wallStart = std::chrono::steady_clock::now();
    int const hours = soakHours();
    constexpr int switchSeconds = 30 * 60;
    int const end = hours * 3600;

    Engine e(FixtureBank::directory(), 5, nullptr, platform::AudioOutputChoice::null());
    e.launch();
    e.pick(3);
    armSleepTimer(*e, e.store, end);
    ASSERT_TRUE(e.store.boolForKey(keys::timerInOperation));

    std::vector<HourSample> samples;
    int heavyStart = 0; // when the running Heavy phase began; -1 during a custom phase
    int driftedTicks = 0, checkedTicks = 0;
    for (int second = 1; second < end; ++second) {
        e.advanceTo(second);
        if (second % switchSeconds == 0) {
            int const phase = second / switchSeconds;
            if (phase % 2 == 1) {
                // Each custom phase with other selector items, so every approach, cycle, thunder
                // level and mood is played during the night.
                int const item = phase / 2 % 4 + 1;
                for (auto selector : { settings::CustomSelector::StormType, settings::CustomSelector::Cycle,
                         settings::CustomSelector::Thunder, settings::CustomSelector::Mood })
                    settings::storeCustomSelectorItem(e.store, selector, item);
                e.pick(5);
                heavyStart = -1;
            } else {
                e.pick(3);
                heavyStart = second;
            }
        } else if (heavyStart >= 0) {
            // The thunder schedule ticks once a second, exactly: tick n of a window at n seconds,
            // a new window every 300 ticks.
            ++checkedTicks;
            if (e.storm().thunder().tick() != (second - heavyStart) % 300)
                ++driftedTicks;
        }
        // A quarter of an hour into a Heavy phase, its fades long done. Memory is the least over
        // the next ten minutes: a clap's player comes and goes, and a released one is freed when
        // the mixer thread has let go of it, so one reading alone swings by a clap or two.
        if (second % 3600 == 900)
            samples.push_back({ e.loop.scheduledCount(), playingPlayers(*e), processMemory() });
        else if (second % 3600 > 900 && second % 3600 <= 1500)
            samples.back().memory = std::min(samples.back().memory, processMemory());
    }
    EXPECT_EQ(driftedTicks, 0) << "of " << checkedTicks << " ticks";
    EXPECT_GT(checkedTicks, hours * 1800 - 100);

    // No growth: the same timers and looping players are in use each hour, and memory in the
    // last half of the hours stays within 5 % of the most the first half needed (each reading
    // swings by a few hundred KB with the claps, so the comparison is with the first half's peak;
    // an hour's run has no second half to compare).
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(hours));
    std::size_t firstHalfPeak = 0;
    for (int hour = 0; hour < hours; ++hour) {
        auto const& sample = samples[static_cast<std::size_t>(hour)];
        EXPECT_EQ(sample.scheduledTimers, samples.front().scheduledTimers) << "hour " << hour;
        EXPECT_EQ(sample.playingPlayers, samples.front().playingPlayers) << "hour " << hour;
        if (hour < (hours + 1) / 2)
            firstHalfPeak = std::max(firstHalfPeak, sample.memory);
        else
            EXPECT_LT(static_cast<double>(sample.memory), 1.05 * static_cast<double>(firstHalfPeak)) << "hour " << hour;
    }

    // The sleep timer: still playing a moment before 8 h, silence after its fade.
    e.advanceTo(end - 0.001);
    EXPECT_TRUE(e->isStuffPlaying());
    e.advanceTo(end);
    EXPECT_FALSE(e.store.boolForKey(keys::timerInOperation));
    e.advanceTo(end + 60);
    EXPECT_FALSE(e->isStuffPlaying());
    EXPECT_EQ(playingPlayers(*e), 0);
    auto const thunderTimer = e.storm().thunder().thunderTimer();
    EXPECT_FALSE(thunderTimer && thunderTimer->isValid());
    e.advanceTo(end + 3600);
    EXPECT_EQ(playingPlayers(*e), 0);

    double const wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    RecordProperty("wallSeconds", std::to_string(wallSeconds));
    RecordProperty("memoryFirstHour", std::to_string(samples.front().memory));
    RecordProperty("memoryLastHour", std::to_string(samples.back().memory));
    std::printf("soak: %d h simulated in %.1f s; %d thunder ticks checked; memory %zu -> %zu bytes; %zu timers, "
                "%d players each hour\n",
        hours, wallSeconds, checkedTicks, samples.front().memory, samples.back().memory,
        samples.front().scheduledTimers, samples.front().playingPlayers);
}

}
}
