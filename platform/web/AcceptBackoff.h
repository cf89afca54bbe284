#pragma once

#include <cstdint>

namespace nimbrel::web {

// How long the listener rests after the process ran out of descriptors: 0.1 s, doubling up to
// 1 s while it keeps running out, back to the start once a connection is accepted. Asking again
// at once would fail again at once, as fast as the processor allows.
//
// A spell without descriptors is logged when it begins (at most once a minute, since whoever
// causes it can cause it again) and when it ends, with how many connections were turned away.
class AcceptBackoff {
public:
    // The listener found no descriptor for a connection and turned it away (`turnedAway`) or
    // could not; returns the rest in seconds. `now`: seconds on a steady clock.
    double failed(double now, bool turnedAway);
    void succeeded();

    static constexpr double minimum = 0.1;
    static constexpr double maximum = 1.0;
    static constexpr double logInterval = 60.0;

private:
    double m_delay { minimum };
    bool m_failing { false };
    bool m_logged { false };
    double m_lastLogged { -logInterval };
    std::uint64_t m_turnedAway { 0 };
};

}
