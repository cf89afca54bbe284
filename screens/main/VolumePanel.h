#pragma once

#include <memory>

#include "app/ScreenContext.h"
#include "platform/store/SettingsStore.h"

namespace nimbrel::ui {
class LayoutBindings;
class Slider;
class View;
class VolumeView;
}

namespace nimbrel {

// The rain volume panel, the mixer levels the screen makes sure exist, and the hand-off to the
// mixer screen. Nothing here sets a player's volume: the engine applies the rain volume and the
// levels when it sees "rainVolume" written. Main thread only.
class VolumePanel {
public:
    explicit VolumePanel(ScreenContext context);

    void bind(ui::LayoutBindings& bindings);
    // The slider follows the stored rain volume from now on; every mixer level exists before a
    // storm reads it; the output volume view lives (out of sight) under `rootView`.
    void viewDidLoad(ui::View& rootView);

    // toggleVolumeMenu: opens the panel on the stored volume, or closes it and persists.
    void toggleVolumeMenu();
    // saveALLvolumes: stores the levels players have none for yet, and persists.
    void saveALLvolumes();
    // Before the mixer screen shows: stores the levels players have none for yet (every set
    // level stays).
    void storeMissingMixerLevels();

private:
    void rainVolumeSliderAction();
    // "rainVolume" written by anyone (the slider, the desktop's media controls): the slider shows it.
    void storedRainVolumeChanged();

    ScreenContext m_context;
    std::shared_ptr<ui::View> volumeDropView;
    std::shared_ptr<ui::View> volumeDropViewPopover;
    std::shared_ptr<ui::Slider> rainVolumeSlider;
    std::shared_ptr<ui::VolumeView> mainVolumeView;
    platform::Subscription m_rainVolumeObservation;
};

}
