#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"

#include <vector>

namespace nimbrel::soundbank {

// Crest factor (peak over RMS) in dB, averaged over the two channels.
double crestFactorDb(StereoBuffer const& signal);

// Spectral centroid in Hz of the mid signal (L + R) / 2: 4096-sample Hann frames with 50 %
// overlap, each frame's magnitude-weighted mean frequency, averaged over the frames whose level
// is within `floorDb` of the loudest frame (so a one-shot's silent tail does not count).
double spectralCentroid(StereoBuffer const& signal, double floorDb = 200.0);

// Mean over 40 ms blocks of the normalised correlation between left and right (+1 mono,
// 0 independent, -1 opposite); silent blocks are skipped.
double phaseCorrelation(StereoBuffer const& signal);

// Long-term power spectrum of the mid signal (Welch, 4096-point Hann frames), one value per bin
// from 0 to 24 kHz.
std::vector<double> powerSpectrum(StereoBuffer const& signal);

// Levels of octave bands centred on 63 Hz ... 16 kHz, in dB relative to the total.
std::vector<double> octaveBandProfile(StereoBuffer const& signal);

// Share of the power below `frequency`, in dB.
double shareBelowDb(StereoBuffer const& signal, double frequency);

}
