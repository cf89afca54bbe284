#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"

#include <functional>

namespace nimbrel::soundbank {

// Sets how alike a loop's two channels are at each frequency without touching its mid signal
// (what a mono listener hears): the side signal is scaled, frequency by frequency, so that the
// channels' correlation (measured over sixth-octave bands of the loop itself) becomes
// targetCorrelation(f). Done in one transform of the whole loop, so the loop stays seamless.
// A field recording of rain is about 0.9 correlated below 2 kHz (the body of the rain is one wide
// source) and about 0 above (each drop somewhere else).
void shapeStereo(StereoBuffer& loop, std::function<double(double)> const& targetCorrelation);

}
