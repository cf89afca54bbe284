#pragma once

#include "tools/soundbank/dsp/SynthRandom.h"

#include <cstddef>
#include <vector>

namespace nimbrel::soundbank {

// A slow random curve that repeats exactly every loop: a sum of sines whose periods are the loop
// length divided by whole numbers. Values stay within [-1, 1]. Drives gusts, drift and the like.
class PeriodicCurve {
public:
    // Sines with whole cycle counts drawn from [minCycles, maxCycles] over the loop, amplitudes
    // falling as 1/cycles (a smooth, wandering curve).
    PeriodicCurve(std::size_t loopFrames, int minCycles, int maxCycles, int terms, SynthRandom& random);

    // The curve at a (possibly fractional, possibly out-of-range) frame position.
    double at(double frame) const;
    // The whole loop, evaluated every 64 frames and interpolated in between.
    std::vector<float> render() const;

private:
    struct Term {
        double cycles;
        double amplitude;
        double phase;
    };
    std::size_t m_loopFrames;
    std::vector<Term> m_terms;
};

}
