#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"
#include "tools/soundbank/dsp/SynthRandom.h"

#include <vector>

namespace nimbrel::soundbank {

// PADsynth (Nasca): every harmonic of every note of a chord becomes a Gaussian bump in one long
// spectrum, the bins get random phases, and one inverse FFT of the loop's length turns it into a
// seamless, slowly beating pad. Two chords cross-fade with an equal-power swell whose period
// divides the loop. Left and right draw their phases separately.
struct PadRecipe {
    std::vector<std::vector<int>> chords; // MIDI note numbers; two chords
    double bandwidthCents { 30.0 };
    int harmonics { 24 };
    double harmonicSlope { 1.5 }; // harmonic h has amplitude 1 / h^slope
    double rolloffHz { 900.0 }; // a gentle low-pass on the harmonics
    int swellCycles { 2 }; // chord changes: whole cycles per loop
};

StereoBuffer renderPad(PadRecipe const& recipe, std::size_t frames, SynthRandom& random);

}
