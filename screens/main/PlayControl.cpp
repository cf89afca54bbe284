/*
 * Turns presses of one button into engine starts and stops, with the button's selected state
 * deciding which a press means. The outlets must be bound before viewDidLoad uses them, and
 * viewDidLoad builds the indicator that a later stop animates. The menu hides and restores the
 * same button without touching its selected state.
 */
#include "screens/main/PlayControl.h"

#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutBindings.h"
#include "screens/main/PopoverAnimations.h"
#include "screens/main/StormSelector.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

using ui::Color;
using ui::Rect;
namespace keys = settings::keys;

namespace {
constexpr double lockSeconds = 3.0;
constexpr double indicatorSide = 55;
}

PlayControl::PlayControl(ScreenContext context, std::shared_ptr<StormSelector> selector)
    : m_context(std::move(context))
    , m_selector(std::move(selector))
{
}

void PlayControl::bind(ui::LayoutBindings& bindings)
{
    bindings.outlet("playButton", playButton);
    bindings.outlet("soundchangeView", soundchangeView);
    bindings.outlet("customStormReseting", customStormReseting);
    bindings.action("playButtonAction:", [this] { playButtonAction(); });
}

void PlayControl::viewDidLoad()
{
    // The busy indicator inside the (hidden) lock overlay.
    m_activityIndicatorView = std::make_shared<ui::ActivityIndicator>(Rect { 0, 0, indicatorSide, indicatorSide });
    m_activityIndicatorView->setStyle(ui::ActivityIndicatorStyle::Bars);
    m_activityIndicatorView->setTintColor(Color::white());
    m_activityIndicatorView->setSize(40);
    soundchangeView->setHidden(true);
    customStormReseting->setHidden(true);
    auto const overlay = soundchangeView->modelFrame();
    m_activityIndicatorView->setFrame(
        { (overlay.width - indicatorSide) / 2, (overlay.height - indicatorSide) / 2, indicatorSide, indicatorSide });
    soundchangeView->addSubview(m_activityIndicatorView);

    if (m_context.engine.isStuffPlaying())
        playButton->setSelected(true);
    // A storm started or stopped from outside the screen (the desktop's media keys) shows on the
    // play button too; the screen's own starts and stops set it to the same state.
    m_playbackObservation = m_context.engine.observePlayback([this](bool playing) { showPlaying(playing); });
}

void PlayControl::playButtonAction()
{
    auto& engine = m_context.engine;
    if (playButton->isSelected()) {
        engine.stopAll();
        playButton->setSelected(false);
        disabledButtonPlayButton();
        auto& store = m_context.store;
        // Picking a time in the sleep timer panel stores both the flag and the span before the
        // countdown is armed, so either one is enough reason to kill the timer.
        if (settings::read(store, keys::timerInOperation) || settings::read(store, keys::sleepTiming) != 0)
            engine.killTimer();
        return;
    }
    int const kind = m_selector->kind();
    // Kinds 1 to 5 take rows 0 to 4 of the icon table; a selector text that is no number gives 0,
    // which takes the last row.
    m_selector->changeWeatherIcon(kind);
    platform::logDebug(std::to_string(kind));
    engine.playPresetStorm(kind);
    playButton->setSelected(true);
}

void PlayControl::showPlaying(bool playing)
{
    playButton->setSelected(playing);
}

void PlayControl::hideForMenu()
{
    closeView(playButton, false, 0);
}

void PlayControl::showAfterMenu(double delay)
{
    // With dontHide true the button stays once it has sprung in; false would shrink it away again
    // right after the pop.
    popImage(playButton, true, 0, delay);
}

void PlayControl::disabledButtonPlayButton()
{
    playButton->setEnabled(false);
    m_activityIndicatorView->startAnimating();
    // The pop takes 0.2 s, the overlay stays 3 s and shrinks in 0.2 s, so it is gone after about
    // 3.4 s, while the timer below frees the button at 3 s.
    popImage(soundchangeView, false, lockSeconds, 0);
    // Not cancellable and not held: the closure keeps this part of the screen alive until it has run.
    auto self = shared_from_this();
    m_context.loop.scheduleTimer(lockSeconds, false, [self](platform::Timer&) {
        self->m_activityIndicatorView->stopAnimating();
        self->playButton->setEnabled(true);
    });
}

}
