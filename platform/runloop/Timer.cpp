#include "platform/runloop/Timer.h"

#include <algorithm>

namespace nimbrel::platform {

// Keeps tick arithmetic finite: NaN counts as 0, and nothing waits longer than 30 years.
static double sanitizedInterval(double interval, bool repeats)
{
    constexpr double longest = 1e9;
    double const floor = repeats ? Timer::minimumRepeatingInterval : 0.0;
    if (!(interval > floor))
        return floor;
    return std::min(interval, longest);
}

std::shared_ptr<Timer> Timer::create(double interval, bool repeats, Action action)
{
    return std::make_shared<Timer>(interval, repeats, std::move(action));
}

Timer::Timer(double interval, bool repeats, Action action)
    : m_interval(sanitizedInterval(interval, repeats))
    , m_repeats(repeats)
    , m_action(std::make_shared<Action>(std::move(action)))
{
}

void Timer::fire()
{
    if (!m_valid)
        return;
    // Keeps the timer alive if the action drops the last reference to it.
    auto keepAlive = weak_from_this().lock();
    auto action = m_action;
    if (!m_repeats)
        invalidate();
    if (action && *action)
        (*action)(*this);
}

void Timer::invalidate()
{
    m_valid = false;
    m_action.reset();
}

}
