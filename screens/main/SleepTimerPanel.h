#pragma once

#include <memory>

#include "app/ScreenContext.h"
#include "platform/store/SettingsStore.h"

namespace nimbrel::ui {
class DatePicker;
class ImageView;
class Label;
class LayoutBindings;
class SegmentedControl;
class View;
}

namespace nimbrel {

class PlayControl;

// The sleep-timer panel and the timer-active icon: the picker turns a time of day into a span from
// now (tomorrow's when the time has passed today), the set control arms the engine's countdown
// with it, and the panel and the icon say when the storm will stop. The countdown's end shows on
// the play button. Two choices below the picker say how the night ends: over how many minutes
// before the stop the storm fades out, and whether the computer is then asked to suspend; they
// show what is stored, whoever stored it. Main thread only.
class SleepTimerPanel {
public:
    SleepTimerPanel(ScreenContext context, std::shared_ptr<PlayControl> play);

    void bind(ui::LayoutBindings& bindings);
    // The icon and the panel's line as stored now; the timer flag observed from now on.
    void viewDidLoad();
    // Stops observing the timer flag and the night choices (the screen is no longer the window's
    // root).
    void stopObserving();

    // toggleTimerMenu: opens the panel on the running countdown's end, the time picked before or
    // the present minute, or closes it.
    void toggleTimerMenu();
    // setTimer: arms the countdown for the time the picker shows, counted from this press.
    void setTimer();
    // The menu's cancel: the panel toggles and only the timer ends; the storm plays on.
    void cancelTimer();

private:
    void timerChanged();
    void checkTimerActiveAndStartIcon();
    void observeValueForKeyPath(std::string_view keyPath, platform::SettingsStore const* object);
    // The panel's line saying when the storm stops (or that no timer is set).
    void showTimerStopTime();
    // The picker's instant as a span from now, a day added to a time already past; stores it and
    // the flag when at least a second ahead.
    void recordPickedDuration();
    // The night choices' items, what is stored, and from now on the user's picks and the store.
    void loadNightChoices();
    // The fade's length and the choice after the stop as stored; nothing is written.
    void showStoredFade();
    void showStoredThenSuspend();

    ScreenContext m_context;
    std::shared_ptr<PlayControl> m_play;
    std::shared_ptr<ui::View> popoverTimerView;
    std::shared_ptr<ui::View> popoverTimer;
    std::shared_ptr<ui::DatePicker> timerPicker;
    std::shared_ptr<ui::Label> timerStopTimeLabel;
    std::shared_ptr<ui::ImageView> timerActive;
    std::shared_ptr<ui::SegmentedControl> sleepFadeSelector;
    std::shared_ptr<ui::SegmentedControl> sleepThenSelector;
    // The timer picker shows a time the user chose (or the armed timer's), not the present one.
    bool m_timerPicked { false };
    // The menu's cancel clears the timer flag with the storm still playing: the play button stays.
    bool m_cancellingTimer { false };
    platform::Subscription m_timerObservation;
    platform::Subscription m_fadeObservation;
    platform::Subscription m_thenObservation;
};

}
