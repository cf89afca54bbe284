#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/runloop/Clock.h"

namespace nimbrel::platform {

class RunLoop;

enum class RunLoopMode {
    Default, // the mode timers wait in while a control is being dragged
    Tracking, // the loop's mode while the page reports a drag
    Common, // timers added in this mode fire in both
};

// A one-shot or repeating timer carrying a closure. It fires only once added to a run loop
// (RunLoop::add); fire() runs the action at once. Main thread only.
//
// A repeating timer's interval is at least 0.1 ms (a shorter or non-positive one would spin);
// a one-shot timer may have interval 0 and then fires as soon as the loop next runs its timers.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Action = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> create(double interval, bool repeats, Action action);
    Timer(double interval, bool repeats, Action action);

    // Runs the action now, inside the call. A one-shot timer is invalid afterwards; a repeating
    // one keeps its schedule. A timer never added to a loop does not fire again afterwards.
    void fire();
    // The timer never fires afterwards and releases its closure; harmless if already invalid.
    void invalidate();
    bool isValid() const { return m_valid; }

    double interval() const { return m_interval; }
    bool repeats() const { return m_repeats; }
    // When the timer is next due on its loop, in the clock's seconds (meaningful once added).
    double fireDate() const { return toSeconds(m_fireDate); }

    static constexpr double minimumRepeatingInterval = 1e-4;

private:
    friend class RunLoop;

    Ticks intervalTicks() const { return toTicks(m_interval); }

    double m_interval { 0 };
    bool m_repeats { false };
    bool m_valid { true };
    RunLoopMode m_mode { RunLoopMode::Default };
    Ticks m_fireDate { 0 };
    std::uint64_t m_sequence { 0 };
    // Shared so that invalidating from inside the action does not destroy the running closure.
    std::shared_ptr<Action> m_action;
};

}
