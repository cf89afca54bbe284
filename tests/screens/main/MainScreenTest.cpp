/*
 * Checks the main screen's storm selector, play button, start hint, custom panel and lightning
 * against the settings store and the engine's players. A test builds the app, seeds the store if
 * it needs an earlier state, acts through the controls or the engine, and then reads the views.
 * Times given to advanceTo are points on the clock rather than steps, so they only grow within one
 * app. Animations are checked just before and at their turning points, which ties the tests to the
 * screen's exact timings.
 */
#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "app/AppRuntime.h"
#include "app/MediaControls.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/WebView.h"
#include "screens/main/ViewController.h"
#include "settings/SettingsKeys.h"
#include "screens/main/MainScreenFixture.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;
using ui::ChangeSource;
using ui::ControlEvent;

TEST(MainScreenTest, AFreshInstallShowsSummerAndTheStartHintOnce)
{
    // Held by pointer so that this app can be destroyed before the second one below is built.
    auto app = std::make_unique<MainScreen>();
    auto const s = app->views();
    // The list holds pointers to the shared pointers, which avoids copying them. An item's value
    // is text counting from 1, so "1" is the item at index 0.
    for (auto* selector : { &s.stormSlider, &s.stormDistanceSlider, &s.stormDurationSlider, &s.thunderIntensitySlider,
             &s.presetMoodslider })
        EXPECT_EQ((*selector)->value(), "1");
    EXPECT_EQ(s.stormDurationSlider->selectedIndex(), 0);
    EXPECT_EQ(s.currentStormLabel->text(), "Summer Storm");
    EXPECT_EQ(s.weatherIconWebView->url(), "www/summer.html");
    EXPECT_TRUE(s.customButton->isHidden());
    EXPECT_TRUE(s.timerActive->isHidden());
    EXPECT_FALSE(s.playButton->isSelected());
    EXPECT_FALSE(app->delegate().isStuffPlaying());
    // The hint: a dot at once, grown by 0.4 s, shrinking from 15.4 s, hidden at 15.6 s.
    auto const& hint = *s.startHelpText;
    EXPECT_FALSE(hint.isHidden());
    // The clock still stands at 0 here. These three lines ask ahead for the scale that the
    // animation will have.
    EXPECT_DOUBLE_EQ(scaleAt(hint, 0.1), 0.01);
    EXPECT_NEAR(scaleAt(hint, 0.4), 1.0, 1e-9);
    EXPECT_NEAR(scaleAt(hint, 15.39), 1.0, 1e-9);
    // Halfway through the shrinking the hint must still be visible. Hiding it at the start would
    // cut the animation off.
    app->advanceTo(15.5);
    EXPECT_LT(scaleAt(hint, 15.5), 1.0);
    EXPECT_FALSE(hint.isHidden());
    app->advanceTo(15.6);
    EXPECT_TRUE(hint.isHidden());
    // Showing the hint once stores the flag that keeps it away next time.
    EXPECT_TRUE(app->store().boolForKey(keys::secondRun));
    // Summer is shown only as the default. It is not stored until the user picks it.
    EXPECT_FALSE(app->store().hasKey(keys::currentStorm));
    app.reset();

    // Only secondRun is stored here, which shows that this flag alone keeps the hint away.
    MainScreen again([](platform::SettingsStore& store) { store.setBool(true, keys::secondRun); });
    EXPECT_TRUE(again.views().startHelpText->isHidden());
}

TEST(MainScreenTest, StoredChoicesAreRestoredWithoutStartingOrWritingAnything)
{
    struct Case {
        // Kinds 1 to 5 restore items 0 to 4. Anything else, such as 0, 6 or -2, falls back to item
        // 0, Summer.
        std::int64_t kind; // stored "currentStorm"
        // Counts from 1 too: 4 restores item 3, while 0, 5 and -1 fall back to item 0.
        std::int64_t custom; // stored under each custom selector's key
        int kindIndex;
        int customIndex;
        char const* caption;
        bool customShown;
    };
    for (auto const& c : { Case { 0, 0, 0, 0, "Summer Storm", false }, Case { 3, 4, 2, 3, "Heavy Storm", false },
             Case { 5, 2, 4, 1, "Custom Storm", true }, Case { 4, 1, 3, 0, "Rolling Storm", false },
             Case { 6, 5, 0, 0, "Summer Storm", false }, Case { -2, -1, 0, 0, "Summer Storm", false } }) {
        std::string written;
        // The values go in before the screen loads, so what follows tests the restoring and not
        // the reaction to a change.
        MainScreen app([&](platform::SettingsStore& store) {
            store.setInteger(c.kind, keys::currentStorm);
            for (auto key : { keys::stormDistanceSlider, keys::stormDurationSlider, keys::thunderIntensitySlider,
                     keys::presetMoodslider })
                store.setInteger(c.custom, key);
            store.setBool(true, keys::secondRun);
        });
        auto const s = app.views();
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(s.stormSlider->selectedIndex(), c.kindIndex);
        // The same stored number goes to all four selectors, so one expected index covers them.
        for (auto* selector :
            { &s.stormDistanceSlider, &s.stormDurationSlider, &s.thunderIntensitySlider, &s.presetMoodslider })
            EXPECT_EQ((*selector)->selectedIndex(), c.customIndex);
        EXPECT_EQ(s.currentStormLabel->text(), c.caption);
        EXPECT_EQ(s.customButton->isHidden(), !c.customShown);
        EXPECT_EQ(s.customButtonLabel->isHidden(), !c.customShown);
        // Restoring a kind moves the selector but must not act as a pick, which would start the
        // storm.
        EXPECT_FALSE(app.delegate().isStuffPlaying());
        EXPECT_EQ(app.store().integerForKey(keys::currentStorm), c.kind); // nothing written back
        // Restored settings are not changes waiting to be applied, so the Apply control stays
        // away.
        EXPECT_TRUE(s.applyButton->isHidden());
    }
}

TEST(MainScreenTest, PickingAKindStartsItStoresItAndShowsTheCustomControlsForCustomOnly)
{
    MainScreen app;
    auto const s = app.views();
    app.pick(3);
    // A pick starts the storm by itself, without a press on the play button. Kind 3 is heard on
    // rainPlayer3, but the numbers do not match throughout: kind 4 below uses rainPlayer6.
    EXPECT_TRUE(app.delegate().player(PlayerSlot::rainPlayer3).isPlaying());
    EXPECT_EQ(app.store().integerForKey(keys::currentStorm), 3);
    EXPECT_TRUE(s.playButton->isSelected());
    EXPECT_EQ(s.currentStormLabel->text(), "Heavy Storm");
    EXPECT_EQ(s.weatherIconWebView->url(), "www/thunder.html");
    EXPECT_EQ(s.effectinView->backgroundColor(), ui::Color::rgb(0.013, 0.039, 0.067));

    app.pick(5);
    EXPECT_EQ(app.store().integerForKey(keys::currentStorm), 5);
    EXPECT_FALSE(s.customButton->isHidden());
    EXPECT_FALSE(s.customButtonLabel->isHidden());
    // Leaving the custom kind has to hide its controls again.
    app.pick(4);
    EXPECT_TRUE(s.customButton->isHidden());
    EXPECT_EQ(s.currentStormLabel->text(), "Rolling Storm");
    EXPECT_TRUE(app.delegate().player(PlayerSlot::rainPlayer6).isPlaying());
}

TEST(MainScreenTest, ACustomSettingIsStoredAndAppliedOnlyByTheApplyControl)
{
    MainScreen app;
    auto const s = app.views();
    app.pick(5);
    app.advanceTo(10);
    EXPECT_TRUE(s.applyButton->isHidden());
    s.stormDurationSlider->setSelectedIndex(2, ChangeSource::User); // "10 mins"
    // The selector's key holds the item counted from 1, so index 2 is stored as 3. The engine's
    // key holds the length in seconds, 10 * 60 = 600, and the two must be written together.
    EXPECT_EQ(app.store().integerForKey(keys::stormDurationSlider), 3);
    EXPECT_EQ(app.store().integerForKey(keys::stormDuration), 600); // the engine's key agrees
    EXPECT_FALSE(s.applyButton->isHidden());
    // By now the pop that began at 10 has settled. If the next change started it again, the scale
    // at 11 would not be 1.
    app.advanceTo(11);
    s.presetMoodslider->setSelectedIndex(2, ChangeSource::User); // "Relax": no second pop
    EXPECT_NEAR(scaleAt(*s.applyButton, 11), 1.0, 1e-9);
    EXPECT_FALSE(app.delegate().player(PlayerSlot::relaxPlayer).isPlaying()); // nothing heard until applied

    // Only now do the stored choices reach the engine: the mood player starts and the storm timer
    // takes the 600 seconds as its interval.
    app.screen->customStorm().applyAction();
    EXPECT_TRUE(app.delegate().player(PlayerSlot::relaxPlayer).isPlaying());
    EXPECT_EQ(app.delegate().engine().custom().customStormTimer()->interval(), 600);
    // Apply leaves with an animation, so it is checked 0.2 s after the action and not at once.
    app.advanceTo(11.2);
    EXPECT_TRUE(s.applyButton->isHidden());
    EXPECT_EQ(app.store().integerForKey(keys::currentStorm), 5);
}

TEST(MainScreenTest, ApplyingTheCustomStormLeavesThePlayButtonShowingItPlays)
{
    // Apply stops everything and starts the custom storm: the button that follows playback must
    // not be left showing "stopped" while the storm plays.
    MainScreen app([](platform::SettingsStore& store) { store.setBool(true, keys::secondRun); });
    auto const s = app.views();
    // The storm already plays after this pick, so applying really does stop something before it
    // starts again.
    app.pick(5);
    s.stormDistanceSlider->setSelectedIndex(1, ChangeSource::User);
    app.screen->customStorm().applyAction();
    EXPECT_TRUE(app.delegate().isStuffPlaying());
    EXPECT_TRUE(s.playButton->isSelected());
}

TEST(MainScreenTest, StopLocksThePlayButtonForThreeSecondsAndEndsTheSleepTimer)
{
    MainScreen app([](platform::SettingsStore& store) { store.setBool(true, keys::secondRun); });
    auto const s = app.views();
    app.press(); // the selector's Summer, without storing a kind
    EXPECT_TRUE(app.delegate().player(PlayerSlot::rainPlayer1).isPlaying());
    EXPECT_TRUE(s.playButton->isSelected());
    EXPECT_FALSE(app.store().hasKey(keys::currentStorm));

    // Sets up a ten-minute countdown through the store and the delegate, without going through the
    // timer panel.
    app.store().setBool(true, keys::timerInOperation);
    app.store().setInteger(600, keys::sleepTiming);
    app.delegate().startThisTimer();
    EXPECT_FALSE(s.timerActive->isHidden());

    app.advanceTo(5);
    // Pressed at 5, so the lock lasts until 8.
    app.press();
    EXPECT_FALSE(s.playButton->isSelected());
    EXPECT_FALSE(s.playButton->isEnabled());
    EXPECT_FALSE(s.soundchangeView->isHidden());
    // Stopping by hand also ends the sleep timer: its flag is cleared, its icon goes and its
    // countdown becomes invalid. A countdown left running could later stop a storm started after
    // this press.
    EXPECT_FALSE(app.store().boolForKey(keys::timerInOperation));
    EXPECT_TRUE(s.timerActive->isHidden());
    EXPECT_FALSE(app.delegate().engine().sleepTimer().stopAudioTimer()->isValid());
    // Just short of the three seconds, to show that the lock does not end early.
    app.advanceTo(7.999);
    EXPECT_FALSE(s.playButton->isEnabled());
    // The lock holds only the play button, so the selector can still start a storm.
    app.pick(2); // a pick during the lock marks the button at once
    EXPECT_TRUE(s.playButton->isSelected());
    // The end of the lock enables the button and must leave the selected state alone, or the storm
    // picked at 7.999 would play under a button showing "stopped".
    app.advanceTo(8);
    EXPECT_TRUE(s.playButton->isEnabled());
    EXPECT_TRUE(s.playButton->isSelected());
    // The notice stays through the lock and has finished leaving 0.4 s after it.
    app.advanceTo(8.4);
    EXPECT_TRUE(s.soundchangeView->isHidden());
}

TEST(MainScreenTest, APanelSpringsInATenthAfterItsBackdropAndShrinksAwayWhenClosed)
{
    MainScreen app([](platform::SettingsStore& store) {
        store.setBool(true, keys::secondRun);
        // Kind 5 is stored so that the custom button is on show when the screen loads.
        store.setInteger(5, keys::currentStorm);
    });
    auto const s = app.views();
    // The opening starts at clock 1, so the times below are 0.1, 0.2 and 0.3 s into it.
    app.advanceTo(1);
    s.customButton->sendActions(ControlEvent::TouchUpInside);
    EXPECT_FALSE(s.customPanelView->isHidden());
    EXPECT_FALSE(s.customPanel->isHidden());
    EXPECT_DOUBLE_EQ(scaleAt(*s.customPanel, 1.1), 0.01); // held until the backdrop is in
    EXPECT_GT(scaleAt(*s.customPanel, 1.2), 0.5); // the spring overshoots on its way in
    EXPECT_NEAR(scaleAt(*s.customPanel, 1.3), 1.0, 1e-9);
    app.advanceTo(5); // it stays open until closed
    EXPECT_FALSE(s.customPanel->isHidden());

    // The same button closes the panel. The backdrop goes at once, while the panel shrinks for 0.2
    // s and is hidden only when that is done, at 5.2.
    s.customButton->sendActions(ControlEvent::TouchUpInside);
    EXPECT_TRUE(s.customPanelView->isHidden());
    EXPECT_LT(scaleAt(*s.customPanel, 5.1), 1.0);
    app.advanceTo(5.199);
    EXPECT_FALSE(s.customPanel->isHidden());
    app.advanceTo(5.2);
    EXPECT_TRUE(s.customPanel->isHidden());
}

TEST(MainScreenTest, AClapFlashesTheLightning)
{
    MainScreen app([](platform::SettingsStore& store) { store.setBool(true, keys::secondRun); });
    auto const s = app.views();
    // Kept from before the flash, because the flash changes the view's colour.
    auto const layoutColour = s.lightningView->backgroundColor();
    EXPECT_TRUE(s.lightningView->isHidden());
    // Calls the engine's clap directly, so the test does not wait for thunder to come by itself.
    app.delegate().engine().thunder().thunderPlayerMethod();
    EXPECT_FALSE(s.lightningView->isHidden());
    // The flash begins in the layout's colour, turns black by 0.2 and white by 0.4, and the view
    // is hidden at 0.5.
    EXPECT_EQ(s.lightningView->backgroundColor(), layoutColour);
    app.advanceTo(0.2);
    EXPECT_EQ(s.lightningView->backgroundColor(), ui::Color::black());
    app.advanceTo(0.4);
    EXPECT_EQ(s.lightningView->backgroundColor(), ui::Color::white());
    EXPECT_FALSE(s.lightningView->isHidden());
    app.advanceTo(0.5);
    EXPECT_TRUE(s.lightningView->isHidden());
}

TEST(MainScreenTest, TheTimerFlagStillReachesTheScreenAfterAnotherScreenCameAndWent)
{
    MainScreen app([](platform::SettingsStore& store) {
        store.setBool(true, keys::secondRun);
        store.setBool(true, keys::firstRun); // no welcome screen in the way
    });
    auto const s = app.views();
    // Covers the main screen with a plain one and uncovers it, both without animation. If the
    // screen stopped listening for the flag while covered and did not start again, the icon would
    // miss the change below.
    app.screen->presentViewController(std::make_shared<ui::ViewController>(), false);
    app.screen->dismissViewController(false);
    app.advanceTo(1);
    // The flag alone brings up the icon. No countdown runs in this test.
    app.store().setBool(true, keys::timerInOperation);
    EXPECT_FALSE(s.timerActive->isHidden());
    app.pick(1);
    // Clearing the flag is also what the screen sees when the timer ends, so the icon must go and
    // the play button must show "stopped".
    app.store().setBool(false, keys::timerInOperation);
    EXPECT_TRUE(s.timerActive->isHidden());
    EXPECT_FALSE(s.playButton->isSelected());
}

}
TEST(MainScreenTest, StartsAndStopsFromTheDesktopsMediaControlsShowOnThePlayButton)
{
    MainScreen app([](platform::SettingsStore& store) { store.setBool(true, keys::secondRun); });
    auto const s = app.views();
    // The property callback does nothing because this test looks only at the screen.
    MediaControls media({ app.delegate(), app.store(), {} }, [](MediaControls::Property) {});
    media.playPause();
    EXPECT_TRUE(s.playButton->isSelected());
    media.playPause();
    EXPECT_FALSE(s.playButton->isSelected());
    // The lock answers a press on the button itself, not a key on the keyboard.
    EXPECT_TRUE(s.playButton->isEnabled());
    // Next and Previous pick as the selector would, and the selector, icon and custom controls follow.
    media.next();
    EXPECT_TRUE(s.playButton->isSelected());
    // Next moves from the first kind to the second, item 1.
    EXPECT_EQ(s.stormSlider->selectedIndex(), 1);
    EXPECT_EQ(s.currentStormLabel->text(), "Spring Storm");
    // Two steps back from item 1 go to item 0 and then wrap round to the last one, item 4, the
    // custom storm.
    media.previous();
    media.previous();
    EXPECT_EQ(s.stormSlider->selectedIndex(), 4);
    EXPECT_FALSE(s.customButton->isHidden());
    EXPECT_TRUE(app.delegate().isStuffPlaying());
    // The sleep timer's end deselects it as before.
    app.store().setBool(true, keys::timerInOperation);
    // The clock has not moved yet in this test, so a 60-second countdown started now ends at
    // exactly 60.
    app.store().setInteger(60, keys::sleepTiming);
    app.delegate().startThisTimer();
    app.advanceTo(60);
    EXPECT_FALSE(s.playButton->isSelected());
}

}
