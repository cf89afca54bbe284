// The main screen's set-up and state restore, the timer-active icon and its flag observer.

#include "app/AppDelegate.h"
#include "effects/ParticleEffectView.h"
#include "platform/log/Log.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/ParticleView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/VolumeView.h"
#include "platform/ui/WebView.h"
#include "screens/main/ViewController.h"
#include "settings/PageAddresses.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

using ui::ActivityIndicator;
using ui::ActivityIndicatorStyle;
using ui::Application;
using ui::ChangeSource;
using ui::Color;
using ui::ControlEvent;
using ui::Font;
using ui::Idiom;
using ui::LayerAnimation;
using ui::LayerKeyPath;
using ui::LayoutBindings;
using ui::ParticleView;
using ui::Rect;
using ui::SegmentedControl;
using ui::View;
using ui::VolumeView;
namespace keys = settings::keys;

namespace {

constexpr double hintCloseDelay = 15.0;
constexpr double hintAppearDelay = 0.2;
constexpr double iconPulseSeconds = 5.0;

// A stored selector value the screen can show: 1..count; anything else is treated as absent
// (the first item stays selected) and nothing is written back.
std::optional<int> storedItem(std::int64_t value, int count)
{
    if (value < 1 || value > count)
        return std::nullopt;
    return static_cast<int>(value);
}

}

ViewController::ViewController()
    : ui::ViewController(std::string(layoutName))
{
}

ViewController::~ViewController() = default;

AppDelegate& ViewController::engine() const
{
    return *Application::shared().delegateAs<AppDelegate>();
}

void ViewController::bind(LayoutBindings& bindings)
{
    bindings.outlet("rainVolumeSlider", rainVolumeSlider);
    bindings.outlet("lightningView", lightningView);
    bindings.outlet("soundchangeView", soundchangeView);
    bindings.outlet("customButtonLabel", customButtonLabel);
    bindings.outlet("customStormReseting", customStormReseting);
    bindings.outlet("customButton", customButton);
    bindings.outlet("applyButton", applyButton);
    bindings.outlet("stormSlider", stormSlider);
    bindings.outlet("startHelpText", startHelpText);
    bindings.outlet("menuButton", menuButton);
    bindings.outlet("timerButton", timerButton);
    bindings.outlet("waterButton", waterButton);
    bindings.outlet("volumeButton", volumeButton);
    bindings.outlet("starButton", starButton);
    bindings.outlet("stormDistanceSlider", stormDistanceSlider);
    bindings.outlet("stormDurationSlider", stormDurationSlider);
    bindings.outlet("thunderIntensitySlider", thunderIntensitySlider);
    bindings.outlet("presetMoodslider", presetMoodslider);
    bindings.outlet("popupBackgroundView", popupBackgroundView);
    bindings.outlet("popover", popover);
    bindings.outlet("popoverTimerView", popoverTimerView);
    bindings.outlet("popoverTimer", popoverTimer);
    bindings.outlet("currentStormLabel", currentStormLabel);
    bindings.outlet("timerPicker", timerPicker);
    bindings.outlet("helpView", helpView);
    bindings.outlet("helpViewInternal", helpViewInternal);
    bindings.outlet("helpViewText", helpViewText);
    bindings.outlet("helpViewDescription", helpViewDescription);
    bindings.outlet("effectinView", effectinView);
    bindings.outlet("weatherIconWebView", weatherIconWebView);
    bindings.outlet("waterDropView", waterDropView);
    bindings.outlet("waterDropViewPopover", waterDropViewPopover);
    bindings.outlet("timerActive", timerActive);
    bindings.outlet("volumeDropView", volumeDropView);
    bindings.outlet("mainVolumeView", mainVolumeView);
    bindings.outlet("playButton", playButton);
    bindings.outlet("isDesktopButton", isDesktopButton);
    bindings.outlet("volumeDropViewPopover", volumeDropViewPopover);
    bindings.outlet("customPanelView", customPanelView);
    bindings.outlet("customPanel", customPanel);
    bindings.outlet("timerStopTimeLabel", timerStopTimeLabel);
    bindings.outlet("ticketsButton", ticketsButton);

    bindings.action("playButtonAction:", [this](View& sender) { playButtonAction(sender); });
    bindings.action("applyAction:", [this](View& sender) { applyAction(sender); });
    bindings.action("toggleCustomPanel", [this] { togglePopover(customPanelView, customPanel); });
    bindings.action("isDesktopAction:", [this](View& sender) { isDesktopAction(sender); });

    bindings.action("setTimer:", [this](View& sender) { setTimer(sender); });
    bindings.action("toggleTimerMenu", [this] { toggleTimerMenu(); });
    bindings.action("rainVolumeSliderAction:", [this](View& sender) { rainVolumeSliderAction(sender); });
    bindings.action("toggleVolumeMenu", [this] { toggleVolumeMenu(); });
    bindings.action("menuButton:", [this](View& sender) { menuButtonAction(sender); });
    bindings.action("menuButtonActions:", [this](View& sender) { menuButtonActions(sender); });
    bindings.action("popupMenuAction:", [this](View& sender) { popupMenuAction(sender); });
    bindings.action("toggleAboutMenu", [this] { toggleAboutMenu(); });
    bindings.action("toggleWaterDropViewMenu", [this] { toggleWaterDropViewMenu(); });
    bindings.action("showHelpView:", [this](View& sender) { showHelpView(sender); });
    bindings.action("closeHelpView:", [this](View& sender) { closeHelpView(sender); });

    // The screens this one's segues present must be known before its layout loads.
    registerSegueDestinations();
}

void ViewController::installEffect()
{
    bool const tablet = Application::shared().idiom() == Idiom::Tablet;
    std::string_view const effectFile = tablet ? "falling boxes ipad.ped" : "falling boxes.ped";
    if (effectView && effectView->name() == effectFile)
        return;
    if (effectView)
        effectView->removeFromSuperview();
    // Above the container's first subview (its backdrop), below everything else.
    effectView = effects::loadParticleEffectView(effectFile);
    effectinView->insertSubview(effectView, std::min<std::size_t>(1, effectinView->subviews().size()));
}

void ViewController::viewDidLoad()
{
    auto& store = engine().store();

    // 2-3. Item values and labels; setting the values selects each selector's first item.
    stormSlider->setItemValues({ "1", "2", "3", "4", "5" });
    for (auto* selector : { &stormDurationSlider, &stormDistanceSlider, &thunderIntensitySlider, &presetMoodslider })
        (*selector)->setItemValues({ "1", "2", "3", "4" });
    stormSlider->setItemLabels({ "Summer", "Spring", "Heavy", "Rolling", "Custom" });
    stormDistanceSlider->setItemLabels({ "Default", "Drizzle", "Heavy", "Random" });
    stormDurationSlider->setItemLabels({ "Infinte", "5 mins", "10 mins", "15 mins" });
    thunderIntensitySlider->setItemLabels({ "Rarely", "Some", "Heavy", "Random" });
    presetMoodslider->setItemLabels({ "None", "Sleep", "Relax", "Study" });

    // 4. The falling-particle effect. The device family is known once a page reports its window,
    // which may come after the set-up, so the effect follows it.
    installEffect();
    m_idiomObservation = Application::shared().observeIdiom([this] { installEffect(); });

    // 5. Fonts.
    for (auto* selector : { &stormDurationSlider, &stormDistanceSlider, &thunderIntensitySlider, &presetMoodslider })
        (*selector)->setLabelFont(Font::named("EuphemiaUCAS", 14));
    stormSlider->setLabelFont(Font::named("HelveticaNeue", 14));

    // 6. The storm selector's handler (restoring below selects without sending events).
    stormSlider->addAction(ControlEvent::ValueChanged, [this](View&) { stormSliderChange(); });

    // 7. The weather icon shows the screen through its transparent areas and never scrolls.
    weatherIconWebView->setOpaque(false);
    weatherIconWebView->setScrollEnabled(false);

    // 8.
    checkTimerActiveAndStartIcon();
    showTimerStopTime();

    // 9-10. Custom settings, in the order duration, type, thunder, mood.
    auto const current = settings::read(store, keys::currentStorm);
    struct Restore {
        std::shared_ptr<SegmentedControl>& selector;
        settings::Key<std::int64_t> key;
    };
    for (auto const& [selector, key] : { Restore { stormDurationSlider, keys::stormDurationSlider },
             Restore { stormDistanceSlider, keys::stormDistanceSlider },
             Restore { thunderIntensitySlider, keys::thunderIntensitySlider },
             Restore { presetMoodslider, keys::presetMoodslider } })
        if (auto const item = storedItem(settings::read(store, key), 4))
            selector->setSelectedIndex(*item - 1, ChangeSource::Code);

    // 11. The storm kind.
    int kind = 1;
    if (current != 0) {
        platform::logDebugf("current storm %li", static_cast<long>(current));
        if (auto const item = storedItem(current, 5)) {
            kind = *item;
            if (kind == 5) {
                customButtonLabel->setHidden(false);
                customButton->setHidden(false);
            }
            stormSlider->setSelectedIndex(kind - 1, ChangeSource::Code);
        }
    }

    // 12.
    changeWeatherIcon(kind);

    // 13. The remaining handlers, the timer picker's among them.
    timerPicker->addAction(ControlEvent::ValueChanged, [this](View&) { timerChanged(); });
    stormDistanceSlider->addAction(ControlEvent::ValueChanged, [this](View&) { stormDistanceChanged(); });
    stormDurationSlider->addAction(ControlEvent::ValueChanged, [this](View&) { stormDurationChanged(); });
    thunderIntensitySlider->addAction(ControlEvent::ValueChanged, [this](View&) { thunderIntensityChanged(); });
    presetMoodslider->addAction(ControlEvent::ValueChanged, [this](View&) { presetMoodChanged(); });

    // 14. A system volume view outside the visible area, owned by the root view alone.
    auto hiddenVolume = std::make_shared<VolumeView>(Rect { -500, -500, 0, 0 });
    hiddenVolume->setTintColor(Color::rgb(1.0, 0.353, 0.369, 1.0));
    view()->addSubview(std::move(hiddenVolume));

    // 15-16. The busy indicator inside the (hidden) lock overlay.
    m_activityIndicatorView = std::make_shared<ActivityIndicator>(Rect { 0, 0, 55, 55 });
    m_activityIndicatorView->setStyle(ActivityIndicatorStyle::Bars);
    m_activityIndicatorView->setTintColor(Color::white());
    m_activityIndicatorView->setSize(40);
    soundchangeView->setHidden(true);
    customStormReseting->setHidden(true);
    auto const overlay = soundchangeView->modelFrame();
    m_activityIndicatorView->setFrame({ (overlay.width - 55) / 2, (overlay.height - 55) / 2, 55, 55 });
    soundchangeView->addSubview(m_activityIndicatorView);

    // 17.
    m_timerObservation = store.observe(std::string(keys::timerInOperation),
        [this, &store](std::string_view key) { observeValueForKeyPath(key, &store); });

    // 18.
    if (engine().isStuffPlaying())
        playButton->setSelected(true);

    // Lightning flashes as a clap starts.
    m_clapObservation
        = engine().engine().thunder().clapStarted().add([this](ThunderScheduler::Clap const&) { flashThunderLevel(); });
    // A storm kind picked from outside the screen shows on the selector and the icon.
    m_stormKindObservation
        = store.observe(std::string(keys::currentStorm.name), [this](std::string_view) { storedStormKindChanged(); });
    // So does the rain volume, as stored now and as set from outside the screen later (the media
    // controls), on the slider of every page, open or opened later.
    m_rainVolumeObservation
        = store.observe(std::string(keys::rainVolume.name), [this](std::string_view) { storedRainVolumeChanged(); });
    storedRainVolumeChanged();
    // A storm started or stopped from outside the screen (the desktop's media keys) shows on the
    // play button too; the screen's own starts and stops set it to the same state.
    m_playbackObservation
        = engine().engine().observePlayback([this](bool playing) { playButton->setSelected(playing); });

    // 19. Every mixer level exists before a storm reads it.
    saveALLvolumes();

    // 20.
    presentWelcomeOnFirstRun();

    // 21. The start hint, once.
    if (!settings::read(store, keys::secondRun)) {
        settings::write(store, keys::secondRun, true);
        store.synchronize();
        popImage(startHelpText, false, hintCloseDelay, hintAppearDelay);
    }

    // The support entry stays disabled until an access value is configured.
    ticketsButton->setEnabled(settings::ticketsPageAddress(store).ok());

    // 22.
    isDesktopButton->setCornerRadius(20);
    isDesktopButton->setBorderWidth(1);
    isDesktopButton->setBorderColor(Color::rgb(0, 0, 0, 0));
}

void ViewController::checkTimerActiveAndStartIcon()
{
    if (!settings::read(engine().store(), keys::timerInOperation)) {
        timerActive->setHidden(true);
        return;
    }
    timerActive->setHidden(false);
    auto pulse = LayerAnimation::basic(LayerKeyPath::Opacity, 1.0, 0.0, iconPulseSeconds);
    pulse.autoreverses = true;
    pulse.repeatCount = LayerAnimation::forever;
    timerActive->addAnimation(pulse, "opacity");
}

void ViewController::observeValueForKeyPath(std::string_view keyPath, platform::SettingsStore const* object)
{
    if (object != &engine().store() || keyPath != keys::timerInOperation)
        return;
    showTimerStopTime();
    if (settings::read(engine().store(), keys::timerInOperation)) {
        timerActive->setHidden(false);
        return;
    }
    timerActive->setHidden(true);
    // The countdown's end stopped the storm; the menu's cancel did not.
    if (!m_cancellingTimer)
        playButton->setSelected(false);
}

void ViewController::viewWillDisappear(bool animated)
{
    // The window's root screen is its own navigation stack: it stays observing while screens
    // are presented over it (the welcome video), and stops only when it is no longer the root.
    if (Application::shared().rootViewController().get() != this)
        m_timerObservation.reset();
    ui::ViewController::viewWillDisappear(animated);
}

}
