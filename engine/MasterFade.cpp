/*
 * Drives the gain of the whole mix for the sleep countdown and for sudden silences. countdownArmed
 * works out the fade's start and end on the run loop's clock, then step issues one short ramp per
 * second along the curve from gainAt. While m_silenced is set, the steps leave the mix alone until
 * stormStarted clears it. disarm tells the countdown methods whether there was a fade to end.
 */
#include "engine/MasterFade.h"

#include <algorithm>
#include <cmath>

#include "platform/runloop/RunLoop.h"
#include "settings/EngineSettings.h"

namespace nimbrel {

namespace {
// A called-off fade returns as the storm's own fades do.
constexpr double cancelReturnSeconds = 3.0;
}

MasterFade::MasterFade(platform::RunLoop& loop, platform::SettingsStore& store, platform::MasterVolume master)
    : m_loop(loop)
    , m_store(store)
    , m_master(std::move(master))
{
}

float MasterFade::gainAt(double progress)
{
    double const p = std::clamp(progress, 0.0, 1.0);
    // Equal decibels per unit of progress: 0 gives 1.0, 0.5 gives -30 dB or about 0.032, and 1
    // gives 0.001, which is not yet zero.
    return static_cast<float>(std::pow(10.0, -fadeDepthDb * p / 20.0));
}

double MasterFade::progressAt(double time) const
{
    double const length = m_fadeEnd - m_fadeStart;
    // A fade without length counts as finished, which also avoids dividing by zero.
    return length > 0 ? (time - m_fadeStart) / length : 1.0;
}

void MasterFade::countdownArmed(double secondsLeft)
{
    bool const wasArmed = m_armed;
    m_begin.invalidate();
    m_steps.invalidate();
    // With 600 s left and a 900 s setting the fade is cut to 600 s and begins at once.
    double const fade = std::min(settings::readSleepFadeSeconds(m_store), secondsLeft);
    m_armed = fade > 0;
    if (!m_armed) {
        if (wasArmed && !m_silenced)
            m_master.setVolume(1.0f, cancelReturnSeconds);
        return;
    }
    double const now = m_loop.clock().now();
    m_fadeEnd = now + secondsLeft;
    m_fadeStart = m_fadeEnd - fade;
    // A countdown armed again mid-fade starts its fade from where the mix is.
    if (wasArmed && !m_silenced && m_master.targetVolume() < 1.0f)
        m_master.setVolume(1.0f, cancelReturnSeconds);
    auto begin = [this] {
        // The repeating timer first fires after a full interval, so the first segment is issued by
        // hand.
        step();
        m_steps = m_loop.scheduleTimer(
            stepSeconds, true, [this](platform::Timer&) { step(); }, platform::RunLoopMode::Common);
    };
    if (m_fadeStart <= now)
        begin();
    else
        m_begin = m_loop.scheduleTimer(
            m_fadeStart - now, false, [begin](platform::Timer&) { begin(); }, platform::RunLoopMode::Common);
}

void MasterFade::step()
{
    double const now = m_loop.clock().now();
    // Each ramp aims at the gain due when it ends. With 0.4 s left, the last one is shortened to
    // 0.4 s.
    double const until = std::min(now + stepSeconds, m_fadeEnd);
    if (until <= now) {
        m_steps.invalidate();
        return;
    }
    if (!m_silenced)
        m_master.setVolume(gainAt(progressAt(until)), until - now);
}

bool MasterFade::disarm()
{
    if (!m_armed)
        return false;
    m_armed = false;
    m_begin.invalidate();
    m_steps.invalidate();
    return true;
}

void MasterFade::countdownCancelled()
{
    if (disarm() && !m_silenced)
        m_master.setVolume(1.0f, cancelReturnSeconds);
}

void MasterFade::countdownEnded()
{
    // Already 60 dB down: the last step to nothing is not heard as a step.
    if (disarm())
        silence(0.1);
}

void MasterFade::silence(double seconds)
{
    m_silenced = true;
    m_master.setVolume(0.0f, seconds);
}

void MasterFade::stormStopped()
{
    if (m_master.targetVolume() < 1.0f)
        m_silenced = true;
}

void MasterFade::stormStarted()
{
    if (!m_silenced)
        return;
    m_silenced = false;
    double const now = m_loop.clock().now();
    // Aims at where the fade will be once the return is over, so the next step continues without a
    // jump. Starting 30 s into a 60 s fade, progress at 30.3 s is 0.505, a gain of about 0.031.
    // Before the fade's start the mix returns to full.
    float const target = m_armed && now >= m_fadeStart ? gainAt(progressAt(now + returnSeconds)) : 1.0f;
    m_master.setVolume(target, returnSeconds);
}

}
