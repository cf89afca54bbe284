#include "app/OutputChangeGuard.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/StormFixtures.h"
#include "platform/audio/MasterVolume.h"
#include "settings/EngineSettings.h"

namespace nimbrel::testing {
namespace {

using platform::OutputChange;

struct Guarded {
    Guarded()
        : guard(e.storm(), e.store, [this](std::string const& line) { told.push_back(line); })
    {
        e.launch();
    }
    Engine e;
    std::vector<std::string> told;
    OutputChangeGuard guard;
};

// A change under a playing storm stops it through the ordinary stop (the playback observers
// hear the end) with the whole mix silent within a quarter second, and says why; the storm
// stays stopped, and the next start clears the notice.
TEST(OutputChangeGuard, AChangeUnderAPlayingStormStopsItQuicklyAndSaysWhy)
{
    Guarded g;
    g.e.pick(3);
    g.e.advance(5);
    bool ended = false;
    auto playback = g.e.storm().observePlayback([&](bool playing) { ended = !playing; });
    auto const master = platform::MasterVolume::of(g.e.system);
    g.guard.outputChanged(OutputChange::Moved);
    EXPECT_TRUE(ended);
    g.e.advance(OutputChangeGuard::silenceSeconds);
    EXPECT_EQ(master.volume(), 0.0f);
    EXPECT_EQ(g.told, std::vector<std::string> { "Paused: the sound output changed" });
    // The removal behind the move words the notice better; it stops nothing more.
    g.guard.outputChanged(OutputChange::OutputRemoved);
    EXPECT_EQ(g.told.back(), "Paused: the headphones were disconnected");
    g.e.advance(10);
    EXPECT_FALSE(g.e->isStuffPlaying());
    g.e.pick(1);
    g.e.advance(1);
    EXPECT_EQ(g.told.back(), "");
    EXPECT_EQ(master.volume(), 1.0f);
}

TEST(OutputChangeGuard, NothingPlayingOrFollowingLeavesTheStormAlone)
{
    for (bool follow : { false, true }) {
        Guarded g;
        if (follow) {
            settings::write(g.e.store, settings::keys::outputChangePolicy, std::string("follow"));
            g.e.pick(2);
            g.e.advance(4);
        }
        g.guard.outputChanged(OutputChange::PortUnavailable);
        g.e.advance(1);
        EXPECT_TRUE(g.told.empty()) << follow;
        EXPECT_EQ(g.e->isStuffPlaying(), follow);
        EXPECT_EQ(platform::MasterVolume::of(g.e.system).volume(), 1.0f);
    }
}

}
}
