#include "platform/runloop/Timer.h"

namespace nimbrel::platform {

std::shared_ptr<Timer> Timer::create(double interval, bool repeats, Action action)
{
    return std::make_shared<Timer>(interval, repeats, std::move(action));
}

Timer::Timer(double interval, bool repeats, Action action)
    : m_interval(interval > 0 ? interval : 0)
    , m_repeats(repeats)
    , m_action(std::make_shared<Action>(std::move(action)))
{
}

void Timer::fire()
{
    if (!m_valid)
        return;
    auto keepAlive = shared_from_this();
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
