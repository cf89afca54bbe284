#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/StormEngine.h"

namespace nimbrel {

// "Then: suspend the computer": when the storm the sleep timer stopped has faded out and
// "sleepThenSuspend" is on, the computer is asked to suspend, once. A refusal (or no logind, no
// system bus) is one line in the log and on the page; the app runs on. Main thread.
class SuspendAfterSleep {
public:
    // Asks for the suspend: empty when taken, else why not (requestSystemSuspend in the app).
    using Request = std::function<std::string()>;
    // Shows a line on the page.
    using Tell = std::function<void(std::string const&)>;

    SuspendAfterSleep(StormEngine& engine, platform::SettingsStore& store, Request request, Tell tell);

private:
    void sleepEnded();

    platform::SettingsStore& m_store;
    Request m_request;
    Tell m_tell;
    platform::Subscription m_registration;
};

}
