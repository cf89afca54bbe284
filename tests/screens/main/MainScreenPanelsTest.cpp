// The main screen's panels on the manual clock: the sleep timer, the volume panel and the mixer
// levels, the mixer screen, the menus, help and the pages the pop-up menu opens.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

#include "../../platform/store/StoreFixture.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "screens/main/MainScreenFixture.h"
#include "screens/mixer/MixerViewController.h"
#include "settings/EngineSettings.h"
#include "settings/PageAddresses.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;
using ui::ChangeSource;
using ui::ControlEvent;

// A returning user: the start hint and the welcome screen have been seen.
void seenHint(platform::SettingsStore& store)
{
    store.setBool(true, keys::secondRun);
    store.setBool(true, keys::firstRun);
}

// A sender carrying the tag a control of the layout would send.
std::shared_ptr<ui::View> tagged(int tag)
{
    auto sender = std::make_shared<ui::View>();
    sender->setTag(tag);
    return sender;
}

double wallNow(MainScreen& app)
{
    return MainScreen::wallStart + app.clock.now();
}

void pickIn(MainScreen& app, double secondsFromNow)
{
    app.screen->timerPicker->setDate(wallNow(app) + secondsFromNow, ChangeSource::User);
}

bool counting(MainScreen& app)
{
    auto const& timer = app.delegate().engine().sleepTimer().stopAudioTimer();
    return timer && timer->isValid();
}

// "22:30" for any time from 22:30:00 to 22:30:59 local time, as a clock shows it.
std::string localClock(double seconds)
{
    auto const at = static_cast<std::time_t>(std::floor(seconds / 60.0) * 60);
    std::tm local {};
    localtime_r(&at, &local);
    char text[8] {};
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

TEST(MainScreenPanelsTest, APickedTimeOfDayBecomesTheSpanUntilItsNextOccurrence)
{
    struct Case {
        double picked; // seconds from now
        bool recorded;
        std::int64_t seconds;
    };
    for (auto const& c : {
             Case { 1800, true, 1800 }, // later today
             Case { -60, true, 86340 }, // already past: tomorrow
             Case { 0.2, false, 0 }, // the same second
             Case { 1, true, 1 },
             Case { -86399, true, 1 }, // just after now, tomorrow
             Case { -86400, false, 0 }, // past even tomorrow
             Case { -90000, false, 0 },
         }) {
        SCOPED_TRACE(c.picked);
        MainScreen app(seenHint);
        app.advanceTo(0.7); // a wall time between two seconds: both are truncated
        pickIn(app, c.picked);
        EXPECT_EQ(app.store().boolForKey(keys::timerInOperation), c.recorded);
        EXPECT_EQ(app.store().integerForKey(keys::sleepTiming), c.seconds);
        EXPECT_EQ(app.screen->timerActive->isHidden(), !c.recorded);
    }

    // A pick that records nothing leaves an earlier one as it was.
    MainScreen app(seenHint);
    pickIn(app, 600);
    pickIn(app, 0);
    EXPECT_TRUE(app.store().boolForKey(keys::timerInOperation));
    EXPECT_EQ(app.store().integerForKey(keys::sleepTiming), 600);
}

TEST(MainScreenPanelsTest, SetArmsTheTimerForThePickedTimeCountedFromThePress)
{
    MainScreen app(seenHint);
    auto& s = *app.screen;
    app.press();
    s.toggleTimerMenu();
    EXPECT_FALSE(s.popoverTimerView->isHidden());
    EXPECT_EQ(s.timerStopTimeLabel->text(), "No sleep timer running");
    double const target = wallNow(app) + 1800;
    pickIn(app, 1800); // Picked: flag and span stored, icon shows, nothing counts down
    EXPECT_FALSE(s.timerActive->isHidden());
    EXPECT_FALSE(counting(app));

    app.advanceTo(100); // the user dawdles before pressing Set
    s.setTimer(*s.timerPicker);
    EXPECT_EQ(app.store().integerForKey(keys::sleepTiming), 1700);
    EXPECT_TRUE(s.popoverTimerView->isHidden());
    EXPECT_EQ(s.timerStopTimeLabel->text(), "The storm stops at " + localClock(target));
    EXPECT_EQ(s.timerActive->accessibilityLabel(), "Sleep timer: the storm stops at " + localClock(target));

    app.advanceTo(1799.9);
    EXPECT_TRUE(app.delegate().isStuffPlaying());
    EXPECT_TRUE(s.playButton->isSelected());
    app.advanceTo(1800);
    EXPECT_FALSE(s.playButton->isSelected());
    EXPECT_TRUE(s.timerActive->isHidden());
    EXPECT_FALSE(app.store().boolForKey(keys::timerInOperation));
    EXPECT_EQ(s.timerStopTimeLabel->text(), "No sleep timer running");
}

TEST(MainScreenPanelsTest, SetWithoutAPickArmsNothingAndClosingKeepsAPick)
{
    MainScreen app(seenHint);
    auto& s = *app.screen;
    s.toggleTimerMenu(); // the picker shows the present minute
    app.advanceTo(90);
    s.setTimer(*s.timerPicker); // never moved: a day-long timer would surprise anyone
    EXPECT_FALSE(app.store().boolForKey(keys::timerInOperation));
    EXPECT_FALSE(counting(app));

    s.toggleTimerMenu();
    pickIn(app, 600);
    s.toggleTimerMenu(); // closed without Set: still Picked, the icon pulsing
    EXPECT_TRUE(s.popoverTimerView->isHidden());
    EXPECT_TRUE(app.store().boolForKey(keys::timerInOperation));
    EXPECT_FALSE(s.timerActive->isHidden());
    app.advanceTo(120);
    s.toggleTimerMenu(); // the pick is still shown, and Set counts from now
    s.setTimer(*s.timerPicker);
    EXPECT_EQ(app.store().integerForKey(keys::sleepTiming), 570);
}

TEST(MainScreenPanelsTest, ATimerStillDueAfterARestartIsShownByThePanelAndTheIcon)
{
    double const due = MainScreen::wallStart + 2400;
    MainScreen app([due](platform::SettingsStore& store) {
        seenHint(store);
        store.setBool(true, keys::timerInOperation);
        store.setInteger(3000, keys::sleepTiming);
        store.setFloat(due, keys::sleepTimerDueAt);
    });
    auto& s = *app.screen;
    EXPECT_FALSE(s.timerActive->isHidden());
    EXPECT_EQ(s.timerActive->accessibilityLabel(), "Sleep timer: the storm stops at " + localClock(due));
    s.toggleTimerMenu();
    EXPECT_EQ(s.timerPicker->date(), due);
    EXPECT_EQ(s.timerStopTimeLabel->text(), "The storm stops at " + localClock(due));
}

TEST(MainScreenPanelsTest, AStoredStopIsShownOnTheMinuteThePickerShowsAndOnlyWithinADay)
{
    struct Case {
        char const* name;
        double due; // seconds since 1970, as a hand-edited settings file may hold it
        bool shown;
    };
    double const start = MainScreen::wallStart;
    for (auto const& c : { Case { "40:45 ahead", start + 2445, true }, Case { "40:15 ahead", start + 2415, true },
             Case { "a day ahead", start + 86400, true }, Case { "a day and a minute", start + 86460, false },
             Case { "in the year 2200", 7'258'118'400, false }, Case { "1e15", 1e15, false },
             Case { "1e300", 1e300, false } }) {
        platform::testing::TemporaryDirectory data;
        platform::testing::writeFile(data.path() / "settings.json",
            nlohmann::json { { "firstRun", true }, { "secondRun", true }, { "timerInOperation", true },
                { "sleepTiming", 3000 }, { "sleepTimerDueAt", c.due } }
                .dump());
        ScreenApp app({ .withVideo = false, .dataDir = data.path() });
        auto& s = *app.screen;
        s.toggleTimerMenu();
        ASSERT_TRUE(s.timerPicker->date()) << c.name;
        double const picked = *s.timerPicker->date();
        if (c.shown) {
            // The picker keeps the stop to the second; the page shows its minute, as the line does.
            EXPECT_EQ(picked, c.due) << c.name;
            EXPECT_EQ(s.timerStopTimeLabel->text(), "The storm stops at " + localClock(picked)) << c.name;
            EXPECT_EQ(s.timerActive->accessibilityLabel(), "Sleep timer: the storm stops at " + localClock(picked))
                << c.name;
            EXPECT_FALSE(s.timerActive->isHidden()) << c.name;
            continue;
        }
        // Off: no stop named, no icon, and the picker at the present minute, within its range.
        EXPECT_EQ(s.timerStopTimeLabel->text(), "No sleep timer running") << c.name;
        EXPECT_TRUE(s.timerActive->isHidden()) << c.name;
        EXPECT_EQ(picked, std::floor(start / 60) * 60) << c.name;
        EXPECT_FALSE(app.store().boolForKey(keys::timerInOperation)) << c.name;
    }
}

TEST(MainScreenPanelsTest, TheMenusCancelEndsOnlyTheTimerAndThePlayButtonKeepsItsState)
{
    MainScreen app(seenHint);
    auto& s = *app.screen;
    app.press();
    s.toggleTimerMenu();
    pickIn(app, 600);
    s.setTimer(*s.timerPicker);
    s.toggleTimerMenu(); // open again, as when its cancel control is used
    s.menuButtonActions(*tagged(1));
    EXPECT_TRUE(s.popoverTimerView->isHidden());
    EXPECT_FALSE(app.store().boolForKey(keys::timerInOperation));
    EXPECT_TRUE(s.timerActive->isHidden());
    EXPECT_TRUE(app.delegate().isStuffPlaying());
    EXPECT_TRUE(s.playButton->isSelected());
    app.advanceTo(700); // no countdown left to stop the storm
    EXPECT_TRUE(app.delegate().isStuffPlaying());
    app.press(); // and the next press stops it
    EXPECT_FALSE(s.playButton->isSelected());
    app.advanceTo(704);
    EXPECT_FALSE(app.delegate().isStuffPlaying());

    // With no timer at all, tag 1 still toggles the panel and asks the engine to cancel.
    s.menuButtonActions(*tagged(1));
    EXPECT_FALSE(s.popoverTimerView->isHidden());
    EXPECT_TRUE(s.timerActive->isHidden());
}

TEST(MainScreenPanelsTest, TheSliderShowsTheStoredVolumeFromTheStart)
{
    // A page opened before the panel ever was shows the volume the storm plays at, not the
    // layout's.
    MainScreen app([](platform::SettingsStore& store) {
        seenHint(store);
        store.setFloat(40, keys::rainVolume);
    });
    EXPECT_EQ(app.screen->rainVolumeSlider->value(), 40);
}

TEST(MainScreenPanelsTest, TheVolumePanelShowsAndWritesTheRainVolume)
{
    MainScreen app(seenHint);
    auto& s = *app.screen;
    app.pick(3);
    app.advanceTo(5); // past the fade-in
    // A 0 written now moves the slider (as any written volume does); the slider moved elsewhere
    // afterwards, opening the panel on the stored 0 leaves it where it is.
    app.store().setFloat(0, keys::rainVolume);
    EXPECT_EQ(s.rainVolumeSlider->value(), 0);
    s.rainVolumeSlider->setValue(12);
    s.toggleVolumeMenu();
    EXPECT_FALSE(s.volumeDropView->isHidden());
    EXPECT_EQ(s.rainVolumeSlider->value(), 12);
    s.toggleVolumeMenu();
    EXPECT_TRUE(s.volumeDropView->isHidden());

    app.store().setFloat(40, keys::rainVolume);
    s.toggleVolumeMenu();
    EXPECT_EQ(s.rainVolumeSlider->value(), 40);
    s.rainVolumeSlider->setValue(50, ChangeSource::User);
    EXPECT_FLOAT_EQ(app.store().floatForKey(keys::rainVolume), 50);
    EXPECT_FLOAT_EQ(app.delegate().player(PlayerSlot::rainPlayer3).volume(), 0.5f);
}

TEST(MainScreenPanelsTest, MixerLevelsAreCreatedOnceAndNeverOverwrittenByLoadsOrTheSegue)
{
    MainScreen app([](platform::SettingsStore& store) {
        seenHint(store);
        store.setFloat(0.3, keys::rp3);
    });
    auto& s = *app.screen;
    EXPECT_FLOAT_EQ(app.store().floatForKey(keys::rp3), 0.3f);
    for (auto key : { keys::rp1, keys::rp6, keys::ep1, keys::ep3, keys::slp, keys::rep, keys::sp })
        EXPECT_FLOAT_EQ(app.store().floatForKey(key), 1.0f) << key.name;

    app.pick(3); // playing, and mid-fade: the players' volumes are neither 0.3 nor 1
    app.advanceTo(1);
    s.saveALLvolumes();
    ASSERT_TRUE(s.performSegue("volume").ok());
    EXPECT_FLOAT_EQ(app.store().floatForKey(keys::rp3), 0.3f);
    EXPECT_FLOAT_EQ(app.store().floatForKey(keys::rp1), 1.0f);
}

TEST(MainScreenPanelsTest, TheMixerChangesWhatIsHeardAtOnceAndThunderCanBeSilenced)
{
    MainScreen app(seenHint);
    auto& s = *app.screen;
    app.pick(3);
    app.advanceTo(5);
    ASSERT_TRUE(s.performSegue("volume").ok());
    auto mixer = std::dynamic_pointer_cast<MixerViewController>(s.presentedViewController());
    ASSERT_TRUE(mixer);
    auto const& rows = mixer->rows();
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows.front().label, "Summer rain");
    EXPECT_EQ(rows.back().label, "Thunder");

    auto const heavy = std::find_if(rows.begin(), rows.end(), [](auto const& row) { return row.key == "rp3"; });
    ASSERT_NE(heavy, rows.end());
    heavy->slider->setValue(0.5, ChangeSource::User);
    EXPECT_FLOAT_EQ(app.store().floatForKey(keys::rp3), 0.5f);
    EXPECT_FLOAT_EQ(app.delegate().player(PlayerSlot::rainPlayer3).volume(), 0.9f * 0.5f);

    rows.back().slider->setValue(0, ChangeSource::User);
    app.delegate().engine().thunder().thunderPlayerMethod();
    EXPECT_EQ(app.delegate().player(PlayerSlot::thunderPlayer).volume(), 0.0f);
    rows.back().slider->setValue(0.5, ChangeSource::User);
    app.advanceTo(30); // that clap has ended
    app.delegate().engine().thunder().thunderPlayerMethod();
    EXPECT_GE(app.delegate().player(PlayerSlot::thunderPlayer).volume(), 0.1f);
    EXPECT_LE(app.delegate().player(PlayerSlot::thunderPlayer).volume(), 0.25f);

    mixer->resetLevels();
    EXPECT_FLOAT_EQ(app.store().floatForKey(keys::rp3), 1.0f);
    EXPECT_FLOAT_EQ(app.store().floatForKey(keys::thunderLevel), 1.0f);
    EXPECT_EQ(heavy->slider->value(), 1.0);
    EXPECT_FLOAT_EQ(app.delegate().player(PlayerSlot::rainPlayer3).volume(), 0.9f);

    mixer->close();
    app.advanceTo(31);
    EXPECT_EQ(s.presentedViewController(), nullptr);
}

TEST(MainScreenPanelsTest, TheMenuClosesItselfTenSecondsAfterEachOpening)
{
    MainScreen app(seenHint);
    auto& s = *app.screen;
    s.menuButtonAction(*s.menuButton);
    EXPECT_TRUE(s.menuButton->isSelected());
    app.advanceTo(0.5);
    for (auto* item : { &s.volumeButton, &s.waterButton, &s.timerButton, &s.starButton })
        EXPECT_FALSE((*item)->isHidden());
    EXPECT_TRUE(s.playButton->isHidden());
    app.advanceTo(10);
    EXPECT_FALSE(s.menuButton->isSelected());
    EXPECT_FALSE(s.playButton->isHidden());
    // The items shrink star first, 0.05 s apart; the play button pops back after 0.2 s.
    EXPECT_DOUBLE_EQ(scaleAt(*s.playButton, 10.1), 0.01);
    EXPECT_LT(scaleAt(*s.starButton, 10.1), 1.0);
    EXPECT_NEAR(scaleAt(*s.volumeButton, 10.1), 1.0, 1e-9);
    app.advanceTo(10.4);
    for (auto* item : { &s.volumeButton, &s.waterButton, &s.timerButton, &s.starButton })
        EXPECT_TRUE((*item)->isHidden());

    // Opened at 20, closed by hand at 22, opened again at 26: the first opening's close comes at 30.
    app.advanceTo(20);
    s.menuButtonAction(*s.menuButton);
    app.advanceTo(22);
    s.menuButtonAction(*s.menuButton);
    app.advanceTo(26);
    s.menuButtonAction(*s.menuButton);
    app.advanceTo(29.9);
    EXPECT_TRUE(s.menuButton->isSelected());
    app.advanceTo(30);
    EXPECT_FALSE(s.menuButton->isSelected());
}

TEST(MainScreenPanelsTest, EveryTagOpensWhatItNamesAndOtherTagsNothing)
{
    MainScreen app(seenHint);
    auto& s = *app.screen;
    struct Case {
        bool popup; // popupMenuAction: or menuButtonActions:
        int tag;
        std::shared_ptr<ui::View> ViewController::*backdrop; // null: none
    };
    for (auto const& c :
        { Case { false, 2, &ViewController::waterDropView }, Case { false, 3, &ViewController::popoverTimerView },
            Case { false, 4, &ViewController::volumeDropView }, Case { true, 4, &ViewController::popupBackgroundView },
            Case { true, 5, &ViewController::popupBackgroundView }, Case { true, 6, &ViewController::waterDropView },
            Case { true, 7, &ViewController::volumeDropView }, Case { false, 0, nullptr }, Case { false, 5, nullptr },
            Case { true, 8, nullptr }, Case { true, -1, nullptr } }) {
        SCOPED_TRACE(::testing::Message() << (c.popup ? "popup " : "menu ") << c.tag);
        auto const act = [&] { c.popup ? s.popupMenuAction(*tagged(c.tag)) : s.menuButtonActions(*tagged(c.tag)); };
        act();
        for (auto backdrop : { &ViewController::waterDropView, &ViewController::popoverTimerView,
                 &ViewController::volumeDropView, &ViewController::popupBackgroundView })
            EXPECT_EQ((s.*backdrop)->isHidden(), backdrop != c.backdrop);
        act();
        if (c.backdrop) {
            EXPECT_TRUE((s.*c.backdrop)->isHidden());
        }
    }
}

TEST(MainScreenPanelsTest, HelpShowsEachTopicAndAnUnknownTagOnlyToggles)
{
    MainScreen app(seenHint);
    auto& s = *app.screen;
    struct Case {
        int tag;
        char const* title;
    };
    for (auto const& c : { Case { 0, "Storm Type" }, Case { 1, "Storm cycle" }, Case { 2, "Thunder Intensity" },
             Case { 3, "Preset Moods" }, Case { 4, "Adjust Storm" } }) {
        s.showHelpView(*tagged(c.tag));
        EXPECT_FALSE(s.helpView->isHidden());
        EXPECT_EQ(s.helpViewText->text(), c.title);
        s.closeHelpView(*s.helpView);
        EXPECT_TRUE(s.helpView->isHidden());
    }
    EXPECT_EQ(s.helpViewDescription->text(),
        "On this page you can adjust various settings for the storms using sliders. These are remembered for the next "
        "time you start a storm.");
    for (int tag : { 7, -1 }) {
        s.showHelpView(*tagged(tag));
        EXPECT_FALSE(s.helpView->isHidden());
        EXPECT_EQ(s.helpViewText->text(), "Adjust Storm");
        s.showHelpView(*tagged(tag));
        EXPECT_TRUE(s.helpView->isHidden());
    }
}

TEST(MainScreenPanelsTest, PagesAndShareReachThePageWithTheConfiguredAddressesOnly)
{
    MainScreen app([](platform::SettingsStore& store) {
        seenHint(store);
        store.setString("https://maker.example.net/apps", keys::makerPageAddress);
        store.setString("javascript:alert(1)", keys::storePageAddress);
    });
    auto& s = *app.screen;
    auto& application = ui::Application::shared();
    application.setConnectedPages(1);
    EXPECT_FALSE(s.ticketsButton->isEnabled()); // no access value configured

    for (int tag : { 0, 1, 2, 3 })
        s.popupMenuAction(*tagged(tag));
    auto actions = application.takePageActions();
    ASSERT_EQ(actions.size(), 2u); // the store address is refused, tickets have no access value
    EXPECT_EQ(actions[0].kind, ui::PageAction::Kind::OpenUrl);
    EXPECT_EQ(actions[0].url, "https://maker.example.net/apps");
    EXPECT_EQ(actions[1].kind, ui::PageAction::Kind::Share);
    EXPECT_EQ(actions[1].text, "You should check out Nimbrel, amazing realaxing rain iPhone App");
    EXPECT_EQ(actions[1].url, settings::defaults::appPageAddress);
    EXPECT_EQ(actions[1].image, ""); // the test resources have no share image

    app.store().setString("https://help.example.com/", keys::ticketsHost);
    app.store().setString("0420", keys::ticketsAccessValue);
    s.popupMenuAction(*tagged(1));
    actions = application.takePageActions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].url, "https://help.example.com/tickets/?key=0420&version=1.00&app=Nimbrel");
}

}
}
