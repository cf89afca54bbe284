// The storm selector and the custom storm's settings: picking a kind starts it at once and
// remembers it; changing a custom setting only remembers it and brings in the apply control.

#include <charconv>

#include "app/AppDelegate.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "screens/main/ViewController.h"
#include "settings/CustomStormSelectors.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

namespace keys = settings::keys;

// The selectors' item values are the decimal texts they were given at set-up.
int ViewController::itemNumber(ui::SegmentedControl const& selector)
{
    auto const text = selector.value();
    int number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

void ViewController::stormSliderChange()
{
    playButton->setSelected(true);
    int const kind = itemNumber(*stormSlider);
    platform::logf("Storm value %i", kind);
    changeWeatherIcon(kind);
    // The engine stops the storm before by the kind still stored, so the new kind is stored after.
    engine().playPresetStorm(kind);
    auto& store = engine().store();
    settings::write(store, keys::currentStorm, kind);
    store.synchronize();
    showCustomControls(kind == 5);
}

void ViewController::showCustomControls(bool custom)
{
    customButton->setHidden(!custom);
    customButtonLabel->setHidden(!custom);
    if (!custom && !customPanelView->isHidden())
        togglePopover(customPanelView, customPanel);
}

void ViewController::storedStormKindChanged()
{
    // The screen's own picks store the kind its selector already shows; only a pick from
    // elsewhere (the desktop's Next and Previous) has anything to show.
    auto const kind = settings::read(engine().store(), keys::currentStorm);
    if (kind < 1 || kind > 5 || kind == itemNumber(*stormSlider))
        return;
    stormSlider->setSelectedIndex(static_cast<int>(kind) - 1, ui::ChangeSource::Code);
    changeWeatherIcon(static_cast<int>(kind));
    showCustomControls(kind == 5);
}

void ViewController::customSettingChanged(ui::SegmentedControl& selector, settings::CustomSelector which)
{
    if (applyButton->isHidden())
        popImage(applyButton, true, 0, 0);
    // Stored under the selector's key and, mapped, under the key the engine reads; persisted.
    settings::storeCustomSelectorItem(engine().store(), which, itemNumber(selector));
}

void ViewController::stormDistanceChanged()
{
    customSettingChanged(*stormDistanceSlider, settings::CustomSelector::StormType);
}

void ViewController::stormDurationChanged()
{
    customSettingChanged(*stormDurationSlider, settings::CustomSelector::Cycle);
}

void ViewController::thunderIntensityChanged()
{
    customSettingChanged(*thunderIntensitySlider, settings::CustomSelector::Thunder);
}

void ViewController::presetMoodChanged()
{
    customSettingChanged(*presetMoodslider, settings::CustomSelector::Mood);
}

void ViewController::applyAction(ui::View& /*sender*/)
{
    engine().stopAll();
    engine().playCustomAudio();
    closeView(applyButton, false, 0);
}

}
