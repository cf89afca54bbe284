#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"
#include "tools/soundbank/dsp/SynthRandom.h"

#include <functional>

namespace nimbrel::soundbank {

// Gaussian stereo noise made by one inverse FFT over the whole loop, so it is periodic by
// construction. amplitude(f) shapes the spectrum (linear, any scale); coherence(f) in [-1, 1] is
// the correlation wanted between left and right at that frequency (0: independent channels).
// Each channel comes out with unit RMS.
StereoBuffer periodicNoise(std::size_t frames, std::function<double(double)> const& amplitude,
    std::function<double(double)> const& coherence, SynthRandom& random);

// The coherence of a diffuse sound field between two points d metres apart: sin(kd) / (kd).
double diffuseFieldCoherence(double frequency, double spacingMetres);

// Circular convolution of a loop with a stereo impulse response (left with left, right with
// right); the response must not be longer than the loop. Tails wrap round the loop, so a
// reverberated loop stays seamless.
void convolveCircular(StereoBuffer& loop, StereoBuffer const& impulseResponse);

}
