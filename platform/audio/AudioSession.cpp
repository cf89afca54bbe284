#include "platform/audio/AudioSession.h"

namespace nimbrel::platform {

bool AudioSession::setActive(bool active)
{
    m_active = active;
    return true;
}

bool AudioSession::setCategory(AudioSessionCategory category, std::uint32_t options)
{
    m_category = category;
    m_options = options;
    return true;
}

Subscription AudioSession::addInterruptionObserver(InterruptionObserver observer)
{
    return m_observers.add(std::move(observer));
}

void AudioSession::postInterruption(int type)
{
    m_observers.notify(type);
}

}
