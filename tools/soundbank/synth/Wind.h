#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"
#include "tools/soundbank/dsp/SynthRandom.h"

namespace nimbrel::soundbank {

// Wind in the trees: broadband noise through a band-pass that opens and rises with each gust, a
// faint whistle riding the strongest gusts, and leaves rustling in the gusts' wake. Every gust
// curve's period divides the loop, and the time-varying filters run twice round it, so the loop
// is seamless.
StereoBuffer renderWind(std::size_t frames, SynthRandom& random);

}
