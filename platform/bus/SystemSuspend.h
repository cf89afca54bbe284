#pragma once

#include <string>

namespace nimbrel::platform {

// Asks systemd-logind to suspend the computer (org.freedesktop.login1.Manager.Suspend, not
// interactive: no password prompt is wanted at night), on the system bus or, when `busAddress`
// is given, on that bus. Waits for the answer for a few seconds at most. Empty when logind took
// the request; otherwise one line saying why not (no bus, no logind, refused).
std::string requestSystemSuspend(std::string const& busAddress = {});

}
