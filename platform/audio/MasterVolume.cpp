/*
 * Keeps the master gain as a ramp in the shared core and sends the mixer a copy of each new one,
 * so both sides work out the same fade from the same start time.
 */
#include "platform/audio/MasterVolume.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioCore.h"

namespace nimbrel::platform {

MasterVolume MasterVolume::of(AudioSystem& system)
{
    MasterVolume master;
    master.m_core = system.core();
    return master;
}

void MasterVolume::setVolume(float volume, double seconds)
{
    if (!m_core)
        return;
    float const target = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    Ticks const now = m_core->now();
    double const length = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 86400.0) : 0.0;
    // Starting from the value reached by now lets a new fade interrupt a running one without a
    // jump.
    m_core->masterVolume = VolumeRamp { m_core->masterVolume.valueAt(now), target, now, length };
    m_core->send(MixerCommand { MixerCommand::Type::Master, nullptr, now, m_core->masterVolume, 0, 0 });
}

float MasterVolume::volume() const
{
    return m_core ? m_core->masterVolume.valueAt(m_core->now()) : 1.0f;
}

float MasterVolume::targetVolume() const
{
    return m_core ? m_core->masterVolume.target : 1.0f;
}

}
