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

// Saturates smoothly above half the ceiling, approaching the ceiling: the last few decibels of
// a thunder crack become density instead of peaks.
void softClip(StereoBuffer& sound, double ceiling)
{
    double const knee = 0.6 * ceiling;
    double const room = ceiling - knee;
    for (int channel = 0; channel < 2; ++channel)
        for (auto& s : sound.channel(channel)) {
            double const magnitude = std::abs(s);
            if (magnitude > knee)
                s = static_cast<float>(std::copysign(knee + room * std::tanh((magnitude - knee) / room), s));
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
    // A loudness maximiser: raise, then hold the peaks with a fast limiter, until the loudest
    // momentary window sits at the target. Thunder takes the heavy limiting well (recordings of
    // it are ridden just as hard).
    for (int round = 0; round < 12; ++round) {
        double const loudest = Loudness(sound).maxMomentary();
        if (round > 0 && std::abs(loudest - targetMaxMomentary) < 0.05)
            break;
        sound.scale(std::pow(10.0, (targetMaxMomentary - loudest) / 20.0));
        softClip(sound, ceiling);
        limitPeaks(
            sound, { .ceiling = ceiling, .lookAheadSeconds = 0.003, .releaseSeconds = 0.025, .periodic = false });
    }
    // The last step: a plain gain to the target, as far as the peaks allow.
    double const wanted = std::pow(10.0, (targetMaxMomentary - Loudness(sound).maxMomentary()) / 20.0);
    double const room = ceiling / std::pow(10.0, truePeakDb(sound) / 20.0);
    sound.scale(std::min(wanted, room));
}

}
