#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/runloop/ScopedTimer.h"

namespace nimbrel::platform {
class RunLoop;
class SettingsStore;
}

namespace nimbrel {

// The sleep timer: the one pending stop of the storm. The timer panel stores the armed flag and
// the span in seconds, then asks for the countdown; when it falls due the storm stops and the
// flag is cleared (the screen observes it).
//
// The due time is stored too ("sleepTimerDueAt", wall-clock seconds since 1970), so that a
// restart while armed arms the countdown again for the time left instead of showing a timer
// that never stops anything. A stored due time beyond a day ahead (or no number at all) was never
// written by the app: at launch it turns the timer off, with one log line. Main thread only.
class SleepTimer {
public:
    // Wall time in seconds since 1970; only the stored due time reads it.
    using WallClock = std::function<double()>;

    // Told the seconds left whenever a countdown is armed (also again at launch), nothing when one
    // is called off or turns out not to be armed.
    using CountdownObserver = std::function<void(std::optional<double> secondsLeft)>;

    // `stopStorm` ends the storm when the countdown falls due.
    SleepTimer(platform::RunLoop& loop, platform::SettingsStore& store, WallClock wallClock,
        std::function<void()> stopStorm, CountdownObserver countdown = {});

    void startThisTimer();
    void killTimer();
    void timerStop(platform::Timer& firing);
    // At launch: a countdown armed before a restart goes on for the time it has left.
    void restore();

    std::shared_ptr<platform::Timer> const& stopAudioTimer() const { return m_stopAudioTimer.get(); }
    // The wall time the due time is measured on (the timer panel's "now").
    double currentDate() const { return m_wallClock(); }
    // The armed timer's stored due time while it is one the picker could have set: after now and
    // at most a day ahead. Nothing otherwise (no timer, passed, or a hand-edited value beyond
    // the picker's reach), so no screen shows a stop it will never see.
    std::optional<double> pendingDueAt() const;

    // The picker picks a time of day: a countdown is never longer than a day.
    static constexpr double longestCountdown = 86400;

private:
    void clearStoredTimer();
    void tellCountdown(std::optional<double> secondsLeft) const;

    platform::RunLoop& m_loop;
    platform::SettingsStore& m_store;
    WallClock m_wallClock;
    std::function<void()> m_stopStorm;
    CountdownObserver m_countdown;
    platform::ScopedTimer m_stopAudioTimer;
};

}
