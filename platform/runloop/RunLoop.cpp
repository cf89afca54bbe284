#include "platform/runloop/RunLoop.h"

#include <algorithm>
#include <utility>

namespace nimbrel::platform {

RunLoop::RunLoop(Clock& clock)
    : m_clock(clock)
{
    m_clock.attach(this);
}

RunLoop::~RunLoop()
{
    m_clock.detach(this);
}

void RunLoop::add(std::shared_ptr<Timer> const& timer, RunLoopMode mode)
{
    if (!timer || !timer->isValid())
        return;
    timer->m_mode = mode;
    schedule(timer, m_clock.nowTicks() + timer->intervalTicks());
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval, bool repeats, Timer::Action action, RunLoopMode mode)
{
    auto timer = Timer::create(interval, repeats, std::move(action));
    add(timer, mode);
    return timer;
}

void RunLoop::performAfter(double delay, std::function<void()> action)
{
    scheduleTimer(delay, false, [action = std::move(action)](Timer&) { action(); });
}

void RunLoop::schedule(std::shared_ptr<Timer> const& timer, Ticks fireDate)
{
    // A rescheduled timer gets a new sequence number; its old entry goes stale and is skipped.
    timer->m_fireDate = fireDate;
    timer->m_sequence = m_nextSequence++;
    m_timers.insert(Entry { fireDate, timer->m_sequence, timer });
    // The driver re-arms after every turn; a timer added outside a turn must wake it.
    if (!m_inTurn)
        wake();
}

void RunLoop::wake()
{
    std::function<void()> wakeup;
    {
        std::lock_guard lock(m_postedMutex);
        wakeup = m_wakeup;
    }
    if (wakeup)
        wakeup();
}

void RunLoop::post(std::function<void()> work)
{
    std::function<void()> wakeup;
    {
        std::lock_guard lock(m_postedMutex);
        m_posted.push_back(std::move(work));
        wakeup = m_wakeup;
    }
    if (wakeup)
        wakeup();
}

void RunLoop::setWakeup(std::function<void()> wakeup)
{
    std::lock_guard lock(m_postedMutex);
    m_wakeup = std::move(wakeup);
}

void RunLoop::setMode(RunLoopMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Timers that waited are due now; the driver's timer was armed for the other mode.
    wake();
}

bool RunLoop::mayRun(Timer const& timer) const
{
    return timer.m_mode == RunLoopMode::Common || timer.m_mode == m_mode;
}

bool RunLoop::isCurrent(Entry const& entry) const
{
    return entry.timer->isValid() && entry.timer->m_sequence == entry.sequence;
}

std::set<RunLoop::Entry>::iterator RunLoop::firstRunnable()
{
    // Stale entries (invalidated or rescheduled timers) are dropped on the way.
    auto it = m_timers.begin();
    while (it != m_timers.end()) {
        if (!isCurrent(*it))
            it = m_timers.erase(it);
        else if (!mayRun(*it->timer))
            ++it;
        else
            break;
    }
    return it;
}

std::optional<Ticks> RunLoop::nextFireTicks()
{
    auto it = firstRunnable();
    if (it == m_timers.end())
        return std::nullopt;
    return it->fireDate;
}

std::optional<double> RunLoop::nextFireDate()
{
    if (auto ticks = nextFireTicks())
        return toSeconds(*ticks);
    return std::nullopt;
}

std::size_t RunLoop::scheduledCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_timers.begin(), m_timers.end(), [this](Entry const& entry) { return isCurrent(entry); }));
}

void RunLoop::runTurn()
{
    bool const nested = m_inTurn;
    m_inTurn = true;
    runPosted();
    runDueTimers();
    if (!nested) {
        runHooks();
        m_inTurn = false;
    }
}

void RunLoop::runPosted()
{
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(m_postedMutex);
        posted.swap(m_posted);
    }
    for (auto& work : posted)
        work();
}

void RunLoop::runDueTimers()
{
    // Timers due now run in fire-date order; ones they schedule for now run in the same turn.
    Ticks const time = m_clock.nowTicks();
    for (;;) {
        auto it = firstRunnable();
        if (it == m_timers.end() || it->fireDate > time)
            return;
        auto timer = it->timer;
        Ticks const fireDate = it->fireDate;
        m_timers.erase(it);
        if (timer->repeats()) {
            // One fire for all the intervals missed (while the loop was in another mode, or
            // the process was busy); the next date stays on the original cadence.
            Ticks const interval = timer->intervalTicks();
            Ticks next = fireDate + interval;
            if (next <= time)
                next = fireDate + ((time - fireDate) / interval + 1) * interval;
            schedule(timer, next);
        }
        timer->fire();
    }
}

void RunLoop::runHooks()
{
    m_hooks.notify();
}

Subscription RunLoop::addEndOfTurnHook(std::function<void()> hook)
{
    return m_hooks.add(std::move(hook));
}

}
