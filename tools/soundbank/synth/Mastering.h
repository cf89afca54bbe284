#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"

namespace nimbrel::soundbank {

// Brings a loop to an integrated loudness with a linear gain, keeping its peaks under `ceiling`
// (linear) with the periodic look-ahead limiter; a few rounds settle both.
void masterLoop(StereoBuffer& loop, double targetLufs, double ceiling);

// Masters a one-shot (a thunder clap) without flattening it: its true peak goes to `ceiling`
// (linear) with its natural dynamics, only the few peaks that stand more than `maximumCrestDb`
// over its loudest momentary window (400 ms) held down. Returns the playback gain in dB that
// brings that loudest window to `targetMaxMomentary` (the file's gain tag).
double masterOneShot(StereoBuffer& sound, double targetMaxMomentary, double ceiling);

// How far a clap's true peak may stand over its loudest momentary loudness: at least 9 dB keeps
// the crack; more leaves no headroom over the rain at the level claps play at, and the output
// limiter would duck the rain under the clap's peaks.
inline constexpr double kMaximumClapCrestDb = 10.0;

}
