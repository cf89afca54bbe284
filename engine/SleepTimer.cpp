#include "engine/SleepTimer.h"

#include <chrono>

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

SleepTimer::SleepTimer(
    platform::RunLoop& loop, platform::SettingsStore& store, WallClock wallClock, std::function<void()> stopStorm)
    : m_loop(loop)
    , m_store(store)
    , m_wallClock(wallClock ? std::move(wallClock) : WallClock(systemWallClock))
    , m_stopStorm(std::move(stopStorm))
{
}

void SleepTimer::startThisTimer()
{
    bool const armed = settings::read(m_store, keys::timerInOperation);
    auto const seconds = static_cast<std::int32_t>(settings::read(m_store, keys::sleepTiming));
    m_stopAudioTimer.invalidate();
    if (!armed || seconds < 1) {
        // Nothing pending: no due time either. A flag left YES stays YES.
        m_store.remove(keys::sleepTimerDueAt);
        return;
    }
    m_stopAudioTimer = m_loop.scheduleTimer(seconds, false, [this](platform::Timer& timer) { timerStop(timer); });
    settings::write(m_store, keys::sleepTimerDueAt, m_wallClock() + seconds);
    m_store.synchronize();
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
}

void SleepTimer::timerStop(platform::Timer& /*firing*/)
{
    m_stopAudioTimer.invalidate();
    // Sound is told to stop before the flag is cleared, so the screen updates afterwards.
    m_stopStorm();
    clearStoredTimer();
}

void SleepTimer::restore()
{
    if (!settings::read(m_store, keys::timerInOperation)) {
        if (m_store.hasKey(keys::sleepTimerDueAt))
            m_store.remove(keys::sleepTimerDueAt);
        return;
    }
    double const left = settings::read(m_store, keys::sleepTimerDueAt) - m_wallClock();
    if (!m_store.hasKey(keys::sleepTimerDueAt) || left <= 0) {
        killTimer();
        return;
    }
    m_stopAudioTimer = m_loop.scheduleTimer(left, false, [this](platform::Timer& timer) { timerStop(timer); });
}

}
