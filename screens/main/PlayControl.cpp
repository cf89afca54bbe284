// The play button: starts the storm kind the selector shows, or stops all sound and locks itself
// for three seconds behind an overlay with a busy indicator.

#include "app/AppDelegate.h"
#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/SegmentedControl.h"
#include "screens/main/ViewController.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

namespace keys = settings::keys;

namespace {
constexpr double lockSeconds = 3.0;
}

void ViewController::playButtonAction(ui::View& /*sender*/)
{
    if (playButton->isSelected()) {
        engine().stopAll();
        playButton->setSelected(false);
        disabledButtonPlayButton();
        auto& store = engine().store();
        if (settings::read(store, keys::timerInOperation) || settings::read(store, keys::sleepTiming) != 0)
            engine().killTimer();
        return;
    }
    auto const value = stormSlider->value();
    int const kind = itemNumber(*stormSlider);
    changeWeatherIcon(kind);
    platform::log(value);
    engine().playPresetStorm(kind);
    playButton->setSelected(true);
}

void ViewController::disabledButtonPlayButton()
{
    playButton->setEnabled(false);
    m_activityIndicatorView->startAnimating();
    popImage(soundchangeView, false, lockSeconds, 0);
    // Not cancellable and not held: the closure keeps the screen alive until it has run.
    auto self = std::static_pointer_cast<ViewController>(shared_from_this());
    ui::Application::shared().runLoop().scheduleTimer(lockSeconds, false, [self](platform::Timer&) {
        self->m_activityIndicatorView->stopAnimating();
        self->playButton->setEnabled(true);
    });
}

}
