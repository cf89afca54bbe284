#pragma once

#include "platform/audio/MasterVolume.h"
#include "platform/runloop/ScopedTimer.h"

namespace nimbrel::platform {
class RunLoop;
class SettingsStore;
}

namespace nimbrel {

// What the storm engine does with the gain on the whole mix (MasterVolume): the sleep timer's
// fade and the silence of a quick stop. The players' own fades and volumes are left alone, so a
// rain volume changed during the sleep fade is heard relative to it.
//
// Sleep fade: over the last "sleepFadeMinutes" before the sleep timer's stop (the whole countdown
// when it is shorter) the mix falls by the same number of decibels every second, from full to
// 60 dB down at the stop, in one-second straight segments; at the stop it goes silent. With the
// fade off nothing here touches the mix, so a storm sounds to the byte as without it.
//
// Silence: a stop that must be quiet at once (the sound output changed) takes the mix to 0 over a
// fraction of a second while the players' ordinary fade-out runs underneath; the mix stays silent
// until a storm starts again. Main thread only.
class MasterFade {
public:
    static constexpr double fadeDepthDb = 60.0;
    static constexpr double stepSeconds = 1.0;
    // How quickly a storm started after a silence comes back to full.
    static constexpr double returnSeconds = 0.3;

    MasterFade(platform::RunLoop& loop, platform::SettingsStore& store, platform::MasterVolume master);

    // The sleep countdown was armed (or re-armed at launch) with this long to go.
    void countdownArmed(double secondsLeft);
    // The countdown was called off: a fade under way goes back to full over the standard fade.
    void countdownCancelled();
    // The countdown fell due: the storm stops now; a fade ends in silence.
    void countdownEnded();

    // Silent over `seconds`, held until stormStarted().
    void silence(double seconds);
    // The storm stopped: a mix faded down stays down while the players fade out under it (a
    // countdown called off now must not bring it back up over their fade).
    void stormStopped();
    void stormStarted();

    bool isSleepFadeArmed() const { return m_armed; }
    // The sleep fade's gain at `progress` (0 at its start, 1 at the stop).
    static float gainAt(double progress);

private:
    void step();
    // Ends an armed fade's timers; false when none was armed.
    bool disarm();
    double progressAt(double time) const;

    platform::RunLoop& m_loop;
    platform::SettingsStore& m_store;
    platform::MasterVolume m_master;
    platform::ScopedTimer m_begin;
    platform::ScopedTimer m_steps;
    bool m_armed { false };
    bool m_silenced { false };
    double m_fadeStart { 0 }; // clock times
    double m_fadeEnd { 0 };
};

}
