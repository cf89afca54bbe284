/*
 * Connects four selectors to the settings store and the sound engine. A user's change goes from
 * the selector through customSettingChanged into the store, and applyAction later restarts the
 * engine, which takes its values from there and not from this class. bind has to come before
 * viewDidLoad, which uses the outlets without a null test. The registered callbacks capture this,
 * so the panel must still exist whenever one of its controls fires.
 */
#include "screens/main/CustomStormPanel.h"

#include <array>

#include "app/AppDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/SegmentedControl.h"
#include "screens/main/PopoverAnimations.h"
#include "screens/main/StormSelector.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

using ui::View;
namespace keys = settings::keys;

namespace {
// Serves both as the number of selectors and as the number of items in each, so the two cannot
// change separately. Stored items count from 1 and indexes from 0: a stored 3 selects index 2.
constexpr int itemCount = 4;
}

CustomStormPanel::CustomStormPanel(ScreenContext context)
    : m_context(std::move(context))
{
}

void CustomStormPanel::bind(ui::LayoutBindings& bindings)
{
    bindings.outlet("customButton", customButton);
    bindings.outlet("customButtonLabel", customButtonLabel);
    bindings.outlet("customPanelView", customPanelView);
    bindings.outlet("customPanel", customPanel);
    bindings.outlet("applyButton", applyButton);
    bindings.outlet("stormDurationSlider", stormDurationSlider);
    bindings.outlet("stormDistanceSlider", stormDistanceSlider);
    bindings.outlet("thunderIntensitySlider", thunderIntensitySlider);
    bindings.outlet("presetMoodslider", presetMoodslider);
    bindings.action("toggleCustomPanel", [this] { togglePanel(); });
    bindings.action("applyAction:", [this] { applyAction(); });
}

void CustomStormPanel::viewDidLoad(int restoredKind)
{
    // One row per setting, in the order the settings are restored: cycle, type, thunder, mood.
    struct Setting {
        // A reference to the panel's own member, good only while viewDidLoad runs; the handlers
        // therefore copy what they need from a row.
        std::shared_ptr<ui::SegmentedControl>& selector;
        std::vector<std::string> labels;
        settings::Key<std::int64_t> key;
        settings::CustomSelector which;
    };
    std::array<Setting, itemCount> const rows { {
        { stormDurationSlider, { "Infinite", "5 mins", "10 mins", "15 mins" }, keys::stormDurationSlider,
            settings::CustomSelector::Cycle },
        { stormDistanceSlider, { "Default", "Drizzle", "Heavy", "Random" }, keys::stormDistanceSlider,
            settings::CustomSelector::StormType },
        { thunderIntensitySlider, { "Rarely", "Some", "Heavy", "Random" }, keys::thunderIntensitySlider,
            settings::CustomSelector::Thunder },
        { presetMoodslider, { "None", "Sleep", "Relax", "Study" }, keys::presetMoodslider,
            settings::CustomSelector::Mood },
    } };
    for (auto const& row : rows) {
        // Setting the values selects the first item.
        row.selector->setItemValues({ "1", "2", "3", "4" });
        row.selector->setItemLabels(row.labels);
        row.selector->setLabelFont(ui::Font::named("EuphemiaUCAS", 14));
    }
    // A stored item the screen can show (1..4) is selected; anything else is treated as absent
    // (the first item stays selected) and nothing is written back.
    for (auto const& row : rows)
        if (auto const item = settings::read(m_context.store, row.key); item >= 1 && item <= itemCount)
            row.selector->setSelectedIndex(static_cast<int>(item) - 1, ui::ChangeSource::Code);
    // Attached after the stored items are restored, so restoring cannot reach
    // customSettingChanged. The handler captures a raw pointer because a shared one, kept by the
    // selector's own action, would keep the selector alive for good.
    for (auto const& row : rows) {
        auto* selector = row.selector.get();
        row.selector->addAction(ui::ControlEvent::ValueChanged,
            [this, selector, which = row.which](View&) { customSettingChanged(*selector, which); });
    }
    if (restoredKind == 5) {
        customButtonLabel->setHidden(false);
        customButton->setHidden(false);
    }
}

void CustomStormPanel::showCustomControls(bool custom)
{
    customButton->setHidden(!custom);
    customButtonLabel->setHidden(!custom);
    // togglePanel only flips the panel, so without the hidden test, leaving the custom kind would
    // open a closed one.
    if (!custom && !customPanelView->isHidden())
        togglePanel();
}

void CustomStormPanel::togglePanel()
{
    togglePopover(customPanelView, customPanel);
}

void CustomStormPanel::customSettingChanged(ui::SegmentedControl& selector, settings::CustomSelector which)
{
    // Further changes while the button already shows do not start its entrance again.
    if (applyButton->isHidden())
        popImage(applyButton, true, 0, 0);
    // Stored under the selector's key and, mapped, under the key the engine reads; persisted.
    settings::storeCustomSelectorItem(m_context.store, which, StormSelector::itemNumber(selector));
}

void CustomStormPanel::applyAction()
{
    // Stopping comes first so that the custom storm does not play over the sounds already running.
    // The button is closed last; customSettingChanged brings it in again only once it is hidden.
    m_context.engine.stopAll();
    m_context.engine.playCustomAudio();
    closeView(applyButton, false, 0);
}

}
