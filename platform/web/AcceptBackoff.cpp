/*
 * Tracks one spell of descriptor shortage, from the first failed() to the next succeeded().
 */
#include "platform/web/AcceptBackoff.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <string>

namespace nimbrel::web {

double AcceptBackoff::failed(double now, bool turnedAway)
{
    if (!m_failing) {
        m_failing = true;
        // Remembered so that the closing message appears only if the opening one did.
        m_logged = now - m_lastLogged >= logInterval;
        if (m_logged) {
            m_lastLogged = now;
            platform::log("web: out of file descriptors; new connections wait until some are free");
        }
    }
    if (turnedAway)
        ++m_turnedAway;
    // Returns the delay from before the doubling, so successive failures give 0.1, 0.2, 0.4, 0.8
    // and then 1.0 seconds.
    double const delay = m_delay;
    m_delay = std::min(m_delay * 2, maximum);
    return delay;
}

void AcceptBackoff::succeeded()
{
    if (m_failing && m_logged) {
        platform::log("web: accepting connections again (" + std::to_string(m_turnedAway)
            + " turned away while out of file descriptors)");
    }
    m_failing = false;
    m_turnedAway = 0;
    m_delay = minimum;
}

}
