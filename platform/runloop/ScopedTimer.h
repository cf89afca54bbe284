#pragma once

#include <memory>
#include <utility>

#include "platform/runloop/Timer.h"

namespace nimbrel::platform {

// A timer held as a member by whoever schedules it. Holding a new timer invalidates the one
// held before, and destroying the holder invalidates the one it holds, so an object that dies
// never leaves a timer behind that would call into it. Main thread only.
class ScopedTimer {
public:
    ScopedTimer() = default;
    ~ScopedTimer() { invalidate(); }
    ScopedTimer(ScopedTimer const&) = delete;
    ScopedTimer& operator=(ScopedTimer const&) = delete;

    // Invalidates the timer held so far (unless it is the same one) and holds this one.
    ScopedTimer& operator=(std::shared_ptr<Timer> timer)
    {
        if (m_timer && m_timer != timer)
            m_timer->invalidate();
        m_timer = std::move(timer);
        return *this;
    }

    void invalidate()
    {
        if (m_timer)
            m_timer->invalidate();
    }
    bool isValid() const { return m_timer && m_timer->isValid(); }
    // The timer held (possibly already invalid); empty before the first one.
    std::shared_ptr<Timer> const& get() const { return m_timer; }
    Timer* operator->() const { return m_timer.get(); }

private:
    std::shared_ptr<Timer> m_timer;
};

}
