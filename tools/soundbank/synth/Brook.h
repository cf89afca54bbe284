#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"
#include "tools/soundbank/dsp/SynthRandom.h"

namespace nimbrel::soundbank {

// A brook a little way off: a dense babble of larger, lower bubbles (the same bubble model as
// the rain's puddles, with stronger upward chirps) over a soft rush of water, its flow swelling
// slowly, heard from a distance through a gentle low-pass.
StereoBuffer renderBrook(std::size_t frames, SynthRandom& random);

}
