#include <gtest/gtest.h>

#include "engine/StormFixtures.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;
using platform::AudioPlayer;

struct Level {
    PlayerSlot player;
    settings::Key<float> key;
};
std::vector<Level> const levels {
    { PlayerSlot::rainPlayer1, keys::rp1 },
    { PlayerSlot::rainPlayer2, keys::rp2 },
    { PlayerSlot::rainPlayer3, keys::rp3 },
    { PlayerSlot::rainPlayer4, keys::rp4 },
    { PlayerSlot::rainPlayer5, keys::rp5 },
    { PlayerSlot::rainPlayer6, keys::rp6 },
    { PlayerSlot::elementPlayer1, keys::ep1 },
    { PlayerSlot::elementPlayer2, keys::ep2 },
    { PlayerSlot::elementPlayer3, keys::ep3 },
    { PlayerSlot::relaxPlayer, keys::rep },
    { PlayerSlot::sleepPlayer, keys::slp },
    { PlayerSlot::studyPlayer, keys::sp },
};

TEST(VolumeObservationTest, ARainVolumeChangeSetsEveryLoopingPlayerToVolumeTimesLevel)
{
    LogCapture log;
    Engine e;
    e.launch();
    e.pick(1);
    e.advance(1);
    float level = 0.05f;
    for (auto const& l : levels) {
        settings::write(e.store, l.key, level);
        level += 0.07f;
    }
    e.store.remove(keys::rp6); // absent: silent at the first change
    e.storm().thunder().thunderPlayerMethod();
    float const clapVolume = e->player(PlayerSlot::thunderPlayer).volume();

    e.store.setFloat(50, keys::rainVolume);
    EXPECT_EQ(log.count("volume = 0.500000"), 1);
    for (auto const& l : levels) {
        float const expected = 0.5f * settings::read(e.store, l.key);
        EXPECT_FLOAT_EQ(e->player(l.player).volume(), expected) << l.key.name; // at once, playing or not
    }
    EXPECT_FLOAT_EQ(e->player(PlayerSlot::rainPlayer6).volume(), 0.0f);
    EXPECT_FLOAT_EQ(e->player(PlayerSlot::thunderPlayer).volume(), clapVolume);

    // Volume 0 silences all; a later change brings them back (the slider's silence is not the
    // storm's).
    e.store.setFloat(0, keys::rainVolume);
    EXPECT_FLOAT_EQ(e->player(PlayerSlot::rainPlayer1).volume(), 0.0f);
    e.store.setFloat(100, keys::rainVolume);
    EXPECT_FLOAT_EQ(e->player(PlayerSlot::rainPlayer1).volume(), settings::read(e.store, keys::rp1));
}

TEST(VolumeObservationTest, LaunchStoresTheFirstRunVolumeWithoutNotifying)
{
    for (double stored : { 0.0, 45.0 }) {
        LogCapture log;
        platform::SettingsStore store;
        if (stored > 0)
            store.setFloat(stored, keys::rainVolume);
        Engine e(FixtureBank::directory(), 1, &store);
        e.launch();
        EXPECT_FLOAT_EQ(settings::read(store, keys::rainVolume), stored > 0 ? 45.0f : 90.0f);
        for (auto const& line : log.lines())
            EXPECT_FALSE(line.starts_with("volume = ")) << line;
        // Never played, never levelled: every player still has the default 1.0.
        EXPECT_FLOAT_EQ(e->player(PlayerSlot::rainPlayer1).volume(), 1.0f);
        store.setFloat(80, keys::rainVolume);
        EXPECT_EQ(log.count("volume = 0.800000"), 1);
    }
}

// A bed the storm has faded to silence stays silent when the rain volume changes; every other
// player gets volume x level.
TEST(VolumeObservationTest, APlayerTheStormSilencedStaysSilent)
{
    Engine e;
    e.launch();
    for (auto const& l : levels)
        settings::write(e.store, l.key, 1.0f);

    // The custom storm's outgoing bed: rainPlayer4 plays on at 0 while rainPlayer1 takes over.
    e.store.setInteger(5, keys::currentStorm);
    e->player(PlayerSlot::rainPlayer4).play();
    e->playCustomAudio();
    e.advance(10);
    // A bed fading out after a switch of preset.
    e.store.setInteger(1, keys::currentStorm);
    e.storm().fades().startPlayer(e->player(PlayerSlot::rainPlayer6));
    e.advance(5);
    e.storm().fades().stopPlaying(e->player(PlayerSlot::rainPlayer6));
    e.advance(1);

    e.store.setFloat(60, keys::rainVolume);
    EXPECT_TRUE(e->player(PlayerSlot::rainPlayer4).isPlaying());
    EXPECT_FLOAT_EQ(e->player(PlayerSlot::rainPlayer4).volume(), 0.0f);
    EXPECT_FLOAT_EQ(e->player(PlayerSlot::rainPlayer1).volume(), 0.6f);
    EXPECT_NEAR(e->player(PlayerSlot::rainPlayer6).volume(), 0.6f, 1e-4); // fading on, untouched
    e.advance(2.1);
    EXPECT_NEAR(e->player(PlayerSlot::rainPlayer6).volume(), 0.0f, 1e-6);
    e.store.setFloat(70, keys::rainVolume);
    EXPECT_FLOAT_EQ(e->player(PlayerSlot::rainPlayer4).volume(), 0.0f);
    EXPECT_FLOAT_EQ(e->player(PlayerSlot::rainPlayer6).volume(), 0.0f);

    // Once the delayed stop has left it at 0.8 it takes the rain volume again, like any stopped
    // player.
    e.advance(1);
    e.store.setFloat(50, keys::rainVolume);
    EXPECT_FLOAT_EQ(e->player(PlayerSlot::rainPlayer6).volume(), 0.5f);
}

}
}
