#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace nimbrel::platform {

// Times are seconds (double) at the interfaces and whole nanoseconds inside the run loop and the
// manual clock, so that sums of steps such as 10 x 0.1 s land exactly on 1.0 s and two timers
// due at the same moment compare equal.
using Ticks = std::int64_t;
inline Ticks toTicks(double seconds)
{
    return static_cast<Ticks>(std::llround(seconds * 1e9));
}
inline double toSeconds(Ticks ticks)
{
    return static_cast<double>(ticks) / 1e9;
}

// What a clock drives when it is advanced by hand: the run loop registers itself so that
// ManualClock::advance can fire every timer that falls due, each at its own time.
class ClockDriven {
public:
    virtual ~ClockDriven() = default;
    // The earliest fire date that may run in the current mode, if any.
    virtual std::optional<Ticks> nextFireTicks() = 0;
    // Runs posted work and every timer due at the clock's present time, then end-of-turn hooks.
    virtual void runTurn() = 0;
};

// Time in seconds on a monotonic scale. Engine and UI code ask the injected clock, never
// the wall clock, so tests can move time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    // The same time in whole nanoseconds (exact for the manual clock).
    virtual Ticks nowTicks() const { return toTicks(now()); }
    // Only a manual clock drives anything; a real clock is followed by the app's driver.
    virtual void attach(ClockDriven*) { }
    virtual void detach(ClockDriven*) { }
};

// The app's clock: seconds since the clock was made, from std::chrono::steady_clock.
class SteadyClock final : public Clock {
public:
    SteadyClock();
    double now() const override;

private:
    double m_origin { 0 };
};

// The tests' clock. advance(seconds) moves time forward in steps, stopping at every fire date
// that falls within the span, so each timer fires at its own time and in order; a timer
// scheduled by a firing timer fires within the same advance if it is due. Time is kept in
// whole nanoseconds, so any number of small steps adds up exactly.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0)
        : m_now(toTicks(start))
    {
    }
    double now() const override { return toSeconds(m_now); }
    Ticks nowTicks() const override { return m_now; }
    void attach(ClockDriven* driven) override { m_driven = driven; }
    void detach(ClockDriven* driven) override;

    // Runs a turn at the present time (posted work, timers due now), then one turn at every
    // fire date up to now + seconds, then one at the end unless a turn already ran there.
    // Negative spans count as zero.
    void advance(double seconds);
    // Moves time without running anything (for code that steps the loop itself).
    void set(double time) { m_now = toTicks(time); }

private:
    Ticks m_now { 0 };
    ClockDriven* m_driven { nullptr };
};

}
