#pragma once

#include <optional>

namespace nimbrel::platform {

// What a clock drives when it is advanced by hand: the run loop registers itself so that
// ManualClock::advance can fire every timer that falls due, each at its own time.
class ClockDriven {
public:
    virtual ~ClockDriven() = default;
    // The earliest fire date that may run in the current mode, if any.
    virtual std::optional<double> nextFireDate() = 0;
    // Runs posted work and every timer due at the clock's present time, then end-of-turn hooks.
    virtual void runTurn() = 0;
};

// Time in seconds on a monotonic scale. Engine and UI code ask the injected clock, never
// the wall clock, so tests can move time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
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
// scheduled by a firing timer fires within the same advance if it is due.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0) : m_now(start) { }
    double now() const override { return m_now; }
    void attach(ClockDriven* driven) override { m_driven = driven; }
    void detach(ClockDriven* driven) override;

    void advance(double seconds);
    // Moves time without running anything (for code that steps the loop itself).
    void set(double time) { m_now = time; }

private:
    double m_now { 0 };
    ClockDriven* m_driven { nullptr };
};

}
