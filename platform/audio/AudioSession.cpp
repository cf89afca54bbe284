/*
 * Keeps activation as a plain flag that holds nothing back, and hands interruption types to the
 * subscribed observers.
 */
#include "platform/audio/AudioSession.h"

namespace nimbrel::platform {

bool AudioSession::setActive(bool active)
{
    m_active = active;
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
