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

// A sender carrying the tag a control of the layout would send.
std::shared_ptr<ui::View> tagged(int tag)
{
    auto sender = std::make_shared<ui::View>();
    sender->setTag(tag);
    return sender;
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
        MainScreen app(returningUser);
        app.advanceTo(0.7); // a wall time between two seconds: both are truncated
        pickIn(app, c.picked);
        EXPECT_EQ(app.store().boolForKey(keys::timerInOperation), c.recorded);
        EXPECT_EQ(app.store().integerForKey(keys::sleepTiming), c.seconds);
        EXPECT_EQ(app.views().timerActive->isHidden(), !c.recorded);
    }

    // A pick that records nothing leaves an earlier one as it was.
    MainScreen app(returningUser);
    pickIn(app, 600);
    pickIn(app, 0);
    EXPECT_TRUE(app.store().boolForKey(keys::timerInOperation));
    EXPECT_EQ(app.store().integerForKey(keys::sleepTiming), 600);
}

TEST(MainScreenPanelsTest, SetArmsTheTimerForThePickedTimeCountedFromThePress)
{
    MainScreen app(returningUser);
    auto const s = app.views();
    app.press();
    app.screen->sleepTimer().toggleTimerMenu();
    EXPECT_FALSE(s.popoverTimerView->isHidden());
    EXPECT_EQ(s.timerStopTimeLabel->text(), "No sleep timer running");
    double const target = wallNow(app) + 1800;
    pickIn(app, 1800); // Picked: flag and span stored, icon shows, nothing counts down
    EXPECT_FALSE(s.timerActive->isHidden());
    EXPECT_FALSE(counting(app));

    app.advanceTo(100); // the user dawdles before pressing Set
    app.screen->sleepTimer().setTimer();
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
    MainScreen app(returningUser);
    auto const s = app.views();
    app.screen->sleepTimer().toggleTimerMenu(); // the picker shows the present minute
    app.advanceTo(90);
    app.screen->sleepTimer().setTimer(); // never moved: a day-long timer would surprise anyone
    EXPECT_FALSE(app.store().boolForKey(keys::timerInOperation));
    EXPECT_FALSE(counting(app));

    app.screen->sleepTimer().toggleTimerMenu();
    pickIn(app, 600);
    app.screen->sleepTimer().toggleTimerMenu(); // closed without Set: still Picked, the icon pulsing
    EXPECT_TRUE(s.popoverTimerView->isHidden());
    EXPECT_TRUE(app.store().boolForKey(keys::timerInOperation));
    EXPECT_FALSE(s.timerActive->isHidden());
    app.advanceTo(120);
    app.screen->sleepTimer().toggleTimerMenu(); // the pick is still shown, and Set counts from now
    app.screen->sleepTimer().setTimer();
    EXPECT_EQ(app.store().integerForKey(keys::sleepTiming), 570);
}

TEST(MainScreenPanelsTest, ATimerStillDueAfterARestartIsShownByThePanelAndTheIcon)
{
    double const due = MainScreen::wallStart + 2400;
    MainScreen app([due](platform::SettingsStore& store) {
        returningUser(store);
        store.setBool(true, keys::timerInOperation);
        store.setInteger(3000, keys::sleepTiming);
        store.setFloat(due, keys::sleepTimerDueAt);
    });
    auto const s = app.views();
    EXPECT_FALSE(s.timerActive->isHidden());
    EXPECT_EQ(s.timerActive->accessibilityLabel(), "Sleep timer: the storm stops at " + localClock(due));
    app.screen->sleepTimer().toggleTimerMenu();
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
        MainViews const s(app.screen->view());
        app.screen->sleepTimer().toggleTimerMenu();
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
    MainScreen app(returningUser);
    auto const s = app.views();
    app.press();
    app.screen->sleepTimer().toggleTimerMenu();
    pickIn(app, 600);
    app.screen->sleepTimer().setTimer();
    app.screen->sleepTimer().toggleTimerMenu(); // open again, as when its cancel control is used
    app.screen->menus().menuButtonActions(*tagged(1));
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
    app.screen->menus().menuButtonActions(*tagged(1));
    EXPECT_FALSE(s.popoverTimerView->isHidden());
    EXPECT_TRUE(s.timerActive->isHidden());
}

TEST(MainScreenPanelsTest, TheSliderShowsTheStoredVolumeFromTheStart)
{
    // A page opened before the panel ever was shows the volume the storm plays at, not the
    // layout's.
    MainScreen app([](platform::SettingsStore& store) {
        returningUser(store);
        store.setFloat(40, keys::rainVolume);
    });
    EXPECT_EQ(app.views().rainVolumeSlider->value(), 40);
}

TEST(MainScreenPanelsTest, TheVolumePanelShowsAndWritesTheRainVolume)
{
    MainScreen app(returningUser);
    auto const s = app.views();
    app.pick(3);
    app.advanceTo(5); // past the fade-in
    // A 0 written now moves the slider (as any written volume does); the slider moved elsewhere
    // afterwards, opening the panel on the stored 0 leaves it where it is.
    app.store().setFloat(0, keys::rainVolume);
    EXPECT_EQ(s.rainVolumeSlider->value(), 0);
    s.rainVolumeSlider->setValue(12);
    app.screen->volume().toggleVolumeMenu();
    EXPECT_FALSE(s.volumeDropView->isHidden());
    EXPECT_EQ(s.rainVolumeSlider->value(), 12);
    app.screen->volume().toggleVolumeMenu();
    EXPECT_TRUE(s.volumeDropView->isHidden());

    app.store().setFloat(40, keys::rainVolume);
    app.screen->volume().toggleVolumeMenu();
    EXPECT_EQ(s.rainVolumeSlider->value(), 40);
    s.rainVolumeSlider->setValue(50, ChangeSource::User);
    EXPECT_FLOAT_EQ(app.store().floatForKey(keys::rainVolume), 50);
    EXPECT_FLOAT_EQ(app.delegate().player(PlayerSlot::rainPlayer3).volume(), 0.5f);
}

TEST(MainScreenPanelsTest, MixerLevelsAreCreatedOnceAndNeverOverwrittenByLoadsOrTheSegue)
{
    MainScreen app([](platform::SettingsStore& store) {
        returningUser(store);
        store.setFloat(0.3, keys::rp3);
    });
    auto const s = app.views();
    EXPECT_FLOAT_EQ(app.store().floatForKey(keys::rp3), 0.3f);
    for (auto key : { keys::rp1, keys::rp6, keys::ep1, keys::ep3, keys::slp, keys::rep, keys::sp })
        EXPECT_FLOAT_EQ(app.store().floatForKey(key), 1.0f) << key.name;

    app.pick(3); // playing, and mid-fade: the players' volumes are neither 0.3 nor 1
    app.advanceTo(1);
    app.screen->volume().saveALLvolumes();
    ASSERT_TRUE(app.screen->performSegue("volume").ok());
    EXPECT_FLOAT_EQ(app.store().floatForKey(keys::rp3), 0.3f);
    EXPECT_FLOAT_EQ(app.store().floatForKey(keys::rp1), 1.0f);
}

TEST(MainScreenPanelsTest, TheMixerChangesWhatIsHeardAtOnceAndThunderCanBeSilenced)
{
    MainScreen app(returningUser);
    auto const s = app.views();
    app.pick(3);
    app.advanceTo(5);
    ASSERT_TRUE(app.screen->performSegue("volume").ok());
    auto mixer = std::dynamic_pointer_cast<MixerViewController>(app.screen->presentedViewController());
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
    EXPECT_EQ(app.screen->presentedViewController(), nullptr);
}

TEST(MainScreenPanelsTest, TheMenuClosesItselfTenSecondsAfterEachOpening)
{
    MainScreen app(returningUser);
    auto const s = app.views();
    s.menuButton->sendActions(ControlEvent::TouchUpInside);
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
    s.menuButton->sendActions(ControlEvent::TouchUpInside);
    app.advanceTo(22);
    s.menuButton->sendActions(ControlEvent::TouchUpInside);
    app.advanceTo(26);
    s.menuButton->sendActions(ControlEvent::TouchUpInside);
    app.advanceTo(29.9);
    EXPECT_TRUE(s.menuButton->isSelected());
    app.advanceTo(30);
    EXPECT_FALSE(s.menuButton->isSelected());
}

TEST(MainScreenPanelsTest, EveryTagOpensWhatItNamesAndOtherTagsNothing)
{
    MainScreen app(returningUser);
    auto const s = app.views();
    auto& menus = app.screen->menus();
    struct Case {
        bool popup; // popupMenuAction: or menuButtonActions:
        int tag;
        char const* backdrop; // null: none
    };
    auto const backdrops = { "waterDropView", "popoverTimerView", "volumeDropView", "popupBackgroundView" };
    for (auto const& c : { Case { false, 2, "waterDropView" }, Case { false, 3, "popoverTimerView" },
             Case { false, 4, "volumeDropView" }, Case { true, 4, "popupBackgroundView" },
             Case { true, 5, "popupBackgroundView" }, Case { true, 6, "waterDropView" },
             Case { true, 7, "volumeDropView" }, Case { false, 0, nullptr }, Case { false, 5, nullptr },
             Case { true, 8, nullptr }, Case { true, -1, nullptr } }) {
        SCOPED_TRACE(::testing::Message() << (c.popup ? "popup " : "menu ") << c.tag);
        auto const act
            = [&] { c.popup ? menus.popupMenuAction(*tagged(c.tag)) : menus.menuButtonActions(*tagged(c.tag)); };
        act();
        for (std::string_view backdrop : backdrops)
            EXPECT_EQ(s.find<ui::View>(backdrop)->isHidden(), !c.backdrop || backdrop != c.backdrop) << backdrop;
        act();
        if (c.backdrop) {
            EXPECT_TRUE(s.find<ui::View>(c.backdrop)->isHidden());
        }
    }
}

TEST(MainScreenPanelsTest, HelpShowsEachTopicAndAnUnknownTagOnlyToggles)
{
    MainScreen app(returningUser);
    auto const s = app.views();
    struct Case {
        int tag;
        char const* title;
    };
    for (auto const& c : { Case { 0, "Storm Type" }, Case { 1, "Storm cycle" }, Case { 2, "Thunder Intensity" },
             Case { 3, "Preset Moods" }, Case { 4, "Adjust Storm" } }) {
        app.screen->menus().showHelpView(*tagged(c.tag));
        EXPECT_FALSE(s.helpView->isHidden());
        EXPECT_EQ(s.helpViewText->text(), c.title);
        app.screen->menus().closeHelpView();
        EXPECT_TRUE(s.helpView->isHidden());
    }
    EXPECT_EQ(s.helpViewDescription->text(),
        "On this page you can adjust various settings for the storms using sliders. These are remembered for the next "
        "time you start a storm.");
    for (int tag : { 7, -1 }) {
        app.screen->menus().showHelpView(*tagged(tag));
        EXPECT_FALSE(s.helpView->isHidden());
        EXPECT_EQ(s.helpViewText->text(), "Adjust Storm");
        app.screen->menus().showHelpView(*tagged(tag));
        EXPECT_TRUE(s.helpView->isHidden());
    }
}

TEST(MainScreenPanelsTest, PagesAndShareReachThePageWithTheConfiguredAddressesOnly)
{
    MainScreen app([](platform::SettingsStore& store) {
        returningUser(store);
        store.setString("https://maker.example.net/apps", keys::makerPageAddress);
        store.setString("javascript:alert(1)", keys::storePageAddress);
    });
    auto const s = app.views();
    auto& application = app.application();
    application.setConnectedPages(1);
    EXPECT_FALSE(s.ticketsButton->isEnabled()); // no access value configured

    for (int tag : { 0, 1, 2, 3 })
        app.screen->menus().popupMenuAction(*tagged(tag));
    auto actions = application.takePageActions();
    ASSERT_EQ(actions.size(), 2u); // the store address is refused, tickets have no access value
    EXPECT_EQ(actions[0].kind, ui::PageAction::Kind::OpenUrl);
    EXPECT_EQ(actions[0].url, "https://maker.example.net/apps");
    EXPECT_EQ(actions[1].kind, ui::PageAction::Kind::Share);
    EXPECT_EQ(actions[1].text, "You should check out Nimbrel, amazing relaxing rain app");
    EXPECT_EQ(actions[1].url, settings::defaults::appPageAddress);
    EXPECT_EQ(actions[1].image, ""); // the test resources have no share image

    app.store().setString("https://help.example.com/", keys::ticketsHost);
    app.store().setString("0420", keys::ticketsAccessValue);
    app.screen->menus().popupMenuAction(*tagged(1));
    actions = application.takePageActions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].url, "https://help.example.com/tickets/?key=0420&version=1.00&app=Nimbrel");
}

}
}
