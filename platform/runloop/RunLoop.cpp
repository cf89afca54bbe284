#include "platform/runloop/RunLoop.h"

#include <cmath>

namespace nimbrel::platform {

RunLoop::RunLoop(Clock& clock) : m_clock(clock) { m_clock.attach(this); }

RunLoop::~RunLoop() { m_clock.detach(this); }

void RunLoop::add(std::shared_ptr<Timer> const& timer, RunLoopMode mode)
{
    if (!timer || !timer->isValid())
        return;
    timer->m_mode = mode;
    schedule(timer, now() + timer->interval());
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

void RunLoop::schedule(std::shared_ptr<Timer> const& timer, double fireDate)
{
    // A rescheduled timer gets a new sequence number; its old entry goes stale and is skipped.
    timer->m_scheduled = true;
    timer->m_fireDate = fireDate;
    timer->m_sequence = m_nextSequence++;
    m_timers.insert(Entry { fireDate, timer->m_sequence, timer });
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

bool RunLoop::mayRun(Timer const& timer) const
{
    return timer.m_mode == RunLoopMode::Common || timer.m_mode == m_mode;
}

bool RunLoop::isCurrent(Entry const& entry) const
{
    return entry.timer->isValid() && entry.timer->m_sequence == entry.sequence;
}

std::optional<double> RunLoop::nextFireDate()
{
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (!isCurrent(*it)) {
            it = m_timers.erase(it);
            continue;
        }
        if (mayRun(*it->timer))
            return it->fireDate;
        ++it;
    }
    return std::nullopt;
}

std::size_t RunLoop::scheduledCount() const
{
    std::size_t count = 0;
    for (auto const& entry : m_timers)
        count += isCurrent(entry) ? 1 : 0;
    return count;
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
    // Only timers due now run in this turn; ones they schedule for now run in the same turn.
    double const time = now();
    for (;;) {
        auto it = m_timers.begin();
        while (it != m_timers.end() && (!isCurrent(*it) || !mayRun(*it->timer))) {
            if (!isCurrent(*it))
                it = m_timers.erase(it);
            else
                ++it;
        }
        if (it == m_timers.end() || it->fireDate > time)
            return;
        auto timer = it->timer;
        m_timers.erase(it);
        timer->m_scheduled = false;
        if (timer->repeats()) {
            // One fire for every missed interval; the next date stays on the original cadence.
            double next = timer->m_fireDate + timer->interval();
            if (timer->interval() <= 0)
                next = time + 1e-3;
            else if (next <= time)
                next += std::ceil((time - next) / timer->interval() + 1e-9) * timer->interval();
            if (next <= time)
                next += timer->interval();
            schedule(timer, next);
        }
        timer->fire();
    }
}

void RunLoop::runHooks()
{
    // Copy the ids first: a hook may add or remove hooks.
    std::vector<std::uint64_t> ids;
    ids.reserve(m_hooks.size());
    for (auto const& hook : m_hooks)
        ids.push_back(hook.id);
    for (auto id : ids) {
        for (auto& hook : m_hooks) {
            if (hook.id == id) {
                auto run = hook.run;
                run();
                break;
            }
        }
    }
}

RunLoop::HookHandle RunLoop::addEndOfTurnHook(std::function<void()> hook)
{
    auto id = m_nextHookId++;
    m_hooks.push_back(Hook { id, std::move(hook) });
    return HookHandle(this, id);
}

RunLoop::HookHandle::HookHandle(HookHandle&& other) noexcept : m_loop(other.m_loop), m_id(other.m_id)
{
    other.m_loop = nullptr;
}

RunLoop::HookHandle& RunLoop::HookHandle::operator=(HookHandle&& other) noexcept
{
    if (this != &other) {
        release();
        m_loop = other.m_loop;
        m_id = other.m_id;
        other.m_loop = nullptr;
    }
    return *this;
}

RunLoop::HookHandle::~HookHandle() { release(); }

void RunLoop::HookHandle::release()
{
    if (!m_loop)
        return;
    std::erase_if(m_loop->m_hooks, [id = m_id](Hook const& hook) { return hook.id == id; });
    m_loop = nullptr;
}

}
