// A main screen uses only what its context hands it: two screens made with two contexts in one
// process keep their settings, their engines and their clocks apart.

#include <gtest/gtest.h>

#include "engine/StormFixtures.h"
#include "screens/main/MainScreenFixture.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;
using ui::ChangeSource;
using ui::ControlEvent;

TEST(MainScreenContextTest, TwoScreensWithTwoContextsShareNoSettingsEngineOrClock)
{
    MainScreen first(returningUser);

    // The second: its own store, engine, run loop on its own manual clock and random source.
    Engine second;
    returningUser(second.store);
    second.launch();
    second.advanceTo(100); // the clocks disagree from the start
    auto const secondScreen = std::make_shared<ViewController>(ScreenContext { .engine = *second,
        .store = second.store,
        .loop = second.loop,
        .random = *second.random,
        .application = first.application(),
        .resources = screenResources(false) });
    ASSERT_TRUE(secondScreen->loadViewIfNeeded().ok());
    MainViews const a = first.views();
    MainViews const b(secondScreen->view());
    ASSERT_NE(a.playButton, b.playButton);

    // A pick on the second screen plays and is stored there only.
    b.stormSlider->setSelectedIndex(2, ChangeSource::User);
    EXPECT_EQ(second.store.integerForKey(keys::currentStorm), 3);
    EXPECT_TRUE(second->player(PlayerSlot::rainPlayer3).isPlaying());
    EXPECT_TRUE(b.playButton->isSelected());
    EXPECT_EQ(b.currentStormLabel->text(), "Heavy Storm");
    EXPECT_FALSE(first.store().hasKey(keys::currentStorm));
    EXPECT_FALSE(first.delegate().isStuffPlaying());
    EXPECT_FALSE(a.playButton->isSelected());
    EXPECT_EQ(a.stormSlider->selectedIndex(), 0);
    EXPECT_EQ(a.currentStormLabel->text(), "Summer Storm");

    // Settings written to one store reach that screen's controls only.
    first.store().setFloat(40, keys::rainVolume);
    EXPECT_EQ(a.rainVolumeSlider->value(), 40);
    EXPECT_NE(b.rainVolumeSlider->value(), 40);
    first.store().setInteger(5, keys::currentStorm);
    EXPECT_FALSE(a.customButton->isHidden());
    EXPECT_TRUE(b.customButton->isHidden());

    // The stop's three-second lock runs on the clock of the screen's own loop.
    b.playButton->sendActions(ControlEvent::TouchUpInside);
    EXPECT_FALSE(b.playButton->isEnabled());
    first.advanceTo(10);
    EXPECT_FALSE(b.playButton->isEnabled());
    second.advanceTo(103);
    EXPECT_TRUE(b.playButton->isEnabled());
    EXPECT_TRUE(a.playButton->isEnabled());
}

}
}
