// The sleep timer: the one pending stop of the storm. The timer panel stores the armed flag and
// the span in seconds, then asks for the countdown; when it falls due the storm stops and the
// flag is cleared (the screen observes it).
//
// The due time is stored too ("sleepTimerDueAt", wall-clock seconds since 1970), so that a
// restart while armed arms the countdown again for the time left instead of showing a timer
// that never stops anything.

#include <chrono>

#include "app/AppDelegate.h"
#include "platform/runloop/RunLoop.h"
#include "settings/EngineSettings.h"

namespace nimbrel {

void AppDelegate::startThisTimer()
{
    bool const armed = m_store.boolForKey(settings::keys::timerInOperation);
    auto const seconds = static_cast<std::int32_t>(m_store.integerForKey(settings::keys::sleepTiming));
    if (m_stopAudioTimer)
        m_stopAudioTimer->invalidate();
    if (!armed || seconds < 1) {
        // Nothing pending: no due time either. A flag left YES stays YES.
        m_store.remove(settings::keys::sleepTimerDueAt);
        return;
    }
    m_stopAudioTimer = m_loop.scheduleTimer(seconds, false, [this](platform::Timer& timer) { timerStop(timer); });
    m_store.setFloat(m_wallClock() + seconds, settings::keys::sleepTimerDueAt);
    m_store.synchronize();
}

void AppDelegate::killTimer()
{
    if (m_stopAudioTimer)
        m_stopAudioTimer->invalidate();
    m_store.setBool(false, settings::keys::timerInOperation);
    m_store.remove(settings::keys::sleepTiming);
    m_store.remove(settings::keys::sleepTimerDueAt);
    m_store.synchronize();
}

void AppDelegate::timerStop(platform::Timer& /*firing*/)
{
    if (m_stopAudioTimer)
        m_stopAudioTimer->invalidate();
    // Sound is told to stop before the flag is cleared, so the screen updates afterwards.
    stopAll();
    m_store.setBool(false, settings::keys::timerInOperation);
    m_store.remove(settings::keys::sleepTiming);
    m_store.remove(settings::keys::sleepTimerDueAt);
    m_store.synchronize();
}

void AppDelegate::restoreSleepTimer()
{
    if (!m_store.boolForKey(settings::keys::timerInOperation)) {
        if (m_store.hasKey(settings::keys::sleepTimerDueAt))
            m_store.remove(settings::keys::sleepTimerDueAt);
        return;
    }
    double const left = m_store.floatForKey(settings::keys::sleepTimerDueAt) - m_wallClock();
    if (!m_store.hasKey(settings::keys::sleepTimerDueAt) || left <= 0) {
        killTimer();
        return;
    }
    m_stopAudioTimer = m_loop.scheduleTimer(left, false, [this](platform::Timer& timer) { timerStop(timer); });
}

}
