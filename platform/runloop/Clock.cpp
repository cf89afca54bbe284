#include "platform/runloop/Clock.h"

#include <algorithm>
#include <chrono>

namespace nimbrel::platform {

static double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

SteadyClock::SteadyClock()
    : m_origin(steadySeconds())
{
}

double SteadyClock::now() const
{
    return steadySeconds() - m_origin;
}

void ManualClock::detach(ClockDriven* driven)
{
    if (m_driven == driven)
        m_driven = nullptr;
}

void ManualClock::advance(double seconds)
{
    Ticks const target = m_now + std::max<Ticks>(toTicks(seconds), 0);
    if (!m_driven) {
        m_now = target;
        return;
    }
    // Posted work first, at the present time.
    m_driven->runTurn();
    while (auto due = m_driven->nextFireTicks()) {
        if (*due > target)
            break;
        // A timer already overdue (it waited out a Tracking spell) fires at the present time.
        m_now = std::max(m_now, *due);
        m_driven->runTurn();
    }
    if (m_now != target) {
        m_now = target;
        m_driven->runTurn();
    }
}

}
