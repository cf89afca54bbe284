// The rain volume panel, the mixer levels the screen makes sure exist, and the hand-off to the
// mixer screen. Nothing here sets a player's volume: the engine applies the rain volume and the
// levels when it sees "rainVolume" written.

#include <cmath>

#include "app/AppDelegate.h"
#include "engine/Recordings.h"
#include "platform/ui/Slider.h"
#include "screens/main/ViewController.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

namespace keys = settings::keys;

namespace {

constexpr double volumePanelAppearDelay = 0.1;

// A level never set reads as 0, which would silence its player: it starts at full, the volume
// every player has before a storm touches it.
constexpr float untouchedLevel = 1.0f;

}

void ViewController::toggleVolumeMenu()
{
    auto& store = engine().store();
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

void ViewController::rainVolumeSliderAction(ui::View& /*sender*/)
{
    settings::write(engine().store(), keys::rainVolume, static_cast<float>(rainVolumeSlider->value()));
}

void ViewController::storedRainVolumeChanged()
{
    // Every written value reaches the slider, 0 and 100 included: a 0 written while the app runs
    // is a volume someone chose, unlike the 0 of a key never stored that opening the panel skips.
    // The slider's own writes come back equal and change nothing.
    auto const& store = engine().store();
    if (!store.holdsNumber(keys::rainVolume))
        return;
    if (float const stored = settings::read(store, keys::rainVolume);
        std::isfinite(stored) && static_cast<float>(rainVolumeSlider->value()) != stored)
        rainVolumeSlider->setValue(stored);
}

void ViewController::storeMissingMixerLevels()
{
    // A player's present volume already holds the rain volume and any fade in progress: copying
    // it would shrink the levels at every load and overwrite what the mixer set.
    auto& store = engine().store();
    for (auto const& recording : recordings::all)
        if (recording.levelKey && !store.hasKey(*recording.levelKey))
            settings::write(store, *recording.levelKey, untouchedLevel);
}

void ViewController::saveALLvolumes()
{
    storeMissingMixerLevels();
    engine().store().synchronize();
}

void ViewController::prepareForSegue(ui::Segue& segue, ui::View* sender)
{
    if (segue.identifier == "volume")
        storeMissingMixerLevels();
    ui::ViewController::prepareForSegue(segue, sender);
}

}
