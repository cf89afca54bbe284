#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"

namespace nimbrel::soundbank {

// Brings a loop to an integrated loudness with a linear gain, keeping its peaks under `ceiling`
// (linear) with the periodic look-ahead limiter; a few rounds settle both.
void masterLoop(StereoBuffer& loop, double targetLufs, double ceiling);

// Brings a one-shot's loudest momentary window (400 ms) to `targetLufs`, compressing and
// limiting as needed so its peaks stay under `ceiling`.
void masterOneShot(StereoBuffer& sound, double targetMaxMomentary, double ceiling);

}
