/*
 * Runs the given request when the engine reports the end of sleep, and passes a refusal to the log
 * and to the optional m_tell.
 */
#include "app/SuspendAfterSleep.h"

#include "platform/log/Log.h"
#include "settings/EngineSettings.h"

namespace nimbrel {

SuspendAfterSleep::SuspendAfterSleep(StormEngine& engine, platform::SettingsStore& store, Request request, Tell tell)
    : m_store(store)
    , m_request(std::move(request))
    , m_tell(std::move(tell))
    , m_registration(engine.observeSleepEnd([this] { sleepEnded(); }))
{
}

void SuspendAfterSleep::sleepEnded()
{
    // Read only now, so a change made during the countdown still counts.
    if (!settings::read(m_store, settings::keys::sleepThenSuspend))
        return;
    // m_request has no empty check, unlike m_tell: calling an empty std::function throws.
    if (auto const why = m_request(); !why.empty()) {
        std::string const line = "The computer could not be suspended (" + platform::escapedForLog(why) + ")";
        platform::log(line + "; Nimbrel runs on");
        if (m_tell)
            m_tell(line);
        return;
    }
    platform::log("The sleep timer has ended; the computer was asked to suspend");
}

}
