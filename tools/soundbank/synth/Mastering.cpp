#include "tools/soundbank/synth/Mastering.h"

#include "tools/soundbank/analysis/Loudness.h"
#include "tools/soundbank/dsp/Biquad.h"
#include "tools/soundbank/dsp/Limiter.h"

#include <algorithm>
#include <cmath>

namespace nimbrel::soundbank {

namespace {

// AAC at our bit rate keeps little above about 18 kHz; cutting a little below that first keeps
// the encoder from reshaping the peaks the limiter has just settled, while the splashes and the
// ringing of small drops up to 16 kHz stay.
void bandLimit(StereoBuffer& sound, bool periodic)
{
    for (int channel = 0; channel < 2; ++channel)
        for (double q : { 0.54, 1.31 }) {
            Biquad filter = Biquad::lowPass(17500.0, q);
            if (periodic)
                filter.applyPeriodic(sound.channel(channel));
            else
                filter.apply(sound.channel(channel));
        }
}

// Drops and bubbles are not zero-mean, and thousands of them leave an offset a speaker cannot
// play and a fade cannot hide (a step at every start and stop). A loop is periodic, so its mean is
// exactly its offset; a one-shot goes through a high-pass far below thunder's deep roll.
void removeOffset(StereoBuffer& sound, bool periodic)
{
    for (int channel = 0; channel < 2; ++channel) {
        auto& x = sound.channel(channel);
        if (periodic) {
            double sum = 0.0;
            for (float v : x)
                sum += v;
            auto const mean = static_cast<float>(sum / static_cast<double>(std::max<std::size_t>(1, x.size())));
            for (float& v : x)
                v -= mean;
        } else {
            for (double q : { 0.54, 1.31 }) {
                Biquad filter = Biquad::highPass(8.0, q);
                filter.apply(x);
            }
        }
    }
}

}

void masterLoop(StereoBuffer& loop, double targetLufs, double ceiling)
{
    bandLimit(loop, true);
    removeOffset(loop, true);
    for (int round = 0; round < 3; ++round) {
        double const loudness = Loudness(loop).integrated();
        loop.scale(std::pow(10.0, (targetLufs - loudness) / 20.0));
        limitPeaks(loop, { .ceiling = ceiling, .lookAheadSeconds = 0.0015, .releaseSeconds = 0.04, .periodic = true });
    }
    loop.scale(std::pow(10.0, (targetLufs - Loudness(loop).integrated()) / 20.0));
}

double masterOneShot(StereoBuffer& sound, double targetMaxMomentary, double ceiling)
{
    bandLimit(sound, false);
    removeOffset(sound, false);
    // Only the highest cracks are held: a slow-releasing limiter a little above the loudness
    // keeps the strokes apart and the roll untouched.
    for (int round = 0; round < 3; ++round) {
        double const crest = truePeakDb(sound) - Loudness(sound).maxMomentary();
        if (crest <= kMaximumClapCrestDb)
            break;
        double const peak = std::pow(10.0, truePeakDb(sound) / 20.0);
        limitPeaks(sound,
            { .ceiling = peak * std::pow(10.0, (kMaximumClapCrestDb - 0.3 - crest) / 20.0),
                .lookAheadSeconds = 0.002,
                .releaseSeconds = 0.06,
                .periodic = false });
    }
    sound.scale(ceiling / std::pow(10.0, truePeakDb(sound) / 20.0));
    return targetMaxMomentary - Loudness(sound).maxMomentary();
}

}
