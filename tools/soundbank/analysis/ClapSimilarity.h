#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"

#include <cstddef>
#include <vector>

namespace nimbrel::soundbank {

// How alike two thunder claps sound in their fine detail: the strokes, flickers and ripples a
// listener would recognise on hearing the same clap again, not its colour or its swell.
//
// A clap's fine pattern: the mid signal from its onset (the first 10 ms frame within 30 dB of the
// loudest) for 4 s; log energy in four bands (< 150, 150-600, 600-2400, > 2400 Hz) over 10 ms
// frames, each band floored at its own median - 40 dB (digital silence is no pattern), minus its
// 250 ms moving average, then its mean. A clap shorter than 4 s counts as silent after its end.
struct ClapPattern {
    static constexpr std::size_t bands = 4;
    static constexpr std::size_t frames = 400;
    std::vector<double> values; // band by band
};

ClapPattern clapPattern(StereoBuffer const& clap);

// The normalised correlation of two patterns, the bands pooled: 1 for the same clap, about 0 for
// unrelated ones.
double clapSimilarity(ClapPattern const& a, ClapPattern const& b);

// The largest similarity between any two of the claps (0 for fewer than two).
double largestClapSimilarity(std::vector<ClapPattern> const& claps);

}
