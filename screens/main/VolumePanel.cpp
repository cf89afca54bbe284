// The rain volume panel, the mixer levels the screen makes sure exist, and the hand-off to the
// mixer screen. Nothing here sets a player's volume: the engine applies the rain volume and the
// levels when it sees "rainVolume" written.

#include "screens/main/VolumePanel.h"

#include <cmath>

#include "app/AppDelegate.h"
#include "engine/Recordings.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/Slider.h"
#include "platform/ui/VolumeView.h"
#include "screens/main/PopoverAnimations.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

namespace keys = settings::keys;

namespace {

constexpr double volumePanelAppearDelay = 0.1;

// A level never set reads as 0, which would silence its player: it starts at full, the volume
// every player has before a storm touches it.
constexpr float untouchedLevel = 1.0f;

}

VolumePanel::VolumePanel(ScreenContext context)
    : m_context(std::move(context))
{
}

void VolumePanel::bind(ui::LayoutBindings& bindings)
{
    bindings.outlet("volumeDropView", volumeDropView);
    bindings.outlet("volumeDropViewPopover", volumeDropViewPopover);
    bindings.outlet("rainVolumeSlider", rainVolumeSlider);
    bindings.outlet("mainVolumeView", mainVolumeView);
    bindings.action("rainVolumeSliderAction:", [this] { rainVolumeSliderAction(); });
    bindings.action("toggleVolumeMenu", [this] { toggleVolumeMenu(); });
}

void VolumePanel::viewDidLoad(ui::View& rootView)
{
    // A system volume view outside the visible area, owned by the root view alone.
    auto hiddenVolume = std::make_shared<ui::VolumeView>(ui::Rect { -500, -500, 0, 0 });
    hiddenVolume->setTintColor(ui::Color::rgb(1.0, 0.353, 0.369, 1.0));
    rootView.addSubview(std::move(hiddenVolume));

    // The rain volume as stored now and as set from outside the screen later (the media
    // controls), on the slider of every page, open or opened later.
    m_rainVolumeObservation = m_context.store.observe(
        std::string(keys::rainVolume.name), [this](std::string_view) { storedRainVolumeChanged(); });
    storedRainVolumeChanged();
}

void VolumePanel::toggleVolumeMenu()
{
    auto& store = m_context.store;
    if (volumeDropView->isHidden()) {
        if (float const stored = settings::read(store, keys::rainVolume); stored != 0.0f)
            rainVolumeSlider->setValue(stored);
        volumeDropView->setHidden(false);
        popImage(volumeDropViewPopover, true, 0, volumePanelAppearDelay);
        return;
    }
    store.synchronize();
    closeView(volumeDropViewPopover, false, 0);
    volumeDropView->setHidden(true);
}

void VolumePanel::rainVolumeSliderAction()
{
    settings::write(m_context.store, keys::rainVolume, static_cast<float>(rainVolumeSlider->value()));
}

void VolumePanel::storedRainVolumeChanged()
{
    // Every written value reaches the slider, 0 and 100 included: a 0 written while the app runs
    // is a volume someone chose, unlike the 0 of a key never stored that opening the panel skips.
    // The slider's own writes come back equal and change nothing.
    auto const& store = m_context.store;
    if (!store.holdsNumber(keys::rainVolume))
        return;
    if (float const stored = settings::read(store, keys::rainVolume);
        std::isfinite(stored) && static_cast<float>(rainVolumeSlider->value()) != stored)
        rainVolumeSlider->setValue(stored);
}

void VolumePanel::storeMissingMixerLevels()
{
    // A player's present volume already holds the rain volume and any fade in progress: copying
    // it would shrink the levels at every load and overwrite what the mixer set.
    auto& store = m_context.store;
    for (auto const& recording : recordings::all)
        if (recording.levelKey && !store.hasKey(*recording.levelKey))
            settings::write(store, *recording.levelKey, untouchedLevel);
}

void VolumePanel::saveALLvolumes()
{
    storeMissingMixerLevels();
    m_context.store.synchronize();
}

}
