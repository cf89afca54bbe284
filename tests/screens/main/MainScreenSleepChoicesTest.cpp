// The sleep timer panel's night choices on the manual clock: the fade before the timer's stop and
// whether the computer suspends after it, as picked, as stored and as changed elsewhere.

#include <gtest/gtest.h>

#include <functional>

#include "engine/MasterFade.h"
#include "platform/audio/MasterVolume.h"
#include "platform/ui/SegmentedControl.h"
#include "screens/main/MainScreenFixture.h"
#include "settings/EngineSettings.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;
using ui::ChangeSource;

// The fade selector's items: off, 1, 5, 15, 30.
constexpr int fadeOff = 0;

void choose(ui::SegmentedControl& selector, int index)
{
    // The User source makes the panel treat this as a choice to store, unlike a selector that
    // merely follows the store.
    selector.setSelectedIndex(index, ChangeSource::User);
}

// Runs the same check with the fade chosen before the countdown starts and while it is running,
// since both orders must end with the fade armed.
TEST(MainScreenSleepChoicesTest, APickedFadeIsStoredAndFadesTheMixBeforeTheTimersStop)
{
    struct Case {
        char const* name;
        bool pickedBeforeSet; // else picked while the countdown runs
        int item;
        // The length that the item stands for and the value expected in the store: item 2 is 5
        // minutes, item 3 is 15.
        double minutes;
    };
    for (auto const& c : { Case { "picked, then set", true, 2, 5 }, Case { "set, then picked", false, 3, 15 } }) {
        SCOPED_TRACE(c.name);
        MainScreen app(returningUser);
        auto const s = app.views();
        // The volume over the whole mix, which the fade lowers. The players' own volumes are not
        // looked at here.
        auto const master = platform::MasterVolume::of(app.runtime->audio());
        auto& fade = app.delegate().engine().masterFade();
        app.press();
        app.screen->sleepTimer().toggleTimerMenu();
        if (c.pickedBeforeSet)
            choose(*s.sleepFadeSelector, c.item);
        // Picked at clock 0, so the stop is due at clock 1200.
        pickIn(app, 1200);
        app.screen->sleepTimer().setTimer();
        if (!c.pickedBeforeSet) {
            // Setting the timer closed the panel, so this opens it again.
            app.screen->sleepTimer().toggleTimerMenu();
            // A running countdown alone arms no fade while the choice is still off.
            EXPECT_FALSE(fade.isSleepFadeArmed());
            choose(*s.sleepFadeSelector, c.item);
        }
        EXPECT_EQ(s.sleepFadeSelector->selectedIndex(), c.item);
        EXPECT_EQ(app.store().floatForKey(keys::sleepFadeMinutes), c.minutes);
        EXPECT_TRUE(fade.isSleepFadeArmed());

        // The fade ends at the stop, so its start is counted back from there: 1200 - 5 * 60 = 900
        // for five minutes, 1200 - 15 * 60 = 300 for fifteen.
        double const fadeStart = 1200 - c.minutes * 60;
        // One second before the fade starts, the mix must still be at full volume.
        app.advanceTo(fadeStart - 1);
        EXPECT_EQ(master.volume(), 1.0f);
        app.advanceTo(fadeStart + 60);
        // gainAt takes the share of the fade that has passed: one minute in, that is 60 / 300 =
        // 0.2 for the short fade and 60 / 900, about 0.067, for the long one.
        EXPECT_NEAR(master.volume(), MasterFade::gainAt(60 / (c.minutes * 60)), 1e-3);

        // Off in the middle of the fade: the mix comes back and the storm plays on to the stop.
        choose(*s.sleepFadeSelector, fadeOff);
        EXPECT_EQ(app.store().floatForKey(keys::sleepFadeMinutes), 0);
        EXPECT_FALSE(fade.isSleepFadeArmed());
        // A second before the stop, where a fade still running would have the mix close to silent.
        app.advanceTo(1199);
        EXPECT_EQ(master.volume(), 1.0f);
        EXPECT_TRUE(app.delegate().isStuffPlaying());
    }
}

TEST(MainScreenSleepChoicesTest, SuspendTheComputerIsStoredAndStayAwakeTakesItBack)
{
    MainScreen app(returningUser);
    auto const s = app.views();
    EXPECT_EQ(s.sleepThenSelector->itemLabels(), (std::vector<std::string> { "stay awake", "suspend the computer" }));
    choose(*s.sleepThenSelector, 1);
    EXPECT_TRUE(app.store().hasKey(keys::sleepThenSuspend));
    EXPECT_TRUE(app.store().boolForKey(keys::sleepThenSuspend));
    choose(*s.sleepThenSelector, 0);
    // Going back to "stay awake" stores false and leaves the key in place, so the choice remains
    // an explicit one.
    EXPECT_TRUE(app.store().hasKey(keys::sleepThenSuspend));
    EXPECT_FALSE(app.store().boolForKey(keys::sleepThenSuspend));
}

TEST(MainScreenSleepChoicesTest, ThePanelShowsTheStoredChoicesWithoutWritingAndFollowsChangesMadeElsewhere)
{
    struct Case {
        char const* name;
        std::function<void(platform::SettingsStore&)> stored;
        // Both expectations are item indexes. For thenItem, 0 is "stay awake" and 1 is "suspend
        // the computer".
        int fadeItem;
        int thenItem;
    };
    // The minutes are captured by value because the returned function runs later, when the app is
    // built.
    auto const fadeOf = [](double minutes) {
        return [minutes](platform::SettingsStore& store) { store.setFloat(minutes, keys::sleepFadeMinutes); };
    };
    // Lengths between or beyond the items go to the closest one: 1.5 lies nearer to 1 than to 5
    // and gives item 1, 90 gives the last item, 30, and -3 gives off.
    for (auto const& c : {
             Case { "nothing stored", [](platform::SettingsStore&) {}, fadeOff, 0 },
             Case { "five minutes and suspend",
                 [](platform::SettingsStore& store) {
                     store.setFloat(5, keys::sleepFadeMinutes);
                     store.setBool(true, keys::sleepThenSuspend);
                 },
                 2, 1 },
             Case { "a whole number",
                 [](platform::SettingsStore& store) { store.setInteger(15, keys::sleepFadeMinutes); }, 3, 0 },
             // The command line stores any length: the panel shows the nearest it offers.
             Case { "90 seconds", fadeOf(1.5), 1, 0 },
             Case { "an hour and a half", fadeOf(90), 4, 0 },
             Case { "below zero", fadeOf(-3), fadeOff, 0 },
             Case { "not a number",
                 [](platform::SettingsStore& store) {
                     // Text under these keys counts as no choice at all: the panel shows off and
                     // "stay awake", and even "yes" is not taken for true.
                     store.setString("ten", keys::sleepFadeMinutes);
                     store.setString("yes", keys::sleepThenSuspend);
                 },
                 fadeOff, 0 },
         }) {
        SCOPED_TRACE(c.name);
        bool hadFade = false;
        bool hadThen = false;
        // The key checks run after the case has filled the store but before the screen loads,
        // which gives the state to compare with afterwards.
        MainScreen app([&](platform::SettingsStore& store) {
            returningUser(store);
            c.stored(store);
            hadFade = store.hasKey(keys::sleepFadeMinutes);
            hadThen = store.hasKey(keys::sleepThenSuspend);
        });
        auto const s = app.views();
        EXPECT_EQ(s.sleepFadeSelector->selectedIndex(), c.fadeItem);
        EXPECT_EQ(s.sleepThenSelector->selectedIndex(), c.thenItem);
        // Showing a default or a rounded length must not store it, or opening the screen would
        // replace what the command line wrote.
        EXPECT_EQ(app.store().hasKey(keys::sleepFadeMinutes), hadFade);
        EXPECT_EQ(app.store().hasKey(keys::sleepThenSuspend), hadThen);
    }

    // Another page (or the command line's store) changes them while the panel is loaded.
    MainScreen app(returningUser);
    auto const s = app.views();
    // Written straight to the store with no selector touched, so the selectors can only change by
    // following it.
    settings::write(app.store(), keys::sleepFadeMinutes, 30.0);
    settings::write(app.store(), keys::sleepThenSuspend, true);
    EXPECT_EQ(s.sleepFadeSelector->selectedIndex(), 4);
    EXPECT_EQ(s.sleepThenSelector->selectedIndex(), 1);
    // Removing the key must reach the panel just as a write does, and takes the selector back to
    // off.
    app.store().remove(keys::sleepFadeMinutes);
    settings::write(app.store(), keys::sleepThenSuspend, false);
    EXPECT_EQ(s.sleepFadeSelector->selectedIndex(), fadeOff);
    EXPECT_EQ(s.sleepThenSelector->selectedIndex(), 0);
}

}
}
