#pragma once

#include <memory>

#include "app/ScreenContext.h"
#include "settings/CustomStormSelectors.h"

namespace nimbrel::ui {
class Button;
class Label;
class LayoutBindings;
class SegmentedControl;
class View;
}

namespace nimbrel {

// The custom storm's panel: its four settings (cycle, storm type, thunder, mood), shown only while
// the custom kind is picked. Changing a setting only remembers it and brings in the apply
// control; applying starts the custom storm with what is stored. Main thread only.
class CustomStormPanel {
public:
    explicit CustomStormPanel(ScreenContext context);

    void bind(ui::LayoutBindings& bindings);
    // The selectors' items and the stored settings restored without storing anything; the custom
    // controls shown when the restored storm kind is the custom one.
    void viewDidLoad(int restoredKind);

    // The custom controls follow the kind shown: shown for the custom kind, hidden (and the panel
    // closed) for any other.
    void showCustomControls(bool custom);
    // applyAction: stops every sound and starts the custom storm.
    void applyAction();

private:
    void customSettingChanged(ui::SegmentedControl& selector, settings::CustomSelector which);
    void togglePanel();

    ScreenContext m_context;
    std::shared_ptr<ui::Button> customButton;
    std::shared_ptr<ui::Label> customButtonLabel;
    std::shared_ptr<ui::View> customPanelView;
    std::shared_ptr<ui::View> customPanel;
    std::shared_ptr<ui::Button> applyButton;
    std::shared_ptr<ui::SegmentedControl> stormDurationSlider;
    std::shared_ptr<ui::SegmentedControl> stormDistanceSlider;
    std::shared_ptr<ui::SegmentedControl> thunderIntensitySlider;
    std::shared_ptr<ui::SegmentedControl> presetMoodslider;
};

}
