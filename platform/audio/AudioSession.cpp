#include "platform/audio/AudioSession.h"

namespace nimbrel::platform {

struct AudioSession::Observation::Entry {
    InterruptionObserver observer;
};

AudioSession::Observation::~Observation() = default;

bool AudioSession::setActive(bool active)
{
    m_active = active;
    return true;
}

AudioSession::Observation AudioSession::addInterruptionObserver(InterruptionObserver observer)
{
    auto entry = std::make_shared<Observation::Entry>(Observation::Entry { std::move(observer) });
    std::erase_if(m_observers, [](auto const& weak) { return weak.expired(); });
    m_observers.push_back(entry);
    return Observation(std::move(entry));
}

void AudioSession::postInterruption(int type)
{
    // Observers added during the notification wait for the next one; removed ones are skipped.
    auto const observers = m_observers;
    for (auto const& weak : observers) {
        if (auto entry = weak.lock())
            entry->observer(type);
    }
}

}
