/*
 * Gives the main-screen tests an app whose clock and settings they control, along with the views
 * they check. A test builds MainScreen, optionally handing it a function that fills the settings
 * store first, then acts through pick, press or pickIn and reads the outcome from MainViews, the
 * store or the engine. The same clock drives playback, animation and the sleep timer, so moving it
 * forward is what makes time-based effects happen. The free functions turn clock time into wall
 * time for the picker and read a view's scale at a chosen moment.
 */
#pragma once

#include <functional>

#include "app/AppDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/WebView.h"
#include "screens/ScreenApp.h"
#include "screens/main/CustomStormPanel.h"
#include "screens/main/Menus.h"
#include "screens/main/SleepTimerPanel.h"
#include "screens/main/VolumePanel.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {

// The main screen's views the tests look at, found by the names its layout gives them (as a page
// finds them): the screen's parts keep their outlets to themselves.
struct MainViews {
    explicit MainViews(std::shared_ptr<ui::View> screenView)
        : root(std::move(screenView))
    {
    }
    // Tests can also call this for a name that has no member below, as long as they ask for the
    // type they need.
    template <typename T> std::shared_ptr<T> find(std::string_view name) const { return namedView<T>(root, name); }

    // Has to stay above the views: members are initialised in the order they are declared, and the
    // find calls below read root. Moved to the end, it would still be unconstructed when they run.
    std::shared_ptr<ui::View> root;
    std::shared_ptr<ui::SegmentedControl> stormSlider = find<ui::SegmentedControl>("stormSlider");
    std::shared_ptr<ui::SegmentedControl> stormDistanceSlider = find<ui::SegmentedControl>("stormDistanceSlider");
    std::shared_ptr<ui::SegmentedControl> stormDurationSlider = find<ui::SegmentedControl>("stormDurationSlider");
    std::shared_ptr<ui::SegmentedControl> thunderIntensitySlider = find<ui::SegmentedControl>("thunderIntensitySlider");
    std::shared_ptr<ui::SegmentedControl> presetMoodslider = find<ui::SegmentedControl>("presetMoodslider");
    std::shared_ptr<ui::Label> currentStormLabel = find<ui::Label>("currentStormLabel");
    std::shared_ptr<ui::WebView> weatherIconWebView = find<ui::WebView>("weatherIconWebView");
    std::shared_ptr<ui::View> effectinView = find<ui::View>("effectinView");
    std::shared_ptr<ui::View> lightningView = find<ui::View>("lightningView");
    std::shared_ptr<ui::Button> customButton = find<ui::Button>("customButton");
    std::shared_ptr<ui::Label> customButtonLabel = find<ui::Label>("customButtonLabel");
    std::shared_ptr<ui::View> customPanelView = find<ui::View>("customPanelView");
    std::shared_ptr<ui::View> customPanel = find<ui::View>("customPanel");
    std::shared_ptr<ui::Button> applyButton = find<ui::Button>("applyButton");
    std::shared_ptr<ui::Button> playButton = find<ui::Button>("playButton");
    std::shared_ptr<ui::View> soundchangeView = find<ui::View>("soundchangeView");
    std::shared_ptr<ui::Label> startHelpText = find<ui::Label>("startHelpText");
    std::shared_ptr<ui::ImageView> timerActive = find<ui::ImageView>("timerActive");
    std::shared_ptr<ui::View> popoverTimerView = find<ui::View>("popoverTimerView");
    std::shared_ptr<ui::DatePicker> timerPicker = find<ui::DatePicker>("timerPicker");
    std::shared_ptr<ui::Label> timerStopTimeLabel = find<ui::Label>("timerStopTimeLabel");
    std::shared_ptr<ui::SegmentedControl> sleepFadeSelector = find<ui::SegmentedControl>("sleepFadeSelector");
    std::shared_ptr<ui::SegmentedControl> sleepThenSelector = find<ui::SegmentedControl>("sleepThenSelector");
    std::shared_ptr<ui::View> volumeDropView = find<ui::View>("volumeDropView");
    std::shared_ptr<ui::Slider> rainVolumeSlider = find<ui::Slider>("rainVolumeSlider");
    std::shared_ptr<ui::Button> menuButton = find<ui::Button>("menuButton");
    std::shared_ptr<ui::Button> volumeButton = find<ui::Button>("volumeButton");
    std::shared_ptr<ui::Button> waterButton = find<ui::Button>("waterButton");
    std::shared_ptr<ui::Button> timerButton = find<ui::Button>("timerButton");
    std::shared_ptr<ui::Button> starButton = find<ui::Button>("starButton");
    std::shared_ptr<ui::Button> ticketsButton = find<ui::Button>("ticketsButton");
    std::shared_ptr<ui::View> helpView = find<ui::View>("helpView");
    std::shared_ptr<ui::Label> helpViewText = find<ui::Label>("helpViewText");
    std::shared_ptr<ui::Label> helpViewDescription = find<ui::Label>("helpViewDescription");
    std::shared_ptr<ui::Button> isDesktopButton = find<ui::Button>("isDesktopButton");
};

// The app on the manual clock with the main screen as its root (no welcome video: a first start
// shows the welcome screen's still); `stored` runs on the settings store before the screen loads.
class MainScreen : public ScreenApp {
public:
    // With no function given, the store is left as a first start finds it.
    explicit MainScreen(std::function<void(platform::SettingsStore&)> stored = {})
        : ScreenApp({ .withVideo = false, .stored = std::move(stored) })
    {
    }

    AppDelegate& delegate() { return runtime->delegate(); }
    // Looks up the whole set of views again on each call, so a test that reads several keeps the
    // result in a local.
    MainViews views() const { return MainViews(screen->view()); }
    // Kinds count from 1 and selector items from 0, so pick(3) selects item 2. Marking the source
    // as User makes it count as the user's own choice.
    void pick(int kind) { views().stormSlider->setSelectedIndex(kind - 1, ui::ChangeSource::User); }
    // Goes through the button's touch event, so the test also covers the wiring between the button
    // and its action.
    void press() { views().playButton->sendActions(ui::ControlEvent::TouchUpInside); }
};

// A returning user: the start hint and the welcome screen have been seen.
inline void returningUser(platform::SettingsStore& store)
{
    // In these calls the value comes first and the key second. A true secondRun keeps the start
    // hint hidden.
    store.setBool(true, settings::keys::secondRun);
    // True means the first run is over, which keeps the welcome screen from covering the main one.
    store.setBool(true, settings::keys::firstRun);
}

// The wall time the sleep timer reads now.
inline double wallNow(MainScreen& app)
{
    // In seconds: with the clock advanced to 100, this is wallStart + 100.
    return MainScreen::wallStart + app.clock.now();
}

// The user turns the timer picker to `secondsFromNow`.
inline void pickIn(MainScreen& app, double secondsFromNow)
{
    // The offset counts from the clock at the moment of the call: 600 picked at clock 90 means
    // wallStart + 690. A negative offset picks a time already past.
    app.views().timerPicker->setDate(wallNow(app) + secondsFromNow, ui::ChangeSource::User);
}

// Takes clock time, not wall time, and leaves the clock where it is, so a test can ask for the
// scale at 15.39 while the clock still stands at 0.
inline double scaleAt(ui::View const& view, double time)
{
    // Reads the animated transform, not the view's final one. Only the horizontal scale is looked
    // at.
    return view.presentationAt(time).transform.scaleX;
}

}
