#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/ObserverList.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/Timer.h"

namespace nimbrel::platform {

// The main run loop: timers ordered by fire date (ties in the order they were scheduled),
// work posted from other threads, and end-of-turn hooks (the UI commits its changes there).
//
// A turn runs the posted work, then every timer due at the clock's present time that may
// run in the loop's mode, then the end-of-turn hooks. While the loop is in Tracking mode,
// Default-mode timers wait; when it returns, a one-shot timer fires late and a repeating one
// fires once for all the intervals it missed, then keeps its original cadence.
//
// Fire dates are whole nanoseconds of the injected clock, so timers due at the same moment tie
// exactly, however their dates were reached.
//
// Who turns the loop: ManualClock::advance in tests and the offline renderer, MainLoopDriver
// (a Boost.Asio io_context) in the app. Everything but post() and wake() is main-thread only.
class RunLoop final : public ClockDriven {
public:
    explicit RunLoop(Clock& clock);
    ~RunLoop() override;
    RunLoop(RunLoop const&) = delete;
    RunLoop& operator=(RunLoop const&) = delete;

    Clock& clock() const { return m_clock; }
    double now() const { return m_clock.now(); }

    // Schedules the timer to fire after its interval from now, in the given mode. Adding a
    // timer that is already scheduled reschedules it; an invalid timer is ignored.
    void add(std::shared_ptr<Timer> const& timer, RunLoopMode mode = RunLoopMode::Default);
    // Creates and adds a timer at once.
    std::shared_ptr<Timer> scheduleTimer(
        double interval, bool repeats, Timer::Action action, RunLoopMode mode = RunLoopMode::Default);
    // A one-shot call after the delay in the default mode. It cannot be cancelled.
    void performAfter(double delay, std::function<void()> action);

    // Thread-safe: the work runs on the main thread at the start of the next turn.
    void post(std::function<void()> work);
    // Called when the driver must turn the loop soon: work was posted (from any thread), the
    // mode changed, or a timer was added outside a turn (the driver re-arms after each turn).
    void setWakeup(std::function<void()> wakeup);
    // Thread-safe: asks the driver for a turn with no work of its own, for a caller that changed
    // what the loop will do (ran its work outside a turn, scheduled a timer) and wants the
    // timers and end-of-turn hooks to follow at once.
    void wake();

    // Switching back to Default wakes the driver so that waiting timers fire at its next turn
    // (on the manual clock: at the next advance, even advance(0)).
    void setMode(RunLoopMode mode);
    RunLoopMode mode() const { return m_mode; }

    // Hooks run at the end of every turn in the order added, until their subscription ends (a
    // hook may end its own or add hooks; added ones run from the next turn). A subscription may
    // outlive its loop.
    [[nodiscard]] Subscription addEndOfTurnHook(std::function<void()> hook);

    // The earliest fire date of a timer that may run in the present mode (the driver arms its
    // timer for it); overdue timers report their original date.
    std::optional<double> nextFireDate();

    // ClockDriven
    std::optional<Ticks> nextFireTicks() override;
    void runTurn() override;

    // Number of valid scheduled timers (for tests and diagnostics).
    std::size_t scheduledCount() const;

private:
    struct Entry {
        Ticks fireDate;
        std::uint64_t sequence;
        std::shared_ptr<Timer> timer;
        bool operator<(Entry const& other) const
        {
            return fireDate != other.fireDate ? fireDate < other.fireDate : sequence < other.sequence;
        }
    };

    bool mayRun(Timer const& timer) const;
    bool isCurrent(Entry const& entry) const;
    void schedule(std::shared_ptr<Timer> const& timer, Ticks fireDate);
    std::set<Entry>::iterator firstRunnable();
    void runPosted();
    void runDueTimers();
    void runHooks();

    Clock& m_clock;
    RunLoopMode m_mode { RunLoopMode::Default };
    std::set<Entry> m_timers;
    std::uint64_t m_nextSequence { 1 };

    std::mutex m_postedMutex;
    std::vector<std::function<void()>> m_posted;
    std::function<void()> m_wakeup;

    ObserverList<> m_hooks;
    bool m_inTurn { false };
};

}
