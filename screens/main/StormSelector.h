#pragma once

#include <functional>
#include <memory>

#include "app/AppDelegate.h"
#include "app/ScreenContext.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Application.h"

namespace nimbrel::ui {
class Label;
class LayoutBindings;
class ParticleView;
class SegmentedControl;
class View;
class WebView;
}

namespace nimbrel {

// The storm selector and the weather it shows: picking a kind starts it at once and remembers it;
// the weather icon, the storm's caption and tint follow the kind shown, the lightning flashes as a
// clap starts, and the falling-particle effect follows the device family. A kind stored from
// outside the screen (the desktop's Next and Previous) shows here too. Main thread only.
class StormSelector : public std::enable_shared_from_this<StormSelector> {
public:
    // What the rest of the screen does when the selector changes: `picked` on a user's pick (before
    // the storm starts), `shown` whenever the kind shown changes (after the pick has started it).
    struct Hooks {
        std::function<void()> picked;
        std::function<void(int kind)> shown;
    };

    explicit StormSelector(ScreenContext context);

    void bind(ui::LayoutBindings& bindings);
    // The selector's items and the stored kind restored without starting anything; the icon, the
    // effect and the observers set up.
    void viewDidLoad(Hooks hooks);

    // The kind the selector shows (1-5).
    int kind() const;
    // changeWeatherIcon: the icon page, caption and tint of the kind (any other value: the last row).
    void changeWeatherIcon(int stormKind);

    // The item value of a selector as a number (storm kind 1-5, custom setting 1-4).
    static int itemNumber(ui::SegmentedControl const& selector);

private:
    void stormSliderChange();
    void storedStormKindChanged();
    void recordButtonEvent(int number, std::string const& title);
    void flashThunderLevel();
    // The falling-particle effect of the device family the pages report (a phone until one does).
    void installEffect();

    ScreenContext m_context;
    Hooks m_hooks;
    std::shared_ptr<ui::SegmentedControl> stormSlider;
    std::shared_ptr<ui::Label> currentStormLabel;
    std::shared_ptr<ui::WebView> weatherIconWebView;
    std::shared_ptr<ui::View> effectinView;
    std::shared_ptr<ui::View> lightningView;
    std::shared_ptr<ui::ParticleView> m_effectView;
    platform::Subscription m_stormKindObservation;
    platform::Subscription m_clapObservation;
    platform::Subscription m_idiomObservation;
};

}
