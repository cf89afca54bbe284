#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"

namespace nimbrel::soundbank {

// A narrow steady line in a noise (a hum, a whistle the ear picks out of rain or thunder): the
// long-term spectrum of the mid signal at 2.9 Hz resolution (16384-point Hann frames, half
// overlapping), each bin within [lowHz, highHz] against the median of its neighbourhood (a third
// of an octave each side, the bins next to it left out). Only where that neighbourhood is within
// 60 dB of the spectrum's loudest bin: lower down a line is masked by what is loud.
struct TonalLine {
    double frequencyHz { 0.0 };
    double overNeighbourhoodDb { 0.0 };
};

// The line standing highest over its neighbourhood.
TonalLine strongestTonalLine(StereoBuffer const& sound, double lowHz = 40.0, double highHz = 16000.0);

}
