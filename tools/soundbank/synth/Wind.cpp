#include "tools/soundbank/synth/Wind.h"

#include "tools/soundbank/dsp/Biquad.h"
#include "tools/soundbank/dsp/PeriodicCurve.h"
#include "tools/soundbank/dsp/PeriodicNoise.h"

#include <algorithm>
#include <cmath>

namespace nimbrel::soundbank {

namespace {

// A band-pass whose centre follows `centre` (Hz, per frame), updated every 32 frames; run twice
// round the loop so it starts in its periodic steady state.
void sweptBandPass(std::vector<float>& samples, std::vector<float> const& centre, double q)
{
    std::vector<float> const input = samples;
    Biquad filter = Biquad::bandPass(centre[0], q);
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < input.size(); ++i) {
            if (i % 32 == 0) {
                Biquad next = Biquad::bandPass(centre[i], q);
                next.copyStateFrom(filter);
                filter = next;
            }
            float const y = static_cast<float>(filter.process(input[i]));
            if (pass == 1)
                samples[i] = y;
        }
}

}

StereoBuffer renderWind(std::size_t frames, SynthRandom& random)
{
    // Many whole-cycle sines, none dominant: the gusts wander with no rhythm to learn. Gusts of a
    // few seconds (periods of 1.8-7 s over the 256 s loop): slower swells read as a slow cycle
    // that a listener can follow round.
    std::vector<float> const slow = PeriodicCurve(frames, 36, 140, 64, random).render();
    std::vector<float> const quick = PeriodicCurve(frames, 60, 600, 32, random).render();
    std::vector<float> gust(frames), centre(frames), whistleCentre(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        double const g = std::clamp(0.5 + 0.38 * slow[i] + 0.16 * quick[i], 0.0, 1.0);
        gust[i] = static_cast<float>(g);
        centre[i] = static_cast<float>(260.0 + 700.0 * g * g);
        whistleCentre[i] = static_cast<float>(820.0 + 420.0 * g);
    }

    StereoBuffer body = periodicNoise(
        frames, [](double f) { return highPassResponse(f, 60.0, 2) / std::sqrt(std::max(f, 20.0)); },
        [](double f) { return diffuseFieldCoherence(f, 0.17); }, random);
    StereoBuffer whistle = periodicNoise(
        frames, [](double f) { return f > 300 && f < 3000 ? 1.0 : 0.0; }, [](double) { return 0.6; }, random);
    StereoBuffer rustle = periodicNoise(
        frames, [](double f) { return highPassResponse(f, 2500.0, 2) * lowPassResponse(f, 9000.0, 2); },
        [](double) { return 0.0; }, random);
    for (int channel = 0; channel < 2; ++channel) {
        sweptBandPass(body.channel(channel), centre, 0.9);
        sweptBandPass(whistle.channel(channel), whistleCentre, 28.0);
    }
    std::vector<float> const flutter = PeriodicCurve(frames, 400, 1400, 8, random).render();
    StereoBuffer out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        double const g = gust[i];
        double const bodyGain = 0.25 + 0.75 * g;
        double const whistleGain = 0.5 * std::pow(g, 4.0);
        // Leaves follow the gust with their own flutter.
        double const rustleGain = 0.12 * g * g * (0.6 + 0.4 * flutter[i]);
        for (int channel = 0; channel < 2; ++channel)
            out.channel(channel)[i] = static_cast<float>(body.channel(channel)[i] * bodyGain
                + whistle.channel(channel)[i] * whistleGain + rustle.channel(channel)[i] * rustleGain);
    }
    return out;
}

}
