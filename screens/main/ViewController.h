#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ObserverList.h"
#include "engine/StormEngine.h"
#include "engine/ThunderScheduler.h"
#include "platform/store/SettingsStore.h"
#include "settings/CustomStormSelectors.h"
#include "settings/SettingsKeys.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace nimbrel::ui {
class ActivityIndicator;
class Button;
class DatePicker;
class ImageView;
class Label;
class ParticleView;
class SegmentedControl;
class Slider;
class View;
class VolumeView;
class WebView;
}

namespace nimbrel {

class AppDelegate;

// The main screen: the storm selector and the custom storm's settings, the play button with its
// lock, the weather icon with the storm's caption and tint, the lightning flash, the timer-active
// icon, and the pop-overs the menu opens. Its layout is resources/layouts/main.json; its
// operations are split by concern over the files beside this one:
//
//   MainScreenSetup.cpp     set-up and state restore, the timer-active icon, leaving
//   StormSelector.cpp       storm selector, custom settings and apply
//   PlayControl.cpp         play/stop and the three-second lock
//   WeatherIcon.cpp         weather icon, caption, tint; the lightning flash
//   PopoverAnimations.cpp   the pop-in and shrink-away of everything that comes and goes
//   SleepTimerPanel.cpp     the sleep-timer panel: picked time, set, the stop time shown
//   VolumePanel.cpp         the rain volume panel, mixer levels, the hand-off to the mixer
//   Menus.cpp               the main menu, the pop-up menu's pages and share, help topics
//   SegueDestinations.cpp   the screens the main screen's segues present
//   SecondaryScreens.cpp    the first-run welcome and the desktop showcase it presents
//
// The storm kind, the custom settings and the sleep-timer flag live in the settings store and in
// the controls; the screen keeps no other copy. It reaches the engine through the application's
// shared delegate. Main thread only.
class ViewController final : public ui::ViewController {
public:
    static constexpr std::string_view layoutName = "main";

    ViewController();
    ~ViewController() override;

    void bind(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // --- Set-up and state restore ---
    void checkTimerActiveAndStartIcon();
    void observeValueForKeyPath(std::string_view keyPath, platform::SettingsStore const* object);

    // --- Storm selector and custom settings ---
    void stormSliderChange();
    void stormDistanceChanged();
    void stormDurationChanged();
    void thunderIntensityChanged();
    void presetMoodChanged();
    void applyAction(ui::View& sender);
    // A storm kind stored from outside the screen: the selector, icon and custom controls follow.
    void storedStormKindChanged();

    // --- Play control ---
    void playButtonAction(ui::View& sender);
    void disabledButtonPlayButton();

    // --- Weather icon and lightning ---
    void changeWeatherIcon(int stormKind);
    void recordButtonEvent(int number, std::string const& title);
    void flashThunderLevel();

    // --- Sleep-timer panel ---
    void timerChanged();
    void setTimer(ui::View& sender);
    void toggleTimerMenu();
    // The panel's line saying when the storm stops (or that no timer is set).
    void showTimerStopTime();

    // --- Volume panel and mixer levels ---
    void toggleVolumeMenu();
    void rainVolumeSliderAction(ui::View& sender);
    // "rainVolume" written by anyone (the slider, the desktop's media controls): the slider shows it.
    void storedRainVolumeChanged();
    void saveALLvolumes();
    void prepareForSegue(ui::Segue& segue, ui::View* sender) override;

    // --- Menus and help ---
    // The menu button's action ("menuButton:"; the outlet holds the plain name).
    void menuButtonAction(ui::View& sender);
    void hideMenu();
    void menuButtonActions(ui::View& sender);
    void popupMenuAction(ui::View& sender);
    void toggleAboutMenu();
    void toggleHelpViewMenu();
    void toggleWaterDropViewMenu();
    void showHelpView(ui::View& sender);
    void closeHelpView(ui::View& sender);

    // --- Pop-over animations ---
    void popImage(std::shared_ptr<ui::View> view, bool dontHide, double closeDelay, double animationDelay);
    void closeView(std::shared_ptr<ui::View> view, bool dontHide, double closeDelay);
    // Opens the pop-over (backdrop at once, panel springs in) or closes it (panel shrinks away,
    // backdrop hidden at once).
    void togglePopover(std::shared_ptr<ui::View> const& backdrop, std::shared_ptr<ui::View> const& panel);

    // --- Secondary screens ---
    // Set-up step 20: the welcome screen, on the very first start only.
    void presentWelcomeOnFirstRun();
    void isDesktopAction(ui::View& sender);

    // Outlets, as the layout names them.
    std::shared_ptr<ui::Slider> rainVolumeSlider;
    std::shared_ptr<ui::View> lightningView;
    std::shared_ptr<ui::View> soundchangeView;
    std::shared_ptr<ui::Label> customButtonLabel;
    std::shared_ptr<ui::View> customStormReseting;
    std::shared_ptr<ui::Button> customButton;
    std::shared_ptr<ui::Button> applyButton;
    std::shared_ptr<ui::SegmentedControl> stormSlider;
    std::shared_ptr<ui::Label> startHelpText;
    std::shared_ptr<ui::Button> menuButton;
    std::shared_ptr<ui::Button> timerButton;
    std::shared_ptr<ui::Button> waterButton;
    std::shared_ptr<ui::Button> volumeButton;
    std::shared_ptr<ui::Button> starButton;
    std::shared_ptr<ui::SegmentedControl> stormDistanceSlider;
    std::shared_ptr<ui::SegmentedControl> stormDurationSlider;
    std::shared_ptr<ui::SegmentedControl> thunderIntensitySlider;
    std::shared_ptr<ui::SegmentedControl> presetMoodslider;
    std::shared_ptr<ui::View> popupBackgroundView;
    std::shared_ptr<ui::View> popover;
    std::shared_ptr<ui::View> popoverTimerView;
    std::shared_ptr<ui::View> popoverTimer;
    std::shared_ptr<ui::Label> currentStormLabel;
    std::shared_ptr<ui::DatePicker> timerPicker;
    std::shared_ptr<ui::View> helpView;
    std::shared_ptr<ui::View> helpViewInternal;
    std::shared_ptr<ui::Label> helpViewText;
    std::shared_ptr<ui::Label> helpViewDescription;
    std::shared_ptr<ui::ParticleView> effectView;
    std::shared_ptr<ui::View> effectinView;
    std::shared_ptr<ui::WebView> weatherIconWebView;
    std::shared_ptr<ui::View> waterDropView;
    std::shared_ptr<ui::View> waterDropViewPopover;
    std::shared_ptr<ui::ImageView> timerActive;
    std::shared_ptr<ui::View> volumeDropView;
    std::shared_ptr<ui::VolumeView> mainVolumeView;
    std::shared_ptr<ui::Button> playButton;
    std::shared_ptr<ui::Button> isDesktopButton;
    std::shared_ptr<ui::View> volumeDropViewPopover;
    // The sleep-timer panel's stop time, and the about panel's tickets entry (disabled while no
    // access value is configured).
    std::shared_ptr<ui::Label> timerStopTimeLabel;
    std::shared_ptr<ui::Button> ticketsButton;
    // The custom storm's panel, which customButton opens and closes.
    std::shared_ptr<ui::View> customPanelView;
    std::shared_ptr<ui::View> customPanel;

private:
    AppDelegate& engine() const;
    // The item value of a selector as a number (storm kind 1-5, custom setting 1-4).
    static int itemNumber(ui::SegmentedControl const& selector);
    void customSettingChanged(ui::SegmentedControl& selector, settings::CustomSelector which);
    void showCustomControls(bool custom);
    // The falling-particle effect of the device family the pages report (a phone until one does).
    void installEffect();
    // The picker's instant as a span from now, a day added to a time already past; stores it and
    // the flag when at least a second ahead.
    void recordPickedDuration();
    void shareApplication();
    void closeMenuItems();
    // Stores the mixer levels for players that have none yet (every set level stays).
    void storeMissingMixerLevels();
    static void registerSegueDestinations();

    std::shared_ptr<ui::ActivityIndicator> m_activityIndicatorView;
    // The timer picker shows a time the user chose (or the armed timer's), not the present one.
    bool m_timerPicked { false };
    // The menu's cancel clears the timer flag with the storm still playing: the play button stays.
    bool m_cancellingTimer { false };
    platform::Subscription m_timerObservation;
    platform::Subscription m_stormKindObservation;
    platform::Subscription m_rainVolumeObservation;
    platform::Subscription m_clapObservation;
    platform::Subscription m_playbackObservation;
    platform::Subscription m_idiomObservation;
};

}
