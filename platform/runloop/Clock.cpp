#include "platform/runloop/Clock.h"

#include <chrono>

namespace nimbrel::platform {

static double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

SteadyClock::SteadyClock() : m_origin(steadySeconds()) { }

double SteadyClock::now() const { return steadySeconds() - m_origin; }

void ManualClock::detach(ClockDriven* driven)
{
    if (m_driven == driven)
        m_driven = nullptr;
}

void ManualClock::advance(double seconds)
{
    double const target = m_now + (seconds > 0 ? seconds : 0);
    if (!m_driven) {
        m_now = target;
        return;
    }
    // Posted work first, at the present time.
    m_driven->runTurn();
    while (auto next = m_driven->nextFireDate()) {
        if (*next > target)
            break;
        if (*next > m_now)
            m_now = *next;
        m_driven->runTurn();
    }
    m_now = target;
    m_driven->runTurn();
}

}
