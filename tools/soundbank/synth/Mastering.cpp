#include "tools/soundbank/synth/Mastering.h"

#include "tools/soundbank/analysis/Loudness.h"
#include "tools/soundbank/dsp/Biquad.h"
#include "tools/soundbank/dsp/Limiter.h"

#include <cmath>

namespace nimbrel::soundbank {

namespace {

// AAC at our bit rate drops what lies above about 16 kHz anyway; doing it first keeps the
// encoder from reshaping the peaks the limiter has just settled.
void bandLimit(StereoBuffer& sound, bool periodic)
{
    for (int channel = 0; channel < 2; ++channel)
        for (double q : { 0.54, 1.31 }) {
            Biquad filter = Biquad::lowPass(15500.0, q);
            if (periodic)
                filter.applyPeriodic(sound.channel(channel));
            else
                filter.apply(sound.channel(channel));
        }
}

}

void masterLoop(StereoBuffer& loop, double targetLufs, double ceiling)
{
    bandLimit(loop, true);
    for (int round = 0; round < 3; ++round) {
        double const loudness = Loudness(loop).integrated();
        loop.scale(std::pow(10.0, (targetLufs - loudness) / 20.0));
        limitPeaks(loop, { .ceiling = ceiling, .lookAheadSeconds = 0.0015, .releaseSeconds = 0.04, .periodic = true });
    }
    loop.scale(std::pow(10.0, (targetLufs - Loudness(loop).integrated()) / 20.0));
}

void masterOneShot(StereoBuffer& sound, double targetMaxMomentary, double ceiling)
{
    bandLimit(sound, false);
    for (int round = 0; round < 6; ++round) {
        double const loudest = Loudness(sound).maxMomentary();
        sound.scale(std::pow(10.0, (targetMaxMomentary - loudest) / 20.0));
        limitPeaks(sound, { .ceiling = ceiling, .lookAheadSeconds = 0.004, .releaseSeconds = 0.12, .periodic = false });
    }
    sound.scale(std::pow(10.0, (targetMaxMomentary - Loudness(sound).maxMomentary()) / 20.0));
}

}
