#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"

#include <cstddef>
#include <vector>

namespace nimbrel::soundbank {

// Measures of what a listener hears that loudness and spectra miss: how impulsive rain is, how
// a clap rises and dies away, and whether a loop has a rhythm one could learn.

// The signal band-passed to [low, high] Hz (fourth-order Butterworth each side), each channel.
StereoBuffer bandPassed(StereoBuffer const& signal, double low, double high);

// Kurtosis (fourth moment over squared variance; 3 for Gaussian noise) of the signal within
// [low, high] Hz, averaged over the two channels. Rain is a patter of separate ticks, far above 3;
// hiss is close to 3.
double bandKurtosis(StereoBuffer const& signal, double low = 2000.0, double high = 8000.0);

// A clap's envelope: power over 5 ms windows every 1 ms, both channels, in dB.
std::vector<double> shortEnvelopeDb(StereoBuffer const& signal);

// Seconds from a clap's onset (its envelope first within 30 dB of its loudest 5 ms) until the
// envelope first comes within 6 dB of that loudest moment: a crack takes milliseconds.
double clapRiseSeconds(StereoBuffer const& signal);

// Seconds after its own loudest 100 ms until the power within [low, high] Hz has fallen 20 dB
// under that loudest value for good (the last time it was above). Comparing bands tells whether
// the highs of a clap die before its lows.
double bandFallSeconds(StereoBuffer const& signal, double low, double high);

// The largest normalised autocorrelation, over lags from `minimumLagSeconds` to half the loop, of
// the loop's level in 100 ms blocks (dB) in three bands (below 200 Hz, 200 Hz-2 kHz, above 2 kHz).
// A drone swelling on a regular cycle scores near 1 at that cycle; rain that varies at random
// scores near 0. The loop is taken as circular (its own length is excluded by the half-loop cap).
double largestSelfSimilarity(StereoBuffer const& loop, double minimumLagSeconds = 5.0);

// The loudest 50 ms window over the median 50 ms window, in dB (windows every 10 ms): how far a
// single drip or call stands out of its bed.
double loudestEventOverMedianDb(StereoBuffer const& signal);

}
