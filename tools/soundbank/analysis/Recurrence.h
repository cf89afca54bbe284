#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"

#include <cstddef>
#include <vector>

namespace nimbrel::soundbank {

// Does a stretch of sound come back? A listener learns a loop by its fine pattern (which drop,
// drip or stroke follows which), not by its level, so this compares patterns, not loudness:
//
// - the sound, mono at 16 kHz, in 50 ms Hann frames (one every 50 ms); the log energy of each frame
//   in 7 octave bands from 62.5 Hz to 8 kHz, each band floored at its own median - 40 dB (digital
//   silence is no pattern);
// - each band's series minus its 250 ms moving average, so that swells and decays do not count;
// - every 4 s stretch, one every 2 s, Pearson-correlated (each band's stretch mean removed, the
//   bands pooled) with the stretch at every frame position at least 10 s away. Stretches whose
//   pooled variance is under a tenth of the median stretch's are near-silent and neither asked
//   nor matched.
//
// An exact recurrence scores 1.0; a field recording of rain about 0.31 largest and 0.24 median.
struct RecurrenceFigures {
    double largest { 0.0 }; // the best match of any stretch
    double median { 0.0 }; // the median over stretches of each one's best match
    std::size_t stretches { 0 }; // stretches asked (not near-silent)
};

RecurrenceFigures measureRecurrence(StereoBuffer const& sound);

// The pattern the measure compares, band by band: frames().size() bands of one value per 50 ms
// frame. Exposed for tests and for pictures.
std::vector<std::vector<float>> recurrencePattern(StereoBuffer const& sound);

}
