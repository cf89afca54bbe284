#include "engine/SleepTimer.h"

#include <chrono>
#include <cstdio>

#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"
#include "settings/EngineSettings.h"

namespace nimbrel {

namespace keys = settings::keys;

namespace {
double systemWallClock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
}

SleepTimer::SleepTimer(platform::RunLoop& loop, platform::SettingsStore& store, WallClock wallClock,
    std::function<void()> stopStorm, CountdownObserver countdown)
    : m_loop(loop)
    , m_store(store)
    , m_wallClock(wallClock ? std::move(wallClock) : WallClock(systemWallClock))
    , m_stopStorm(std::move(stopStorm))
    , m_countdown(std::move(countdown))
{
}

void SleepTimer::tellCountdown(std::optional<double> secondsLeft) const
{
    if (m_countdown)
        m_countdown(secondsLeft);
}

void SleepTimer::startThisTimer()
{
    bool const armed = settings::read(m_store, keys::timerInOperation);
    auto const seconds = static_cast<std::int32_t>(settings::read(m_store, keys::sleepTiming));
    m_stopAudioTimer.invalidate();
    if (!armed || seconds < 1) {
        // Nothing pending: no due time either. A flag left YES stays YES.
        m_store.remove(keys::sleepTimerDueAt);
        tellCountdown(std::nullopt);
        return;
    }
    m_stopAudioTimer = m_loop.scheduleTimer(seconds, false, [this](platform::Timer& timer) { timerStop(timer); });
    settings::write(m_store, keys::sleepTimerDueAt, m_wallClock() + seconds);
    m_store.synchronize();
    tellCountdown(seconds);
}

void SleepTimer::clearStoredTimer()
{
    settings::write(m_store, keys::timerInOperation, false);
    m_store.remove(keys::sleepTiming);
    m_store.remove(keys::sleepTimerDueAt);
    m_store.synchronize();
}

void SleepTimer::killTimer()
{
    m_stopAudioTimer.invalidate();
    clearStoredTimer();
    tellCountdown(std::nullopt);
}

void SleepTimer::timerStop(platform::Timer& /*firing*/)
{
    m_stopAudioTimer.invalidate();
    // Sound is told to stop before the flag is cleared, so the screen updates afterwards.
    m_stopStorm();
    clearStoredTimer();
}

std::optional<double> SleepTimer::pendingDueAt() const
{
    if (!settings::read(m_store, keys::timerInOperation) || !m_store.holdsNumber(keys::sleepTimerDueAt))
        return std::nullopt;
    double const due = settings::read(m_store, keys::sleepTimerDueAt);
    double const left = due - m_wallClock();
    // Written as a comparison that not-a-number fails.
    if (left > 0 && left <= longestCountdown)
        return due;
    return std::nullopt;
}

void SleepTimer::restore()
{
    if (!settings::read(m_store, keys::timerInOperation)) {
        if (m_store.hasKey(keys::sleepTimerDueAt))
            m_store.remove(keys::sleepTimerDueAt);
        return;
    }
    if (auto const due = pendingDueAt()) {
        double const left = *due - m_wallClock();
        m_stopAudioTimer = m_loop.scheduleTimer(left, false, [this](platform::Timer& timer) { timerStop(timer); });
        tellCountdown(left);
        return;
    }
    // A stop that fell due while the app was not running (or was never stored) simply ends the
    // timer; one that is not a time the picker can set is worth a line.
    bool const number = m_store.holdsNumber(keys::sleepTimerDueAt);
    double const due = settings::read(m_store, keys::sleepTimerDueAt);
    if (m_store.hasKey(keys::sleepTimerDueAt) && !(number && due <= m_wallClock())) {
        char shown[32] = "not a number";
        if (number)
            std::snprintf(shown, sizeof shown, "%.17g", due);
        platform::logf(
            "Sleep timer off: its stored stop time (sleepTimerDueAt = %s) is not within a day from now", shown);
    }
    killTimer();
}

}
