#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"
#include "tools/soundbank/dsp/SynthRandom.h"

namespace nimbrel::soundbank {

// Birdsong from almost pure frequency-modulated tones: each syllable is one sine following a
// pitch contour (swoops, chirps, whistles, warbled trills), a few birds at different distances
// and places sing phrases of 2-8 syllables with gaps of 1-10 s, scheduled modulo the loop, their
// pitch and pace drifting on slow periodic curves; a light outdoor reverb wraps round the loop.
StereoBuffer renderBirdsong(std::size_t frames, SynthRandom& random);

}
